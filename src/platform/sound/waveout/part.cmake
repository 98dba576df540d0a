# The speaker through waveOut (winmm).
list(APPEND VELOX_PLATFORM_LIBRARIES winmm)
