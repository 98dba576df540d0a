// What the files of the terminal platform share among themselves. Nothing
// outside src/platform/front/terminal includes this but the tests of the platform.
//
// The screen (terminal_video.cpp) owns the terminal while mode 7 is set; the
// keyboard (terminal_keyboard.cpp) reads standard input through the decoder;
// the signals (terminal_process.cpp) only set flags and wake the idle wait
// (idleWait in terminal_clock.cpp) through a pipe, and every keyboard and clock read acts
// on them.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render.h"

// terminal_terminfo.cpp
// Fills a new record with the capabilities of the terminal named, all but
// utf8. False when terminfo has no such entry, or when the terminal cannot
// place its cursor or clear its screen.
bool terminfoRead(const char* name, TerminalCapabilities& terminal);
// True when the user's locale (LC_CTYPE and the variables above it) has the
// codeset UTF-8. The program's own locale stays "C".
bool terminalLocaleIsUtf8();

// terminal_video.cpp
// Writes all of the bytes to standard output (the terminal), waiting while
// it takes no more; false when it took not all of them.
bool terminalWriteAll(std::string_view bytes);
// Sends the cells that changed since they were last sent (and the cursor),
// or the whole screen again if the terminal was resized; nothing when
// nothing changed.
void terminalPresent();
// Gives the terminal back exactly as it was found. Safe when it is not taken.
void terminalRestore();
// Ctrl-Z: the terminal given back, the process stopped until it is continued,
// then the terminal taken again and the screen redrawn whole.
void terminalSuspend();
// After a stop that did not go through terminalSuspend: take the terminal
// again and redraw it whole.
void terminalResume();

// terminal_process.cpp; its processPollSignals (platform/process.h) acts on
// the signal flags (a break ends the program, a stop suspends, a continue
// redraws), first thing in every keyboard and clock read.
// True when a signal is waiting to be acted on now (not held back).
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
// What a fatal signal or an uncaught exception sends to give the terminal
// back (giveBackNow in terminal_process.cpp), and the modes it sets: prepared
// by takeTerminal before its first change to the terminal, and again
// whenever they change, since the handler may do nothing but write them.
// Armed from then until leaveTerminal gives the terminal back.
void terminalPrepareGiveBack(std::string_view bytes, const termios& found);
void terminalDisarmGiveBack();
// The log standard error goes to while the game owns the terminal
// (redirectStderr in terminal_video.cpp), noted so that the give-back of a
// fatal signal removes it as leaving the terminal does.
void terminalNoteLog(const char* path);
// Removes the noted log when nothing was written to it and the name still
// leads to the file standard error writes to (another game of the same user
// may have made its own log under the name since). Async-signal-safe: called
// by restoreStderr and by giveBackNow.
void terminalRemoveEmptyLog();
// Holds back every signal but the faults of the program's own (which cannot
// wait), from the first call until the matching last release: a change to
// the terminal and the give-back that undoes it are prepared together, and
// a locked step of a file ends before a signal is acted on. Nested calls
// count. Releasing delivers what came meanwhile (its handler only notes it).
void terminalBlockSignals();
void terminalUnblockSignals();

// terminal_keyboard.cpp
// Asks the terminal which unambiguous keyboard mode it has, the first time
// only (a short wait for the answers, which a signal does not cut short).
// Called right after the alternate screen is entered: a terminal keeps one
// mode for each screen.
void terminalKeyboardAsk();
// Turns on the mode found (nothing when none was); called whenever the
// screen is taken, after terminalKeyboardAsk.
void terminalKeyboardModeOn();
// The bytes that give the keyboard mode back as found (empty when none was
// turned on); sent before the alternate screen is left.
std::string_view terminalKeyboardModeOff();
// Keys decoded and not yet read.
bool terminalKeysReady();
// When the decoder must look again at a pending Esc (CLOCK_MONOTONIC
// milliseconds), or -1.
std::int64_t terminalKeyDeadlineMs();
std::int64_t terminalMonotonicMs();

// speaker_alsa.cpp (speaker_silent.cpp where the build has no ALSA)
// Returns once the audio device has been opened (or has failed to open), or
// after half a second: the terminal's standard error is given back only
// when the audio library can no longer print anything of its opening.
void terminalSpeakerSettled();
// When the game had a sound to play (the gate was opened) but no audio
// device opened: one line on standard error saying that the game played
// silently, and why; nothing when the device played, is still opening, or
// no sound was asked for. Runs at exit, after the terminal is given back
// and the game's last message (speakerOpen registers it).
void terminalSpeakerReport();
