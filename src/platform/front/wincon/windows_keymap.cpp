// Key records to key codes (see windows_keymap.h).
//
// Cursor, editing and function keys are known by their virtual key, whatever
// character the console adds; everything else by its character. Ctrl with a
// letter or one of @ [ \ ] ^ _ comes as a control character, and is made the
// character again so that the PC's rule turns it into 1..31 as it does for
// a terminal; Ctrl with Alt and a printable character is AltGr, which types
// the character.
#include "platform/front/wincon/windows_keymap.h"

#include <algorithm>
#include <array>

#include "platform/keycodes.h"

namespace {

// Virtual-key codes (WinUser.h).
constexpr std::uint16_t vkBack = 0x08, vkTab = 0x09, vkReturn = 0x0D, vkMenu = 0x12,
                        vkEscape = 0x1B;

// Control key state flags (wincon.h).
constexpr std::uint32_t rightAltPressed = 0x0001, leftAltPressed = 0x0002,
                        rightCtrlPressed = 0x0004, leftCtrlPressed = 0x0008, shiftPressed = 0x0010;

constexpr char ctrlZ = 26;

struct VirtualNamedKey {
  std::uint16_t virtualKey;
  NamedKey key;
};
constexpr std::array<VirtualNamedKey, 22> namedKeys = {{
    {0x26, keyUp},  {0x28, keyDown}, {0x25, keyLeft}, {0x27, keyRight}, {0x24, keyHome},
    {0x23, keyEnd}, {0x21, keyPgUp}, {0x22, keyPgDn}, {0x2D, keyIns},   {0x2E, keyDel},
    {0x70, keyF1},  {0x71, keyF2},   {0x72, keyF3},   {0x73, keyF4},    {0x74, keyF5},
    {0x75, keyF6},  {0x76, keyF7},   {0x77, keyF8},   {0x78, keyF9},    {0x79, keyF10},
    {0x7A, keyF11}, {0x7B, keyF12},
}};

unsigned modifiersOf(std::uint32_t controlState) {
  unsigned modifiers = 0;
  if (controlState & shiftPressed) modifiers |= keyShift;
  if (controlState & (leftCtrlPressed | rightCtrlPressed)) modifiers |= keyCtrl;
  if (controlState & (leftAltPressed | rightAltPressed)) modifiers |= keyAlt;
  return modifiers;
}

bool isHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The character of the record, two records put together where it came in
// two halves; 0 while the second half is awaited.
char32_t characterOf(ConsoleKeyState& state, char16_t unit) {
  const char16_t high = state.highSurrogate;
  state.highSurrogate = 0;
  if (isHighSurrogate(unit)) {
    state.highSurrogate = unit;
    return 0;
  }
  if (isLowSurrogate(unit)) {
    if (high == 0) return unit;  // half a character: comes as the stand-in
    return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00);
  }
  return unit;
}

// One key press as its codes.
void putKey(ConsoleKeyState& state, const ConsoleKeyRecord& record, std::string& keys) {
  unsigned modifiers = modifiersOf(record.controlState);
  for (const VirtualNamedKey& named : namedKeys) {
    if (named.virtualKey == record.virtualKey) {
      putNamed(keys, named.key, modifiers);
      return;
    }
  }
  switch (record.virtualKey) {
    case vkEscape:  // wine gives its character as 0
      putReportedKey(keys, 27, modifiers);
      return;
    case vkReturn:
      putReportedKey(keys, 13, modifiers);
      return;
    case vkBack:
      putReportedKey(keys, 8, modifiers);
      return;
    case vkTab:
      putReportedKey(keys, 9, modifiers);
      return;
    default:
      break;
  }
  if (record.character == 0) return;  // a modifier, a lock key, or no character
  char32_t character = characterOf(state, record.character);
  if (character == 0) return;
  if (character >= 0x20 && (modifiers & keyCtrl) && (modifiers & keyAlt)) {
    modifiers = 0;  // AltGr
  }
  if (character < 0x20 && (modifiers & keyCtrl)) character |= 0x40;
  // Shift has done its part in the character (and Caps Lock may have undone it).
  std::string codes;
  putReportedKey(codes, character, modifiers & ~keyShift);
  if (codes.size() == 1 && codes[0] == ctrlZ) return;
  keys += codes;
}

}  // namespace

void consoleKeyToCodes(ConsoleKeyState& state, const ConsoleKeyRecord& record, std::string& keys) {
  std::string once;
  if (record.keyDown) {
    putKey(state, record, once);
  } else if (record.virtualKey == vkMenu && record.character != 0) {
    // Alt and digits on the keypad: the character comes when Alt is let go.
    if (char32_t character = characterOf(state, record.character)) {
      putCharacter(keys, character, !isLowSurrogate(character));
    }
    return;
  }
  for (int time = 0; time < std::max<int>(record.repeatCount, 1); ++time) keys += once;
}
