# The Windows console front end: the console calls of kernel32, which every
# Windows has, and winmm for the finer timer of its idle wait.
list(APPEND VELOX_PLATFORM_LIBRARIES winmm)
