// A Windows console's key records turned into the key codes of the old
// keyboard service (platform/keyboard_service.h), as the terminal's decoder
// turns a terminal's bytes into them: through the same PC key codes
// (platform/keycodes.h) and the same code page 437 mapping of characters.
//
// Pure and free of <windows.h>, so the mapping is tested on every system:
// the record's fields come in as plain numbers, with the values Windows
// documents for the keys and modifier flags that matter here.
#pragma once

#include <cstdint>
#include <string>

// The fields of a KEY_EVENT_RECORD.
struct ConsoleKeyRecord {
  bool keyDown = true;
  std::uint16_t repeatCount = 1;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;  // uChar.UnicodeChar
  std::uint32_t controlState = 0;
};

// What the mapping remembers between records: the first half of a character
// beyond the Basic Multilingual Plane, which comes in two.
struct ConsoleKeyState {
  char16_t highSurrogate = 0;
};

// The key codes the record gives (none for a key release, a modifier alone,
// or a key the PC had no code for), appended to keys. Esc comes at once,
// whether the console gives its character as 27 (Windows) or 0 (wine).
// Ctrl-Z gives nothing: on a terminal it suspends the game, and a Windows
// console has nothing to suspend to.
void consoleKeyToCodes(ConsoleKeyState& state, const ConsoleKeyRecord& record, std::string& keys);
