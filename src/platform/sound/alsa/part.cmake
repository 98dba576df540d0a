# The speaker through ALSA.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
find_package(Threads REQUIRED)
list(APPEND VELOX_PLATFORM_LIBRARIES PkgConfig::ALSA Threads::Threads)
