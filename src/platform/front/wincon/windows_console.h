// What the files of the Windows console platform share among themselves.
// Nothing outside src/platform/front/wincon includes this.
//
// The screen (windows_video.cpp) owns the console while mode 7 is set; the
// keyboard (windows_keyboard.cpp) reads the console's key records; the
// console control handler and the crash filter (windows_process.cpp) only
// set a flag and wake the idle wait (windows_clock.cpp) through an event,
// and every keyboard and clock read acts on it.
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
// Sends the cells that changed since they were last sent (and the cursor),
// or the whole screen again if the console's window has another size;
// nothing when nothing changed.
void windowsPresent();
// Gives the console back exactly as it was found. Safe when it is not taken.
void windowsRestore();
// The console reported a new size: the next present asks for it.
void windowsNoteSizeEvent();
// Whether text was written on the console outside the game's screen.
bool windowsTextOnConsole();
// The console's input, for the keyboard and the idle wait.
HANDLE windowsInput();
// The console's output, for its size and its modes.
HANDLE windowsOutput();
// Makes the screen buffer active and sets the modes, code pages and cursor
// (what the give-back does, also from the crash filter).
void windowsSetModes(const ConsoleModes& modes);

// windows_process.cpp; its processPollSignals (platform/process.h) acts on
// the flag the control handler sets (a break ends the program), first thing
// in every keyboard and clock read.
// True when a break is waiting to be acted on.
bool windowsSignalPending();
// Set by the control handler; the idle wait wakes on it. None while a
// locked step holds the break back.
HANDLE windowsWakeEvent();
// What the crash filter or an uncaught exception sends to give the console
// back, and the modes it sets: prepared whenever they change. Armed from
// then until the console is given back.
void windowsPrepareGiveBack(std::string_view bytes, const ConsoleModes& found);
void windowsDisarmGiveBack();

// windows_keyboard.cpp
// Keys read and not yet handed out.
bool windowsKeysReady();
