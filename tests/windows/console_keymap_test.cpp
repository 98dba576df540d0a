// The Windows console's key records to the old keyboard service's codes, on
// every system: each kind of record as Windows documents it, and the forms
// wine gives where it differs (Esc with the character 0), against the codes
// the terminal's decoder gives for the same keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/front/wincon/windows_keymap.h"

namespace {

// Control key state flags and virtual keys (wincon.h, WinUser.h).
constexpr std::uint32_t rightAlt = 0x01, leftAlt = 0x02, leftCtrl = 0x08, shift = 0x10,
                        capsLock = 0x80;

// The key-down flag and the repeat count stay at the record's defaults, which the cases below
// count on to mean one press. A state of 0 means no modifier is held.
ConsoleKeyRecord key(std::uint16_t virtualKey, char16_t character, std::uint32_t state = 0) {
  ConsoleKeyRecord record;
  record.virtualKey = virtualKey;
  record.character = character;
  record.controlState = state;
  return record;
}

// Works on its own copy, so a press and its release can be built from the same values. The
// character is kept, because letting go of Alt after keypad digits delivers the character in the
// release record.
ConsoleKeyRecord released(ConsoleKeyRecord record) {
  record.keyDown = false;
  return record;
}

// One state serves the whole sequence and starts fresh on each call. Keys that span records depend
// on this: 0xD83D followed by 0xDE00 must come out as a single "?", not two.
std::string codesOf(const std::vector<ConsoleKeyRecord>& records) {
  ConsoleKeyState state;
  std::string keys;
  for (const ConsoleKeyRecord& record : records) consoleKeyToCodes(state, record, keys);
  return keys;
}

// An extended key is two bytes, a zero and then the code: scan(72) is 00 48 in hex. The zero is
// made by count because a literal "\0" converted to a string would be empty. Codes above 127, such
// as 134, still fit the one byte.
std::string scan(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

struct Case {
  const char* name;
  std::vector<ConsoleKeyRecord> records;
  // A std::string rather than a character pointer, so that the zero bytes from scan() count in the
  // comparison instead of ending it.
  std::string keys;
};

TEST(ConsoleKeyMap, EachRecordGivesTheCodesOfItsKey) {
  const std::vector<Case> cases = {
      {"letters, digits, space",
       {key('A', u'a'), key('A', u'A', shift), key('7', u'7'), key(0x20, u' ')},
       "aA7 "},
      {"caps lock with shift types the small letter", {key('A', u'a', shift | capsLock)}, "a"},
      {"accented letter through code page 437", {key(0, u'\u00e9'), key(0, u'\u00c4')}, "\x82\x8e"},
      {"a character without a byte is the stand-in", {key(0, u'\u20ac')}, "?"},
      {"enter, backspace, tab", {key(0x0D, u'\r'), key(0x08, u'\b'), key(0x09, u'\t')}, "\r\b\t"},
      {"ctrl-enter", {key(0x0D, u'\n', leftCtrl)}, "\n"},
      {"shift-tab", {key(0x09, u'\t', shift)}, scan(15)},
      {"esc as Windows gives it", {key(0x1B, 27)}, "\x1b"},
      {"esc as wine gives it", {key(0x1B, 0)}, "\x1b"},
      {"ctrl-c is the character 3", {key('C', 3, leftCtrl)}, "\x03"},
      {"ctrl with a letter", {key('A', 1, leftCtrl), key('H', 8, leftCtrl)}, "\x01\x08"},
      {"ctrl-z comes to nothing", {key('Z', 26, leftCtrl)}, ""},
      {"cursor keys",
       {key(0x26, 0), key(0x28, 0), key(0x25, 0), key(0x27, 0)},
       scan(72) + scan(80) + scan(75) + scan(77)},
      {"editing keys",
       {key(0x24, 0), key(0x23, 0), key(0x21, 0), key(0x22, 0), key(0x2D, 0), key(0x2E, 0)},
       scan(71) + scan(79) + scan(73) + scan(81) + scan(82) + scan(83)},
      {"function keys",
       {key(0x70, 0), key(0x79, 0), key(0x7B, 0)},
       scan(59) + scan(68) + scan(134)},
      {"modified keys as the PC gave them",
       {key(0x25, 0, leftCtrl), key(0x70, 0, shift), key(0x70, 0, leftAlt)},
       scan(115) + scan(84) + scan(104)},
      {"alt with a letter or digit",
       {key('X', u'x', leftAlt), key('1', u'1', leftAlt)},
       scan(45) + scan(120)},
      {"altgr types its character", {key('Q', u'@', rightAlt | leftCtrl)}, "@"},
      {"modifiers alone and releases give nothing",
       {key(0x10, 0, shift), key(0x11, 0, leftCtrl), key(0x12, 0, leftAlt), key(0x14, 0),
        released(key('A', u'a'))},
       ""},
      {"alt and the keypad: the character when alt is let go",
       {key(0x12, 0, leftAlt), key(0x62, 0, leftAlt), released(key(0x12, u'\u00e9'))},
       "\x82"},
      {"a character in two halves", {key(0, 0xD83D), key(0, 0xDE00)}, "?"},
      {"half a character alone", {key(0, 0xDE00), key('A', u'a')}, "?a"},
  };
  // A mismatch is reported under the case's name and the remaining cases still run.
  for (const Case& c : cases) EXPECT_EQ(codesOf(c.records), c.keys) << c.name;
}

// A repeat count multiplies the key's whole code: the cursor key held for 2 gives 00 48 00 48,
// both bytes each time. A count of 0 on a pressed key still types it once.
TEST(ConsoleKeyMap, AHeldKeyRepeatsAsTheConsoleCountsIt) {
  ConsoleKeyRecord held = key('A', u'a');
  held.repeatCount = 3;
  ConsoleKeyRecord heldUp = key(0x26, 0);
  heldUp.repeatCount = 2;
  ConsoleKeyRecord uncounted = key('B', u'b');
  uncounted.repeatCount = 0;
  EXPECT_EQ(codesOf({held, heldUp, uncounted}), "aaa" + scan(72) + scan(72) + "b");
}

}  // namespace
