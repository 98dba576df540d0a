// What the files of the terminal platform share among themselves. Nothing
// outside src/platform/terminal includes this.
//
// The screen (terminal_video.cpp) owns the terminal while mode 7 is set; the
// keyboard (terminal_keyboard.cpp) reads standard input through the decoder;
// the signals (terminal_process.cpp) only set flags and wake the idle wait
// (terminal_clock.cpp) through a pipe, and every keyboard and clock read acts
// on them.
#pragma once

#include <cstdint>

// terminal_video.cpp
// Sends the cells that changed since they were last sent (and the cursor),
// after redrawing the whole screen if the terminal was resized. Nothing is
// sent when nothing changed.
void terminalPresent();
// Gives the terminal back exactly as it was found. Safe when it is not taken.
void terminalRestore();
// Ctrl-Z: the terminal given back, the process stopped until it is continued,
// then the terminal taken again and the screen redrawn whole.
void terminalSuspend();
// After a stop that did not go through terminalSuspend: take the terminal
// again and redraw it whole.
void terminalResume();

// terminal_process.cpp
// Acts on the signal flags: a break ends the program (255), a stop
// suspends, a continue redraws. Called first by every keyboard and clock read.
void terminalHandleSignals();
// True when a signal is waiting to be acted on.
bool terminalSignalPending();
// True once, after SIGWINCH.
bool terminalTakeResize();
// The read end of the pipe that every signal writes to, and its emptying.
int terminalWakeFd();
void terminalDrainWake();
// SIGWINCH, SIGTSTP and SIGCONT are caught only while the screen is set.
void terminalCatchScreenSignals(bool catching);
// False when SIGTSTP was ignored when the program started: Ctrl-Z then
// does nothing.
bool terminalStopAllowed();
// Stops the process group as the terminal's Ctrl-Z would; returns once it is
// continued.
void terminalStopProcess();

// terminal_keyboard.cpp
// Keys decoded and not yet read.
bool terminalKeysReady();
// When the decoder must look again at a pending Esc (CLOCK_MONOTONIC
// milliseconds), or -1.
std::int64_t terminalKeyDeadlineMs();
std::int64_t terminalMonotonicMs();
