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

#include <string>
#include <string_view>
#include <vector>

// The program's arguments after its name, in UTF-8: main's own on a
// terminal, whose locale gives them as typed; on Windows read again from the
// command line the system keeps in UTF-16, where main's come in the ANSI
// code page.
std::vector<std::string> processArguments(int argc, char** argv);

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

// A locked step of a shared file: between hold and release no signal is
// acted on, neither a break or a stop from the keyboard or from outside nor
// any other signal sent to the process (only the program's own faults end
// it at once). What came meanwhile is acted on at the release, once the lock
// is let go, so a session stopped or ended by a signal never leaves a step
// half done or a lock held. Holds nest; the files service takes one with
// each step lock (file_steps.cpp) and releases it with the lock.
void processHoldSignals();
void processReleaseSignals();

// The exit code a break or a terminating signal ends the program with.
constexpr int processBreakCode = 255;
