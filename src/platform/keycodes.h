// The key codes of the old keyboard service (keyboard_service.h) as both
// real keyboards make them: the terminal's decoder from the bytes a terminal
// sends, the Windows console from its key records. A key comes in as a named
// key or a character with the modifiers held, and goes out as the PC gave it.
#pragma once

#include <cstdint>
#include <string>

// clang-format off
enum NamedKey {
  keyUp, keyDown, keyLeft, keyRight, keyHome, keyEnd, keyPgUp, keyPgDn, keyIns, keyDel,
  keyF1, keyF2, keyF3, keyF4, keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyF11, keyF12,
  namedKeyCount
};
// clang-format on

enum KeyModifier : unsigned {
  keyShift = 1,
  keyAlt = 2,
  keyCtrl = 4,
};

constexpr std::uint8_t shiftTabScan = 15;
// What a character with no code page 437 byte comes as.
constexpr std::uint8_t keyStandIn = '?';

// 0 and the scan code.
void putScan(std::string& keys, std::uint8_t scan);

// A cursor, editing or function key: 0 and its PC scan code with the
// modifiers held (when several are, Alt wins over Ctrl and Ctrl over Shift).
void putNamed(std::string& keys, NamedKey key, unsigned modifiers);

// The PC's scan code for Alt with a letter, a digit, '-' or '='; 0 for any
// other character.
std::uint8_t altScan(std::uint8_t character);

// A typed character: its code page 437 byte, or the stand-in where it has
// none (or is not valid). The glyphs of the control bytes do not count, so a
// typed "♪" is never Enter.
void putCharacter(std::string& keys, char32_t character, bool valid);

// A key reported as its character code (Esc 27, Enter 13, Tab 9, Backspace 8
// or 127, or the character) with the modifiers held, as the PC keyboard gave
// it: Ctrl with a letter 1..26, Ctrl-Enter 10, Shift-Tab 0 and 15, Alt with a
// letter or digit 0 and its scan code; whatever the PC had no code for is
// dropped.
void putReportedKey(std::string& keys, char32_t code, unsigned modifiers);
