# The platform layer, chosen on its axes, each once, here:
#
# - VELOX_FRONT_END: what shows the cells and takes the keys, a folder of
#   src/platform/front/ (terminal, wincon: the Windows console). The
#   simulation in front/sim is the tests' front end: it is built into the
#   test programs (PLATFORM_SIM_SOURCES), never into velox.
# - VELOX_SYSTEM: files and their locks, the process and its signals or
#   control events, the wall clock, a folder of src/platform/system/
#   (posix, win32).
# - VELOX_SOUND: the speaker's backend, a folder of src/platform/sound/
#   (alsa, waveout, silent).
#
# The top of each axis's folder (src/platform/front, system, sound) holds
# what every front end, system or speaker backend shares, written once over
# the hooks each gives (front/front_end.h, system/system.h, sound/backend.h).
# Each folder's part.cmake says what its sources need (libraries, compile
# definitions); its sources are the folder's own .cpp files and no other's.
# The system's files service (its *_files.cpp) goes into the game with the
# shared pieces, since the simulation runs over it too. A new front end,
# system or speaker is a folder with a part.cmake and its name in the list
# of known values below.
set(VELOX_FRONT_ENDS terminal wincon)
set(VELOX_SYSTEMS posix win32)
set(VELOX_SOUNDS alsa waveout silent)

if(WIN32)
  set(VELOX_FRONT_END_DEFAULT wincon)
  set(VELOX_SYSTEM_DEFAULT win32)
  set(VELOX_SOUND_DEFAULT waveout)
else()
  set(VELOX_FRONT_END_DEFAULT terminal)
  set(VELOX_SYSTEM_DEFAULT posix)
  # Linux always plays through ALSA; elsewhere, and with every POSIX
  # fallback forced, the game is silent where there is no ALSA.
  set(VELOX_SOUND_DEFAULT silent)
  if(NOT VELOX_FORCE_POSIX_FALLBACKS)
    find_package(PkgConfig REQUIRED)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
    else()
      pkg_check_modules(ALSA IMPORTED_TARGET alsa)
    endif()
    if(ALSA_FOUND)
      set(VELOX_SOUND_DEFAULT alsa)
    endif()
  endif()
endif()

set(VELOX_FRONT_END ${VELOX_FRONT_END_DEFAULT} CACHE STRING
  "What shows the cells and takes the keys: ${VELOX_FRONT_ENDS}")
set(VELOX_SYSTEM ${VELOX_SYSTEM_DEFAULT} CACHE STRING
  "Files, locks, the process and the wall clock: ${VELOX_SYSTEMS}")
set(VELOX_SOUND ${VELOX_SOUND_DEFAULT} CACHE STRING "The speaker's backend: ${VELOX_SOUNDS}")
foreach(axis FRONT_END SYSTEM SOUND)
  set_property(CACHE VELOX_${axis} PROPERTY STRINGS ${VELOX_${axis}S})
  if(NOT VELOX_${axis} IN_LIST VELOX_${axis}S)
    message(FATAL_ERROR "VELOX_${axis} is ${VELOX_${axis}}; known: ${VELOX_${axis}S}")
  endif()
endforeach()
message(STATUS "Platform: front end ${VELOX_FRONT_END}, system ${VELOX_SYSTEM}, "
  "sound ${VELOX_SOUND}")

set(VELOX_PLATFORM_DIR ${PROJECT_SOURCE_DIR}/src/platform)

# The system, one for the whole build: its part.cmake appends what every
# target of the build needs to VELOX_SYSTEM_DEFINITIONS and
# VELOX_SYSTEM_LIBRARIES.
set(VELOX_SYSTEM_DEFINITIONS "")
set(VELOX_SYSTEM_LIBRARIES "")
include(${VELOX_PLATFORM_DIR}/system/${VELOX_SYSTEM}/part.cmake)

# The pieces every implementation shares: the top of src/platform/ alone.
file(GLOB PLATFORM_COMMON_SOURCES CONFIGURE_DEPENDS ${VELOX_PLATFORM_DIR}/*.cpp)
# The system's sources; its files service goes into the game's library.
file(GLOB PLATFORM_SYSTEM_SOURCES CONFIGURE_DEPENDS ${VELOX_PLATFORM_DIR}/system/*.cpp
  ${VELOX_PLATFORM_DIR}/system/${VELOX_SYSTEM}/*.cpp)
set(PLATFORM_SYSTEM_FILES_SOURCES ${PLATFORM_SYSTEM_SOURCES})
list(FILTER PLATFORM_SYSTEM_FILES_SOURCES INCLUDE REGEX "/system/[^/]+/[^/]*_files\\.cpp$")
list(REMOVE_ITEM PLATFORM_SYSTEM_SOURCES ${PLATFORM_SYSTEM_FILES_SOURCES})

# velox_add_platform(target FRONT_END name SOUND name): an object library of
# the rest of the system, the front end and the speaker backend named, with
# what the folders share at the top of their axes, and what their part.cmake
# files say they need (appended to VELOX_PLATFORM_LIBRARIES and
# VELOX_PLATFORM_DEFINITIONS). velox takes VELOX_FRONT_END and VELOX_SOUND; a
# program with another front end (a window of its own beside the terminal)
# makes one more.
#
# A macro, not a function: what the part.cmake files find (find_package,
# pkg_check_modules) stays in the scope of the build, as the tests need it.
macro(velox_add_platform target)
  cmake_parse_arguments(PLATFORM "" "FRONT_END;SOUND" "" ${ARGN})
  if(NOT PLATFORM_FRONT_END IN_LIST VELOX_FRONT_ENDS OR NOT PLATFORM_SOUND IN_LIST VELOX_SOUNDS)
    message(FATAL_ERROR "${target}: no front end ${PLATFORM_FRONT_END} or sound ${PLATFORM_SOUND}")
  endif()
  set(VELOX_PLATFORM_LIBRARIES ${VELOX_SYSTEM_LIBRARIES})
  set(VELOX_PLATFORM_DEFINITIONS ${VELOX_SYSTEM_DEFINITIONS})
  file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS ${VELOX_PLATFORM_DIR}/front/*.cpp
    ${VELOX_PLATFORM_DIR}/front/${PLATFORM_FRONT_END}/*.cpp ${VELOX_PLATFORM_DIR}/sound/*.cpp
    ${VELOX_PLATFORM_DIR}/sound/${PLATFORM_SOUND}/*.cpp)
  include(${VELOX_PLATFORM_DIR}/front/${PLATFORM_FRONT_END}/part.cmake)
  include(${VELOX_PLATFORM_DIR}/sound/${PLATFORM_SOUND}/part.cmake)
  add_library(${target} OBJECT ${PLATFORM_SYSTEM_SOURCES} ${PLATFORM_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PUBLIC ${VELOX_PLATFORM_DEFINITIONS})
  target_link_libraries(${target} PUBLIC ${VELOX_PLATFORM_LIBRARIES})
endmacro()

file(GLOB PLATFORM_SIM_SOURCES CONFIGURE_DEPENDS ${VELOX_PLATFORM_DIR}/front/sim/*.cpp)

# What the tests and the packaging ask of the build.
if(VELOX_SOUND STREQUAL "alsa")
  set(VELOX_HAVE_ALSA 1)
else()
  set(VELOX_HAVE_ALSA 0)
endif()
