// Process service: the exit code, the break, and the other ways the system
// ends or stops a program from outside (signals on POSIX, the console's
// control events on Windows; each system's process file says which are
// which).
//
// Every way out gives the screen back first (video.h), whatever the game's
// own shutdown did or did not do. The platform never calls game code: a break
// from outside (the system's requests to end: an interrupt, a terminate, a
// hang-up or a closing console) is only noted, and the next keyboard, clock
// or file read acts on it; every other way the system ends a process (a
// fault, an abort, an uncaught exception ...) gives the screen back at once
// and then ends the process as it would have.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's arguments after its name, in UTF-8, as the player typed
// them: each system reads them where it keeps them whole (main's own may
// come in another encoding).
std::vector<std::string> processArguments(int argc, char** argv);

// Prepares the process: from here on a break from outside is only noted
// (acted on by every keyboard and clock read), before the screen is set.
// Called once by start-up.
void processStart();

// Ends the process with the exit code, giving the screen back if it is still
// set. Never returns. (The simulation unwinds to its runner.)
[[noreturn]] void processExit(int code);

// Gives the screen back, then writes the message to the standard output, then
// ends with the code. The run-time error report goes this way so the player
// can read it on the screen given back.
[[noreturn]] void processExitWithMessage(int code, std::string_view message);

// A break reported to the program (Ctrl-C read as a key, an end of the
// keyboard's input): ends at once with 255, the screen given back.
[[noreturn]] void processBreak();

// Acts on what came from outside: a break ends the program; where the system
// stops programs (job control), a stop gives the screen back until the
// program is continued, then takes it again and shows it whole. Keyboard and
// clock reads do this themselves; the file reads and writes call it, so a
// loop over a file acts on a break too.
void processPollSignals();

// A locked step of a shared file: between hold and release nothing from
// outside is acted on, neither a break or a stop from the keyboard or from
// outside nor anything else the system sends to end the process (only the
// program's own faults end it at once), and what is held back wakes none of
// the step's waits. What came meanwhile is acted on at the release, once the
// lock is let go, so a session stopped or ended from outside never leaves a
// step half done or a lock held. Holds nest; the files service takes one
// with each step lock (file_steps.cpp) and releases it with the lock.
void processHoldSignals();
void processReleaseSignals();

// The exit code a break ends the program with.
constexpr int processBreakCode = 255;
