# The window build's package, velox-window (included by package.cmake when
# the window build is on): the binary beside velox in PREFIX/games, the
# manual page under its name, the desktop entry, the icons at every size of
# the hicolor theme and the AppStream metadata, with the copyright file and
# the changelog under /usr/share/doc/velox-window as Debian wants them.
set(VELOX_WINDOW_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/velox-window")
set(VELOX_WINDOW_PACKAGE_DESCRIPTION "The game of the velox package in a window of its own, drawn exactly as the
old palmtop's 80x25 text screen showed it: its own 8x8 font, real blinking
and the text-mode cursor, scaled by whole numbers so every pixel stays sharp.
Keys come as key events, and the square-wave speaker plays through SDL audio.")

install(TARGETS velox-window RUNTIME DESTINATION ${VELOX_INSTALL_GAMESDIR} COMPONENT window)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELOX_INSTALL_GAMESDIR}/velox-window\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT window)
install(FILES ${VELOX_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
  RENAME velox-window.6.gz COMPONENT window)
install(FILES packaging/copyright DESTINATION ${VELOX_WINDOW_DOCDIR} COMPONENT window)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${VELOX_WINDOW_DOCDIR}
  COMPONENT window)
install(FILES packaging/velox-window.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT window)
install(FILES packaging/org.example.velox.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT window)
foreach(size 16 32 48 64 128 256)
  install(FILES packaging/icons/velox-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
    RENAME velox.png COMPONENT window)
endforeach()
install(FILES packaging/icons/velox.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT window)
