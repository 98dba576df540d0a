// Process service: the exit code, the break handling and the signals a
// terminal program must survive.
//
// Every way out restores the terminal first, whatever the game's own shutdown
// did or did not do. The platform never calls game code: SIGINT, SIGTERM and
// SIGHUP only set flags that the next keyboard, clock or file read acts on;
// every other signal that ends a process (SIGQUIT, SIGSEGV, SIGABRT, an
// uncaught exception ...) gives the terminal back from the handler itself
// and then ends the process as that signal does.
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

// Acts on a caught signal (a break ends the program, a stop suspends it).
// Keyboard and clock reads do this themselves; the file reads and writes
// call it, so a loop over a file acts on a signal too.
void processPollSignals();

// The exit code a break or a terminating signal ends the program with.
constexpr int processBreakCode = 255;
