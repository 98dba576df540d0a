# The Windows build, tested under wine from the Linux test build (included by
# tests/CMakeLists.txt):
#
# - velox_windows: the cross build (cmake/windows.cmake) in the folder
#   `windows` of this build, with its tests; rebuilt with every build here.
# - wine.start / wine.stop: a wine prefix of this build's own (WINEPREFIX in
#   the build folder, never the user's), made once and its server started
#   before every test that runs a Windows program, stopped after them; the
#   tests that hear the game have one of their own (wine_audio).
# - windows.velox_tests: the unit and scenario tests, built for Windows.
# - The Linux programs that drive velox.exe under wine in pseudo-terminals:
#   the shared-folder sessions and the game's sound, and the console's tests.
#   They need velox.exe only when they run, so they are built beside it, not
#   after it.
#
# Included first among the tests: ninja starts the jobs it may run in the
# order of the build file, and the cross build, one long job, is the last
# to end of the test build otherwise.
#
# Every test under wine has a time limit, so a program stuck under wine
# cannot hang ctest.
include(ExternalProject)

set(VELOX_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
set(VELOX_WINDOWS_EXE ${VELOX_WINDOWS_DIR}/velox.exe)
set(VELOX_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
# The command that runs a Windows program under wine, as a list.
set(VELOX_WINE_RUN /bin/sh ${PROJECT_SOURCE_DIR}/tools/wine-run.sh ${VELOX_WINEPREFIX})
set(VELOX_WINE_TIMEOUT 600 CACHE STRING "Seconds a test under wine may take")
set(VELOX_WINE_FIXTURE wine)

ExternalProject_Add(velox_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${VELOX_WINDOWS_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DVELOX_TESTS=ON -DVELOX_DIST_DIR=${VELOX_WINDOWS_DIR}/dist
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target all velox_zip
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${VELOX_WINDOWS_EXE} ${VELOX_WINDOWS_DIR}/velox_tests.exe)

# The zip, as make windows packs it.
find_program(VELOX_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME windows.zip COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/leaves_nothing_test.sh
  sh ${CMAKE_CURRENT_SOURCE_DIR}/package/windows_zip_test.sh
  ${VELOX_WINDOWS_DIR}/dist/velox-${PROJECT_VERSION}-win64.zip ${PROJECT_VERSION}
  ${VELOX_MINGW_OBJDUMP})
set_tests_properties(windows.zip PROPERTIES LABELS package)

# A wine prefix of this build's own, with its server started before the
# tests that need it (the fixture of that name) and stopped after them:
# velox_wine_prefix(fixture prefix).
function(velox_wine_prefix fixture prefix)
  set(run /bin/sh ${PROJECT_SOURCE_DIR}/tools/wine-run.sh ${prefix})
  add_test(NAME ${fixture}.start COMMAND ${run} --start)
  add_test(NAME ${fixture}.stop COMMAND ${run} --stop)
  set_tests_properties(${fixture}.start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 600
    LABELS wine)
  set_tests_properties(${fixture}.stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60
    LABELS wine)
endfunction()
velox_wine_prefix(${VELOX_WINE_FIXTURE} ${VELOX_WINEPREFIX})

# Registers a test that runs under wine: it needs the prefix and has a time limit.
function(velox_wine_test name)
  add_test(NAME ${name} ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${VELOX_WINE_FIXTURE}
    TIMEOUT ${VELOX_WINE_TIMEOUT} LABELS wine)
endfunction()

velox_wine_test(windows.velox_tests
  COMMAND ${VELOX_WINE_RUN} ${VELOX_WINDOWS_DIR}/velox_tests.exe --gtest_brief=1)

# A Linux test program that drives velox.exe under wine in pseudo-terminals
# (tests/e2e/pty_harness.h with the wine launcher), in the prefix
# VELOX_WINEPREFIX unless the caller sets another:
# velox_wine_driver(name file...).
function(velox_wine_driver name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE PkgConfig::VTERM util GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VELOX_BINARY="${VELOX_WINDOWS_EXE}"
    VELOX_LAUNCHER="/bin/sh|${PROJECT_SOURCE_DIR}/tools/wine-run.sh|${VELOX_WINEPREFIX}"
    VELOX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELOX_UNDER_WINE=1)
endfunction()

# Such a program with each of its tests a test of ctest's, labelled wine,
# in the shared prefix or in one of its own (PREFIX: the fixture's name, with
# velox_wine_prefix):
# velox_wine_gtest(name SOURCES file... [PREFIX fixture] [PROPERTIES name value...]).
function(velox_wine_gtest name)
  cmake_parse_arguments(PARSE_ARGV 1 WINE_GTEST "" "PREFIX" "SOURCES;PROPERTIES")
  set(fixture ${VELOX_WINE_FIXTURE})
  if(WINE_GTEST_PREFIX)
    set(fixture ${WINE_GTEST_PREFIX})
    set(VELOX_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix-${fixture})
    velox_wine_prefix(${fixture} ${VELOX_WINEPREFIX})
  endif()
  velox_wine_driver(${name} ${WINE_GTEST_SOURCES})
  gtest_discover_tests(${name} TEST_PREFIX windows. DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED ${fixture} TIMEOUT ${VELOX_WINE_TIMEOUT}
      LABELS wine ${WINE_GTEST_PROPERTIES})
endfunction()

# Many Windows sessions on one folder: the Linux shared-folder test itself,
# its sessions velox.exe under wine, and (LinuxAndWindows) every other one
# the Linux build: mixed sessions on one folder.
velox_wine_gtest(wine_shared_folder_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/e2e/shared_folder_e2e_test.cpp
    ${PROJECT_SOURCE_DIR}/src/core/record.cpp ${PROJECT_SOURCE_DIR}/src/core/real48.cpp)
target_compile_definitions(wine_shared_folder_tests PRIVATE VELOX_LINUX_BINARY="$<TARGET_FILE:velox>")
add_dependencies(wine_shared_folder_tests velox)

# The game heard: velox.exe's start signal and a miss through wine's audio
# driver into ALSA's file plugin, and its notice without a device. Its notes
# are timed by the game under wine, whose one server every program of a
# prefix waits through: beside the many sessions of the shared-folder tests
# in the same prefix the notes came out up to half a tick long or short. So
# it has a prefix and a server of its own, and takes turns only with the
# other tests that hear the speaker.
velox_wine_gtest(wine_audio_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/audio/game_audio_test.cpp
  PREFIX wine_audio PROPERTIES ${VELOX_SOUND_LOCK})
