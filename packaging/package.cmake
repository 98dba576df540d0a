# Installing the game and packing it for Debian.
#
# `cmake --install` puts the binary in PREFIX/games, where Debian keeps its
# games, and the manual page in section 6 of the manual; a Debian package
# (`cpack -G DEB`, `make deb`) carries the same with the README, NEWS, the
# page on what is kept from the original, a copyright file and a changelog
# under /usr/share/doc/velox, as Debian's own games do.
include(GNUInstallDirs)
# With the window build the source makes two packages: velox (the terminal
# game, free of SDL) and velox-window (the game in a window of its own, with
# its desktop entry, icons and AppStream metadata).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME velox)

set(VELOX_INSTALL_GAMESDIR "games" CACHE STRING
  "Where the binary goes, under the prefix (Debian: /usr/games)")
# Whoever builds the package for others names themselves here:
#   make deb CMAKE_ARGS='-DVELOX_MAINTAINER="Ann Smith <ann@example.net>"'
set(VELOX_MAINTAINER "The VELOX developers <velox@example.org>" CACHE STRING
  "The package's maintainer, as the Debian control file names one")
set(VELOX_HOMEPAGE "" CACHE STRING
  "The project's home page, for the package's Homepage field (none when empty)")
set(VELOX_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/velox")

# Manual pages, changelogs, NEWS and the larger documents are installed
# compressed, as Debian wants; -n keeps the file's name and time out, so the
# same text packs the same.
find_program(VELOX_GZIP gzip REQUIRED)
function(velox_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${VELOX_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
set(VELOX_MANPAGE_GZ ${CMAKE_CURRENT_BINARY_DIR}/velox.6.gz)
velox_gzip(${CMAKE_CURRENT_SOURCE_DIR}/docs/velox.6 ${VELOX_MANPAGE_GZ})
set(VELOX_DOCS_GZ)
foreach(document packaging/changelog README.md NEWS docs/faithfulness.md)
  get_filename_component(name ${document} NAME)
  velox_gzip(${CMAKE_CURRENT_SOURCE_DIR}/${document} ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  list(APPEND VELOX_DOCS_GZ ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(velox_compressed_docs ALL DEPENDS ${VELOX_MANPAGE_GZ} ${VELOX_DOCS_GZ})

install(TARGETS velox RUNTIME DESTINATION ${VELOX_INSTALL_GAMESDIR})
# A stripped binary also loses the compilers' notes in .comment, as Debian's
# strip step leaves them out.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELOX_INSTALL_GAMESDIR}/velox\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${VELOX_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright ${VELOX_DOCS_GZ} DESTINATION ${VELOX_DOCDIR})

if(VELOX_WINDOW)
  include(packaging/window-package.cmake)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELOX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
  "Sign in by name, type lines of random English words and digit strings
against a 60-second clock, and see how you rank among every member who
plays in the same folder. A name that begins with a dot plays the
Grand-Prix mode: 600-second rounds, 50 points off for every miss and a
ranking of its own. The screen is an 80x25 text screen of five monochrome
attributes, and the sound is a square-wave speaker through ALSA.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELOX_MAINTAINER})
if(VELOX_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELOX_HOMEPAGE})
endif()
# The libraries the binary links, found by dpkg-shlibdeps with their versions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(VELOX_WINDOW)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL velox window)
  set(CPACK_DEBIAN_VELOX_PACKAGE_NAME velox)
  set(CPACK_DEBIAN_VELOX_FILE_NAME DEB-DEFAULT)
  # CPack gives every package of the source the one synopsis: the game's,
  # without the front end, which each description says.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "timed touch-typing game")
  set(CPACK_DEBIAN_VELOX_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}
This package plays it on a terminal; velox-window in a window of its own.")
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME velox-window)
  set(CPACK_DEBIAN_WINDOW_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION "${VELOX_WINDOW_PACKAGE_DESCRIPTION}")
endif()
include(CPack)
