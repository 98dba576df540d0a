// The keyboard decoder: terminal bytes to the old keyboard service's codes,
// and the Esc timing that tells a lone Esc from the start of a sequence.
#include "platform/keydecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Everything fed at once, then given all the time it needs.
std::string decodeAll(const std::string& bytes, bool unambiguous = false) {
  KeyDecoder decoder;
  decoder.unambiguous = unambiguous;
  std::string keys;
  for (char byte : bytes) keyDecoderFeed(decoder, static_cast<std::uint8_t>(byte), 0, keys);
  // A lone Esc or a cut-off sequence stays undecided until its delay runs out, so the clock is
  // moved to 1000 ms, well past it. Without this step the row "lone esc" would give no key at all.
  keyDecoderExpire(decoder, 1000, keys);
  // A deadline of -1 means the decoder waits for nothing. Checked here, it also catches a row
  // whose keys are right but which leaves half a sequence behind.
  EXPECT_EQ(keyDecoderDeadline(decoder), -1);
  return keys;
}

// A key without a character arrives as two bytes, a zero and then its code: Up is 0, 72. The zero
// is built by count because the literal "\0" would convert to an empty string.
std::string scan(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

// Both byte fields are std::string because they may hold zero bytes. A literal with a zero inside
// needs its length given, as in std::string("\0a", 2), or it would end at the zero.
struct Case {
  const char* name;
  std::string bytes;
  std::string keys;
};

TEST(KeyDecoder, DecodesEachKeyForm) {
  // These rows run with unambiguous off, where an Esc byte directly followed by a letter means Alt
  // with that letter. In a sequence the modifier is one more than the sum of Shift 1, Alt 2 and
  // Ctrl 4, so the 5 in "\x1b[1;5D" is Ctrl and Left turns from code 75 into 115. Some literals
  // are split in two because a hex escape takes in each hex digit that follows it.
  const std::vector<Case> cases = {
      {"letters and digits", "aZ7 ", "aZ7 "},
      {"enter", "\r", "\r"},
      {"backspace as DEL", "\x7f", "\b"},
      {"backspace as BS", "\b", "\b"},
      {"tab", "\t", "\t"},
      {"ctrl keys", std::string("\x01\x03\x1a", 3), std::string("\x01\x03\x1a", 3)},
      {"ctrl-space would read as no key", std::string("\0a", 2), "a"},
      {"utf-8 two bytes", "\xc3\xa9", "\x82"},
      {"utf-8 three bytes", "\xe2\x96\x88\xe2\x96\x84", "\xdb\xdc"},
      {"no code page 437 byte", "\xe2\x82\xac", "?"},
      {"four bytes, no code page 437 byte", "\xf0\x9f\x98\x80", "?"},
      {"glyph of a control byte is no control key", "\xe2\x99\xaa", "?"},
      {"invalid lead byte", "\xff", "?"},
      {"broken character then a letter", "\xc3x", "?x"},
      {"lone esc", "\x1b", "\x1b"},
      {"esc twice", "\x1b\x1b", "\x1b\x1b"},
      {"up csi", "\x1b[A", scan(72)},
      {"up ss3", "\x1bOA", scan(72)},
      {"down, right, left", "\x1b[B\x1b[C\x1bOD", scan(80) + scan(77) + scan(75)},
      {"home and end", "\x1b[H\x1bOF\x1b[1~\x1b[4~", scan(71) + scan(79) + scan(71) + scan(79)},
      {"ins, del, pgup, pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       scan(82) + scan(83) + scan(73) + scan(81)},
      {"f1-f4 ss3", "\x1bOP\x1bOS", scan(59) + scan(62)},
      {"f5, f10, f12", "\x1b[15~\x1b[21~\x1b[24~", scan(63) + scan(68) + scan(134)},
      {"linux console f1", "\x1b[[A", scan(59)},
      {"ctrl-left", "\x1b[1;5D", scan(115)},
      {"shift-up is up", "\x1b[1;2A", scan(72)},
      {"shift-f1", "\x1b[1;2P", scan(84)},
      {"alt-f5", "\x1b[15;3~", scan(108)},
      {"ctrl-del", "\x1b[3;5~", scan(147)},
      {"shift-tab", "\x1b[Z", scan(15)},
      {"keypad enter and digit", "\x1bOM\x1bOq", "\r1"},
      {"alt-x", "\x1bx", scan(45)},
      {"alt-q upper case", "\x1bQ", scan(16)},
      {"alt-1",
       "\x1b"
       "1",
       scan(120)},
      {"alt-o cut short", "\x1bO", scan(24)},
      {"alt with punctuation dropped", "\x1b,", ""},
      {"alt-enter dropped", "\x1b\r", ""},
      {"alt with non-ascii dropped", "\x1b\xc3\xa9", ""},
      {"alt-[ dropped", "\x1b[", ""},
      {"unknown csi dropped", "\x1b[200~", ""},
      {"mouse report dropped", "\x1b[<0;10;5M", ""},
      {"cut-off sequence dropped", "\x1b[1;5", ""},
      {"sequence then text", "\x1b[Ax", scan(72) + "x"},
      {"broken sequence keeps the next key", "\x1b[1\r", "\r"},
      {"late replies to the start-up queries", "\x1b[?1u\x1b[?62;22c\x1b[>4;0m", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), c.keys) << c.name;
}

// Key reports of the keyboard enhancement protocol (CSI code;modifiers u)
// and of modifyOtherKeys (CSI 27;modifiers;code ~), and legacy forms beside them.
TEST(KeyDecoder, UnambiguousTerminalReportsDecodeToTheSameKeys) {
  // With unambiguous on, Alt keys come as reports, so a bare Esc byte before a letter counts as
  // two keys: "\x1bx" gives Esc and x here but Alt-X in the table above. Num Lock adds 128 to the
  // modifier, so 129 is 1 + 128 and must not change the key.
  const std::vector<Case> cases = {
      {"esc report", "\x1b[27u", "\x1b"},
      {"esc with num lock on", "\x1b[27;129u", "\x1b"},
      {"esc byte then a letter is no alt key", "\x1bx", "\x1bx"},
      {"esc byte then enter", "\x1b\r", "\x1b\r"},
      {"esc byte then [ cut short", "\x1b[", "\x1b["},
      {"alt-x", "\x1b[120;3u", scan(45)},
      {"alt-x modifyOtherKeys", "\x1b[27;3;120~", scan(45)},
      {"alt-1", "\x1b[49;3u", scan(120)},
      {"alt with punctuation dropped", "\x1b[44;3u", ""},
      {"ctrl-c and ctrl-z", "\x1b[99;5u\x1b[122;5u", "\x03\x1a"},
      {"ctrl-c modifyOtherKeys", "\x1b[27;5;99~", "\x03"},
      {"ctrl-[ is esc", "\x1b[91;5u", "\x1b"},
      {"ctrl with a digit dropped", "\x1b[49;5u", ""},
      {"shift-a", "\x1b[97;2u", "A"},
      {"sub-parameters passed over", "\x1b[97:65;2:1u", "A"},
      {"a letter beyond ascii", "\x1b[233u", "\x82"},
      {"shift-tab and ctrl-enter", "\x1b[9;2u\x1b[13;5u", scan(15) + "\n"},
      {"shift-backspace", "\x1b[127;2u", "\b"},
      {"keypad 5, enter, up", "\x1b[57404u\x1b[57414u\x1b[57419u", "5\r" + scan(72)},
      {"keys with no pc code dropped", "\x1b[57376u\x1b[57441;2u\x1b[120;17u", ""},
      {"legacy forms as before", "\x1b[A\x1bOP\x1b[13~\x1b[1;5D",
       scan(72) + scan(59) + scan(61) + scan(115)},
      {"plain text as before", "aZ\r\x7f", "aZ\r\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes, true), c.keys) << c.name;
}

// A flush drops the key in progress but still remembers where its sequence stood. After Esc and a
// flush, "[Ab" gives just "b", as "[A" is the tail of the dropped cursor key, while "p" counts as
// a fresh key and not as Alt-P.
TEST(KeyDecoder, FlushThrowsAwayTheUnfinishedKey) {
  struct FlushCase {
    const char* name;
    std::string before;  // fed before the flush
    std::string after;   // fed after it
    std::string keys;
  };
  const std::vector<FlushCase> cases = {
      {"lone esc waiting out its delay", "\x1b", "", ""},
      {"lone esc, then a letter typed after the flush", "\x1b", "p", "p"},
      {"lone esc, then a cursor key after the flush", "\x1b", "[Ab", "b"},
      {"sequence cut in two", "\x1b[", "Ab", "b"},
      {"utf-8 character cut in two", "\xc3",
       "\xa9"
       "b",
       "b"},
      {"nothing pending: the next key counts", "", "b", "b"},
  };
  for (const FlushCase& c : cases) {
    KeyDecoder decoder;
    std::string keys;
    for (char byte : c.before) keyDecoderFeed(decoder, static_cast<std::uint8_t>(byte), 0, keys);
    // Only what comes out from the flush onwards is compared.
    keys.clear();
    keyDecoderFlush(decoder);
    // One millisecond later is still within the Esc delay, so the flush has to separate the old
    // key from the new one, not the passing of time.
    for (char byte : c.after) keyDecoderFeed(decoder, static_cast<std::uint8_t>(byte), 1, keys);
    keyDecoderExpire(decoder, 1000, keys);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// The deadline is an absolute time, the arrival of the Esc plus the delay. One millisecond before
// it nothing may come out; at the deadline itself the Esc is due.
TEST(KeyDecoder, LoneEscComesAfterTheDelay) {
  KeyDecoder decoder;
  std::string keys;
  keyDecoderFeed(decoder, 0x1b, 100, keys);
  EXPECT_EQ(keys, "");
  EXPECT_EQ(keyDecoderDeadline(decoder), 100 + keyDecoderEscDelayMs);
  keyDecoderExpire(decoder, 100 + keyDecoderEscDelayMs - 1, keys);
  EXPECT_EQ(keys, "");
  keyDecoderExpire(decoder, 100 + keyDecoderEscDelayMs, keys);
  EXPECT_EQ(keys, "\x1b");
  EXPECT_EQ(keyDecoderDeadline(decoder), -1);
}

TEST(KeyDecoder, TheTimeBetweenBytesTellsAnEscFromASequence) {
  struct Byte {
    char value;
    std::int64_t at;  // milliseconds
  };
  struct TimedCase {
    const char* name;
    std::vector<Byte> bytes;
    std::string keys;
  };
  // The two rows bracket the delay: a gap of 30 ms ends the Esc, a gap of 20 ms does not. The
  // second sequence takes 40 ms in all and still decodes, so the wait is counted from the latest
  // byte and not from the Esc.
  const std::vector<TimedCase> cases = {
      {"a letter after the delay is no alt key", {{'\x1b', 0}, {'x', 30}}, "\x1bx"},
      {"a sequence split across reads within the delay",
       {{'\x1b', 0}, {'[', 20}, {'A', 40}},
       scan(72)},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    std::string keys;
    for (const Byte& byte : c.bytes) {
      // No expire call follows, so the feed itself must notice from the byte's time that the
      // pending Esc is overdue, and deliver it before the new letter.
      keyDecoderFeed(decoder, static_cast<std::uint8_t>(byte.value), byte.at, keys);
    }
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyDecoder, CutOffSequenceIsDroppedAndTheNextKeyIsWhole) {
  KeyDecoder decoder;
  std::string keys;
  // The string_view leaves out the literal's closing zero, which a loop over the array itself
  // would feed as one more byte.
  for (char byte : std::string_view("\x1b[1;")) {
    keyDecoderFeed(decoder, static_cast<std::uint8_t>(byte), 0, keys);
  }
  keyDecoderExpire(decoder, keyDecoderEscDelayMs, keys);
  EXPECT_EQ(keys, "");
  // Were the sequence still pending, this A would be taken as its final byte and the typed letter
  // lost.
  keyDecoderFeed(decoder, 'A', 100, keys);
  EXPECT_EQ(keys, "A");
}

// Unlike a flush, a reset leaves no memory of the Esc: the deadline is gone at once, and the
// letter 1 ms later is plain "a" and not Alt-A.
TEST(KeyDecoder, ResetForgetsWhatIsPending) {
  KeyDecoder decoder;
  std::string keys;
  keyDecoderFeed(decoder, 0x1b, 0, keys);
  keyDecoderReset(decoder);
  EXPECT_EQ(keyDecoderDeadline(decoder), -1);
  keyDecoderFeed(decoder, 'a', 1, keys);
  EXPECT_EQ(keys, "a");
}

}  // namespace
