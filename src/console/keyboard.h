// Keyboard input: a poll that never waits, a flush, a wait for one key with
// echo, the Y/N question and the line editor of the name prompt.
#pragma once

#include <cstdint>
#include <string>

// The next key code, or 0 when none is waiting. Cursor and function keys come
// as 0 and then their scan code. Ctrl-C arrives as 3. Called by the round
// engine once a pass, the sign-in confirmation and the tune player (Esc).
std::uint8_t pollKey();
// Throws away every key typed so far, unfinished ones included. Called by the
// sign-in confirmation and the round set-up at GO.
void flushKeys();
// Flushes, waits for one key and echoes it at the hardware cursor. Ctrl-C
// ends the program with 255. Called by the midnight guard, the ranking and
// the end of an export or import.
void waitKey();
// Flushes, then waits for Y or N in either case; true for Y. Called by the
// round result ("Try again? (Y/N)").
bool askYesNo();
// Reads one line with echo at the hardware cursor: printable keys, Backspace,
// Enter. At most maxLength characters are kept. Ctrl-C ends with 255. Called
// by the name prompt.
std::string readLine(std::size_t maxLength);
