# The window build: the same game with the window front end (SDL2 video and
# events, src/platform/front/window) and the SDL audio speaker
# (src/platform/sound/sdl), beside the terminal or console build, which
# never links SDL.
#
# Linux and macOS take the system's SDL2 (Debian's libsdl2-dev, or a package
# manager's on macOS) through find_package: velox-window. Windows takes a
# static SDL2 built once per build folder from Debian's own libsdl2 source
# package with the project's mingw-w64 toolchain (tools/build-sdl-windows.sh):
# veloxw.exe, a GUI program, so no console window opens with it.
if(WIN32)
  set(VELOX_SDL_WINDOWS_DIR ${PROJECT_BINARY_DIR}/sdl2-windows)
  if(NOT EXISTS ${VELOX_SDL_WINDOWS_DIR}/install/lib/libSDL2.a)
    message(STATUS "Building SDL2 for Windows from Debian's libsdl2 source package")
    execute_process(
      COMMAND sh ${PROJECT_SOURCE_DIR}/tools/build-sdl-windows.sh ${VELOX_SDL_WINDOWS_DIR}
        ${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
      RESULT_VARIABLE VELOX_SDL_BUILT)
    if(NOT VELOX_SDL_BUILT EQUAL 0)
      message(FATAL_ERROR "SDL2 for Windows could not be built")
    endif()
  endif()
  find_package(SDL2 REQUIRED CONFIG NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    PATHS ${VELOX_SDL_WINDOWS_DIR}/install/lib/cmake/SDL2)
  set(VELOX_SDL_LIBRARY SDL2::SDL2-static)
else()
  find_package(SDL2 REQUIRED)
  set(VELOX_SDL_LIBRARY SDL2::SDL2)
endif()

file(GLOB PLATFORM_WINDOW_SOURCES CONFIGURE_DEPENDS src/platform/front/window/*.cpp
  src/platform/sound/sdl/*.cpp)
# The wall clock is the system's own; the window has a process service of
# its own, since the system's gives a terminal or a console back.
if(WIN32)
  list(APPEND PLATFORM_WINDOW_SOURCES src/platform/system/win32/windows_clock.cpp)
else()
  list(APPEND PLATFORM_WINDOW_SOURCES src/platform/system/posix/posix_clock.cpp)
endif()
add_library(velox_window_front OBJECT ${PLATFORM_WINDOW_SOURCES})
target_include_directories(velox_window_front PUBLIC src)
# The game's own main: SDL's is not used (SDL_SetMainReady).
target_compile_definitions(velox_window_front PUBLIC SDL_MAIN_HANDLED ${VELOX_PLATFORM_DEFINITIONS})
target_link_libraries(velox_window_front PUBLIC ${VELOX_SDL_LIBRARY})

if(WIN32)
  set(VELOX_WINDOW_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/velox.ico)
  configure_file(cmake/veloxw.rc.in ${CMAKE_CURRENT_BINARY_DIR}/veloxw.rc @ONLY)
  add_executable(veloxw WIN32 src/main.cpp ${CMAKE_CURRENT_BINARY_DIR}/veloxw.rc)
  target_link_libraries(veloxw PRIVATE velox_game velox_window_front)
  target_link_options(veloxw PRIVATE -static $<$<CONFIG:Release>:-s>)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(velox_window_front PUBLIC Threads::Threads)
  add_executable(velox-window src/main.cpp)
  target_link_libraries(velox-window PRIVATE velox_game velox_window_front)
  if(VELOX_STATIC_RUNTIME)
    target_link_options(velox-window PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endif()
