# The Win32 system, on Windows 10 and later; UNICODE picks the wide (UTF-16)
# system calls throughout. shell32 splits the UTF-16 command line into the
# arguments.
list(APPEND VELOX_PLATFORM_DEFINITIONS _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE
  WIN32_LEAN_AND_MEAN NOMINMAX)
list(APPEND VELOX_PLATFORM_LIBRARIES shell32)
# GCC 12's -O3 inlining of std::string sees impossible overlapping copies
# in libstdc++ itself (GCC bug 105651); the Linux build at -O2 does not.
add_compile_options(-Wno-restrict)
