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
# Each folder's part.cmake says what its sources need (libraries, compile
# definitions) by appending to VELOX_PLATFORM_LIBRARIES and
# VELOX_PLATFORM_DEFINITIONS; its sources are the folder's own .cpp files
# and no other's. The system's files service (its *_files.cpp) goes into the
# game with the shared pieces, since the simulation runs over it too. A new
# front end, system or speaker is a folder with a part.cmake and its name in
# the list of known values below.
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
set(VELOX_PLATFORM_LIBRARIES "")
set(VELOX_PLATFORM_DEFINITIONS "")

# The pieces every implementation shares: the top of src/platform/ alone.
file(GLOB PLATFORM_COMMON_SOURCES CONFIGURE_DEPENDS ${VELOX_PLATFORM_DIR}/*.cpp)

foreach(part system/${VELOX_SYSTEM} front/${VELOX_FRONT_END} sound/${VELOX_SOUND})
  file(GLOB part_sources CONFIGURE_DEPENDS ${VELOX_PLATFORM_DIR}/${part}/*.cpp)
  list(APPEND PLATFORM_SOURCES ${part_sources})
  include(${VELOX_PLATFORM_DIR}/${part}/part.cmake)
endforeach()
set(PLATFORM_SYSTEM_FILES_SOURCES ${PLATFORM_SOURCES})
list(FILTER PLATFORM_SYSTEM_FILES_SOURCES INCLUDE REGEX "/system/[^/]+/[^/]*_files\\.cpp$")
list(REMOVE_ITEM PLATFORM_SOURCES ${PLATFORM_SYSTEM_FILES_SOURCES})

file(GLOB PLATFORM_SIM_SOURCES CONFIGURE_DEPENDS ${VELOX_PLATFORM_DIR}/front/sim/*.cpp)

# What the tests and the packaging ask of the build.
if(VELOX_SOUND STREQUAL "alsa")
  set(VELOX_HAVE_ALSA 1)
else()
  set(VELOX_HAVE_ALSA 0)
endif()
