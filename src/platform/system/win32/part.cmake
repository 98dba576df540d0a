# The Win32 system. Windows 10 1809 is the first with the console's virtual
# terminal processing; UNICODE picks the wide (UTF-16) system calls
# throughout.
list(APPEND VELOX_PLATFORM_DEFINITIONS _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE
  WIN32_LEAN_AND_MEAN NOMINMAX)
# GCC 12's -O3 inlining of std::string sees impossible overlapping copies
# in libstdc++ itself (GCC bug 105651); the Linux build at -O2 does not.
add_compile_options(-Wno-restrict)
