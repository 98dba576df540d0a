// What the files of the terminal front end share among themselves. Nothing
// outside src/platform/front/terminal includes this but the tests of the
// platform.
//
// The screen (terminal_video.cpp) owns the terminal while mode 7 is set; the
// keyboard (terminal_keyboard.cpp) reads standard input through the decoder;
// the POSIX system's signals only set flags and wake the idle wait
// (frontSleep in terminal_wait.cpp) through a pipe, and every keyboard and
// clock read acts on them.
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

// terminal_giveback.cpp
// What a fatal signal or an uncaught exception sends to give the terminal
// back (frontGiveBackNow), and the modes it sets: prepared
// by frontTakeScreen before its first change to the terminal, and again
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
// by restoreStderr and by frontGiveBackNow.
void terminalRemoveEmptyLog();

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
// When the decoder must look again at a pending Esc (CLOCK_MONOTONIC
// milliseconds), or -1.
std::int64_t terminalKeyDeadlineMs();
std::int64_t terminalMonotonicMs();
