# The Windows build, cross-compiled with mingw-w64 (cmake/mingw-w64.cmake):
# velox.exe, a native console program (the front end, system and speaker
# cmake/platform.cmake picks for Windows), linked statically.
#
# `make windows` builds velox.exe and the zip a Windows player unpacks
# (target velox_zip); with VELOX_TESTS the unit and scenario tests are
# built for Windows too (tests/windows_tests.cmake) and run under wine.
enable_language(RC)

# The resources: the icon, drawn in tools/velox-icon.py, the manifest and
# the version.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VELOX_ICON ${CMAKE_CURRENT_BINARY_DIR}/velox.ico)
set(VELOX_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/velox.manifest)
add_custom_command(OUTPUT ${VELOX_ICON}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/velox-icon.py ${VELOX_ICON}
  DEPENDS tools/velox-icon.py VERBATIM)
configure_file(cmake/velox.manifest.in ${VELOX_MANIFEST} @ONLY)
configure_file(cmake/velox.rc.in ${CMAKE_CURRENT_BINARY_DIR}/velox.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/velox.rc PROPERTIES
  OBJECT_DEPENDS "${VELOX_ICON};${VELOX_MANIFEST}")
target_sources(velox PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/velox.rc)
target_link_options(velox PRIVATE -static $<$<CONFIG:Release>:-s>)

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
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velox> ${VELOX_DIST_STAGE}/
  COMMAND sh ${PROJECT_SOURCE_DIR}/tools/windows-texts.sh ${PROJECT_SOURCE_DIR} ${VELOX_DIST_STAGE}
    ${VELOX_GROFF} ${VELOX_COL}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VELOX_DIST_ZIP}
  COMMAND ${VELOX_ZIP} -qrX ${VELOX_DIST_ZIP} ${VELOX_DIST_NAME}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS velox tools/windows-texts.sh docs/windows-readme.txt LICENSE NEWS docs/velox.6
  VERBATIM)
add_custom_target(velox_zip DEPENDS ${VELOX_DIST_ZIP})

if(VELOX_TESTS)
  include(tests/windows_tests.cmake)
  # The floor of the benchmark of velox.exe under wine (bench/wine).
  add_executable(velox_console_floor bench/wine/console_floor.cpp)
  target_compile_definitions(velox_console_floor PRIVATE ${VELOX_PLATFORM_DEFINITIONS})
  target_link_options(velox_console_floor PRIVATE -static)
endif()
