# The POSIX system. Each call it makes that only Linux has (ppoll, pipe2,
# open file description locks) is used where the system has it, else a
# portable POSIX fallback beside it (VELOX_HAVE_* says which).
# VELOX_FORCE_POSIX_FALLBACKS takes every fallback, so a Linux machine builds
# and tests what macOS and the BSDs would run.
find_package(Threads REQUIRED)
include(CheckCXXSymbolExists)
if(VELOX_FORCE_POSIX_FALLBACKS)
  foreach(feature PPOLL PIPE2 OFD_LOCKS)
    set(VELOX_HAVE_${feature} 0)
  endforeach()
else()
  check_cxx_symbol_exists(ppoll "poll.h" VELOX_HAVE_PPOLL)
  check_cxx_symbol_exists(pipe2 "unistd.h" VELOX_HAVE_PIPE2)
  check_cxx_symbol_exists(F_OFD_SETLK "fcntl.h" VELOX_HAVE_OFD_LOCKS)
endif()
foreach(feature PPOLL PIPE2 OFD_LOCKS)
  list(APPEND VELOX_PLATFORM_DEFINITIONS VELOX_HAVE_${feature}=$<BOOL:${VELOX_HAVE_${feature}}>)
endforeach()
list(APPEND VELOX_PLATFORM_LIBRARIES Threads::Threads)
