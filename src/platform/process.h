// Process service: the exit code, the break handling and the signals a
// terminal program must survive.
//
// Every way out restores the terminal first, whatever the game's own shutdown
// did or did not do. The platform never calls game code: signals only set
// flags that the next keyboard or clock read acts on.
#pragma once

#include <string_view>

// Prepares the process: handlers for SIGINT, SIGTERM and SIGHUP that only set
// a flag (checked by every keyboard and clock read), before the screen is set.
// Called once by start-up.
void processStart();

// Ends the process with the exit code, restoring the terminal if the screen
// is still set. Never returns. (The simulation unwinds to its runner.)
[[noreturn]] void processExit(int code);

// Restores the terminal, then writes the message to the standard output, then
// ends with the code. The run-time error report goes this way so the player
// can read it on the restored terminal.
[[noreturn]] void processExitWithMessage(int code, std::string_view message);

// Ctrl-C or Ctrl-Break reported to the program: ends at once with 255,
// terminal restored.
[[noreturn]] void processBreak();

// The exit code a break or a terminating signal ends the program with.
constexpr int processBreakCode = 255;
