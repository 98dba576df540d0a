# The window build: the same game with the window front end (SDL2 video and
# events, src/platform/front/window) and the SDL audio speaker
# (src/platform/sound/sdl), beside velox, which never links SDL.
#
# Linux and macOS take the system's SDL2 (Debian's libsdl2-dev, or a package
# manager's on macOS) through find_package.
find_package(SDL2 REQUIRED)
file(GLOB PLATFORM_WINDOW_SOURCES CONFIGURE_DEPENDS src/platform/front/window/*.cpp
  src/platform/sound/sdl/*.cpp)

add_library(velox_window_front OBJECT ${PLATFORM_WINDOW_SOURCES})
target_include_directories(velox_window_front PUBLIC src)
target_link_libraries(velox_window_front PUBLIC SDL2::SDL2 Threads::Threads)

add_executable(velox-window src/main.cpp)
target_link_libraries(velox-window PRIVATE velox_game velox_window_front)
if(VELOX_STATIC_RUNTIME)
  target_link_options(velox-window PRIVATE -static-libstdc++ -static-libgcc)
endif()
