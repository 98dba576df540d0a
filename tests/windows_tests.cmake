# The unit and scenario tests built for Windows (included by
# cmake/windows.cmake): the whole game on the simulated platform, over the
# Windows files service, so its handles, its locks and its error numbers
# run under every test of the member file. tests/wine.cmake runs them
# under wine.
#
# GoogleTest is built from the sources Debian's googletest package installs,
# with this build's compiler.
set(VELOX_GOOGLETEST_DIR /usr/src/googletest/googletest CACHE PATH
  "GoogleTest's sources, built for Windows with the tests")
set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest on Windows threads" FORCE)
add_subdirectory(${VELOX_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(VELOX_WARNINGS_AS_ERRORS -Werror)
foreach(game_target velox velox_game velox_platform)
  target_compile_options(${game_target} PRIVATE ${VELOX_WARNINGS_AS_ERRORS})
endforeach()

add_library(velox_sim OBJECT ${PLATFORM_SIM_SOURCES})
target_include_directories(velox_sim PUBLIC src)
target_compile_definitions(velox_sim PUBLIC ${VELOX_PLATFORM_DEFINITIONS})
target_compile_options(velox_sim PRIVATE ${VELOX_WARNINGS_AS_ERRORS})

file(GLOB VELOX_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp tests/scenario/*.cpp)
# Left out, POSIX only: posix_member_file_test.cpp sets a file size limit
# (setrlimit, SIGXFSZ) and makes a FIFO and symbolic links, none of which a
# Windows program can make without privileges.
list(REMOVE_ITEM VELOX_WINDOWS_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/tests/unit/posix_member_file_test.cpp)
add_executable(velox_tests ${VELOX_WINDOWS_TEST_SOURCES})
target_include_directories(velox_tests PRIVATE tests)
target_link_libraries(velox_tests PRIVATE velox_game velox_sim gtest_main)
target_compile_options(velox_tests PRIVATE ${VELOX_WARNINGS_AS_ERRORS})
# The tests read the source tree; under wine the Linux root is drive Z:.
target_compile_definitions(velox_tests PRIVATE VELOX_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}")
target_link_options(velox_tests PRIVATE -static)

# The contract suite's probes with the console platform: tests/contract
# drives them under wine in a pseudo-terminal.
add_executable(velox_contract_probe tests/contract/probe_main.cpp tests/contract/probes.cpp)
target_include_directories(velox_contract_probe PRIVATE tests)
target_link_libraries(velox_contract_probe PRIVATE velox_game velox_platform)
target_compile_options(velox_contract_probe PRIVATE ${VELOX_WARNINGS_AS_ERRORS})
target_link_options(velox_contract_probe PRIVATE -static)
