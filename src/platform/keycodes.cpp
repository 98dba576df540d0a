// The PC keyboard's codes for named keys and reported characters (see
// keycodes.h), shared by the terminal's decoder and the Windows console.
#include "platform/keycodes.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace {

// The PC keyboard's scan codes, as the second byte after 0: plain, Shift,
// Ctrl, Alt.
constexpr std::array<std::array<std::uint8_t, 4>, namedKeyCount> scanCodes = {{
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PgUp
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Ins
    {83, 83, 147, 163},    // Del
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
}};

// Alt with a letter A..Z, and with 1..9, 0, '-', '='.
constexpr std::array<std::uint8_t, 26> altLetterScans = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                         36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                         31, 20, 22, 47, 17, 45, 21, 44};
// The order matters: altScan adds a character's position here to 120, so '1' gives 120, '0' gives
// 129 and '=' gives 131.
constexpr std::string_view altDigits = "1234567890-=";

}  // namespace

// The leading 0 is a real byte of the string, so keys has to be read by its length, not as
// zero-terminated text.
void putScan(std::string& keys, std::uint8_t scan) {
  keys.push_back('\0');
  keys.push_back(static_cast<char>(scan));
}

void putNamed(std::string& keys, NamedKey key, unsigned modifiers) {
  // The column follows the order of the scanCodes rows, and the tests run from the strongest
  // modifier down: F1 with Ctrl and Shift takes column 2, which is 94. The key is not
  // range-checked, so it must be below namedKeyCount.
  const std::size_t column = (modifiers & keyAlt)     ? 3
                             : (modifiers & keyCtrl)  ? 2
                             : (modifiers & keyShift) ? 1
                                                      : 0;
  putScan(keys, scanCodes[key][column]);
}

std::uint8_t altScan(std::uint8_t character) {
  // Folding to upper case lets one table serve both cases: 'o' and 'O' both reach index 14, scan
  // code 24.
  if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
  if (character >= 'A' && character <= 'Z') return altLetterScans[character - 'A'];
  auto digit = altDigits.find(static_cast<char>(character));
  if (digit != std::string_view::npos) return static_cast<std::uint8_t>(120 + digit);
  return 0;
}

void putCharacter(std::string& keys, char32_t character, bool valid) {
  int byte = valid ? unicodeToCp437(character) : -1;
  keys.push_back(static_cast<char>(byte >= 0x20 ? byte : keyStandIn));
}

// Esc, Enter, Tab and Backspace are settled in the switch because the range test after it drops
// codes below 20h. A dropped key leaves keys untouched.
void putReportedKey(std::string& keys, char32_t code, unsigned modifiers) {
  const bool withAlt = modifiers & keyAlt;
  const bool withCtrl = modifiers & keyCtrl;
  const bool withShift = modifiers & keyShift;
  switch (code) {
    case 27:
      if (!withAlt && !withCtrl) keys.push_back(27);
      return;
    case 13:
      if (!withAlt) keys.push_back(withCtrl ? 10 : 13);
      return;
    case 9:
      if (withAlt || withCtrl) return;
      if (withShift) {
        putScan(keys, shiftTabScan);
      } else {
        keys.push_back(9);
      }
      return;
    case 8:
    case 127:
      if (!withAlt) keys.push_back(8);
      return;
    default:
      break;
  }
  if (code < 0x20 || code == 0x7F || code > 0x10FFFF) return;
  if (withAlt) {
    // Without this bound the cast to a byte would turn a larger code into an ASCII one: 141h would
    // become 41h, Alt-A.
    if (code < 0x80) {
      if (std::uint8_t scan = altScan(static_cast<std::uint8_t>(code))) putScan(keys, scan);
    }
    return;
  }
  if (withCtrl) {
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    // Keeping the low five bits makes 'C' (43h) 3 and '[' (5Bh) 27. '@' lies outside both ranges,
    // so no 0 byte is produced here.
    if ((code >= 'A' && code <= 'Z') || (code >= '[' && code <= '_')) {
      keys.push_back(static_cast<char>(code & 0x1F));
    }
    return;
  }
  if (withShift && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  putCharacter(keys, code, true);
}
