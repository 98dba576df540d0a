// What the files of the Windows console front end share among themselves.
// Nothing outside src/platform/front/wincon includes this.
//
// The screen (windows_video.cpp) owns the console while mode 7 is set; the
// keyboard (windows_keyboard.cpp) reads the console's key records; the
// Win32 system's control handler and crash filter only set a flag and wake
// the idle wait (frontSleep in windows_wait.cpp) through an event, and every
// keyboard and clock read acts on it.
#pragma once

#include <windows.h>

#include <string_view>

// The console's state as found, given back exactly: the screen buffer
// active, the modes of its input and output, both code pages and the cursor.
struct ConsoleModes {
  HANDLE activeBuffer = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
  CONSOLE_CURSOR_INFO cursor{};
};

// windows_video.cpp
// Writes all of the bytes to the console's output.
void windowsWriteAll(std::string_view bytes);
// The console reported a new size: the next present asks for it.
void windowsNoteSizeEvent();
// The console's input, for the keyboard and the idle wait.
HANDLE windowsInput();
