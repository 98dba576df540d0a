# The terminal front end: the screen is drawn from the terminfo database
# alone, no curses library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
list(APPEND VELOX_PLATFORM_LIBRARIES PkgConfig::TINFO)
