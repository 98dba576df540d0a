# The Windows build, cross-compiled with mingw-w64 (cmake/mingw-w64.cmake):
# velox.exe, a native console program, from the same game folders, the
# platform code every real implementation shares and src/platform/windows.
# The POSIX files service is left out: src/platform/windows has its own.
#
# `make windows` builds velox.exe and the zip a Windows player unpacks
# (target velox_zip); with VELOX_TESTS the unit and scenario tests are
# built for Windows too (tests/windows_tests.cmake) and run under wine.
enable_language(RC)

set(VELOX_POSIX_FILES ${PROJECT_SOURCE_DIR}/src/platform/files.cpp)
list(REMOVE_ITEM PLATFORM_COMMON_SOURCES ${VELOX_POSIX_FILES})
file(GLOB PLATFORM_WINDOWS_SOURCES CONFIGURE_DEPENDS src/platform/windows/*.cpp)
# The files service is shared by the console platform and the simulation
# that the tests run, as files.cpp is on Linux.
set(VELOX_WINDOWS_FILES ${PROJECT_SOURCE_DIR}/src/platform/windows/windows_files.cpp)
list(REMOVE_ITEM PLATFORM_WINDOWS_SOURCES ${VELOX_WINDOWS_FILES})

# Windows 10 1809 is the first with the console's virtual terminal
# processing; UNICODE picks the wide (UTF-16) system calls throughout.
set(VELOX_WINDOWS_DEFINITIONS _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE
  WIN32_LEAN_AND_MEAN NOMINMAX)

# GCC 12's -O3 inlining of std::string sees impossible overlapping copies
# in libstdc++ itself (GCC bug 105651); the Linux build at -O2 does not.
add_compile_options(-Wno-restrict)

add_library(velox_game OBJECT ${GAME_SOURCES} ${PLATFORM_COMMON_SOURCES} ${VELOX_WINDOWS_FILES})
target_include_directories(velox_game PUBLIC src)
target_compile_definitions(velox_game PUBLIC ${VELOX_WINDOWS_DEFINITIONS})

add_library(velox_console OBJECT ${PLATFORM_WINDOWS_SOURCES})
target_include_directories(velox_console PUBLIC src)
target_compile_definitions(velox_console PUBLIC ${VELOX_WINDOWS_DEFINITIONS})

configure_file(cmake/velox.rc.in ${CMAKE_CURRENT_BINARY_DIR}/velox.rc @ONLY)
add_executable(velox src/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/velox.rc)
# winmm: the speaker's waveOut. Everything else comes from the system
# libraries every Windows has (kernel32, user32, msvcrt).
target_link_libraries(velox PRIVATE velox_game velox_console winmm)
target_link_options(velox PRIVATE -static $<$<CONFIG:Release>:-s>)

# veloxw.exe, the window build (cmake/window.cmake), goes in the zip beside it.
set(VELOX_DIST_TARGETS velox)
if(VELOX_WINDOW)
  include(cmake/window.cmake)
  list(APPEND VELOX_DIST_TARGETS veloxw)
endif()
list(TRANSFORM VELOX_DIST_TARGETS REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE
  VELOX_DIST_PROGRAMS)

# The zip: the program and its texts, the manual page as plain text, every
# text with CR LF line ends for the editors of Windows.
find_program(VELOX_GROFF groff)
find_program(VELOX_COL col)
find_program(VELOX_ZIP zip)
set(VELOX_DIST_NAME velox-${PROJECT_VERSION}-win64)
set(VELOX_DIST_STAGE ${CMAKE_CURRENT_BINARY_DIR}/${VELOX_DIST_NAME})
set(VELOX_DIST_DIR ${PROJECT_SOURCE_DIR}/dist CACHE PATH "Where make windows puts the zip")
set(VELOX_DIST_ZIP ${VELOX_DIST_DIR}/${VELOX_DIST_NAME}.zip)
add_custom_command(OUTPUT ${VELOX_DIST_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VELOX_DIST_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELOX_DIST_STAGE} ${VELOX_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${VELOX_DIST_PROGRAMS} ${VELOX_DIST_STAGE}/
  COMMAND sh ${PROJECT_SOURCE_DIR}/tools/windows-texts.sh ${PROJECT_SOURCE_DIR} ${VELOX_DIST_STAGE}
    ${VELOX_GROFF} ${VELOX_COL}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VELOX_DIST_ZIP}
  COMMAND ${VELOX_ZIP} -qrX ${VELOX_DIST_ZIP} ${VELOX_DIST_NAME}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS ${VELOX_DIST_TARGETS} tools/windows-texts.sh README.md LICENSE NEWS docs/velox.6
  VERBATIM)
add_custom_target(velox_zip DEPENDS ${VELOX_DIST_ZIP})

if(VELOX_TESTS)
  include(tests/windows_tests.cmake)
endif()
