// The reader of the terminal's answers to the keyboard queries: whatever
// way the answers come (whole, in pieces, late, garbled, among typed keys,
// or not at all), no byte of an answer is handed on as a key, every typed
// byte is, in its order, and the mode is read from the answers that came
// before the device attributes.
#include "platform/front/terminal/replyreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes that came in one read, at a time in milliseconds after the queries.
struct Read {
  std::int64_t atMs;
  std::string bytes;
};

struct Case {
  const char* name;
  std::vector<Read> reads;
  std::string typed;  // handed on, in order
  bool enhanced = false;
  std::string otherKeysLevel = "";
  bool attributes = true;
};

// The queries go out at 0; each read is fed as the terminal keyboard feeds
// it; then all the time in the world passes.
ReplyReader readAll(const Case& test, std::string& typed) {
  ReplyReader reader;
  replyReaderExpect(reader, 0);
  for (const Read& read : test.reads) {
    replyReaderExpire(reader, read.atMs, typed);
    for (char byte : read.bytes) {
      replyReaderFeed(reader, static_cast<std::uint8_t>(byte), read.atMs, typed);
    }
    replyReaderExpire(reader, read.atMs, typed);
  }
  replyReaderExpire(reader, 1'000'000, typed);
  EXPECT_EQ(replyReaderDeadline(reader), -1) << "nothing is left held";
  return reader;
}

TEST(ReplyReader, TakesOutEveryAnswerAndHandsOnEveryKey) {
  const std::vector<Case> cases = {
      {"whole, enhancement protocol", {{20, "\x1b[?0u\x1b[>4;0m\x1b[?62;22c"}}, "", true, "0"},
      {"whole, modifyOtherKeys", {{20, "\x1b[>4;1m\x1b[?64;1c"}}, "", false, "1"},
      {"whole, neither", {{20, "\x1b[?1;2c"}}, ""},
      {"no answer at all", {}, "", false, "", false},
      {"no answer, keys typed", {{100, "bob\r"}}, "bob\r", false, "", false},
      {"split inside an answer", {{20, "\x1b[?0u\x1b[?6"}, {250, "2;22c"}}, "", true},
      {"split after its Esc", {{20, "\x1b[?0u\x1b"}, {60, "[?62c"}}, "", true},
      {"split after Esc [", {{20, "\x1b["}, {60, "?0u\x1b[?62c"}}, "", true},
      {"a byte at a time",
       {{10, "\x1b"}, {40, "["}, {80, "?"}, {120, "1"}, {160, "u"}, {200, "\x1b[?1c"}},
       "",
       true},
      {"late, past the wait", {{500, "\x1b[?0u\x1b[?62;22c"}}, "", true},
      {"cut by the wait, the rest late", {{20, "\x1b[?0u\x1b[?62"}, {600, ";22c"}}, "", true},
      {"cut after its Esc, the rest late", {{290, "\x1b"}, {700, "[?62;22c"}}, ""},
      {"late, after the answers were given up", {{3000, "\x1b[?0u\x1b[?62c"}}, "", true},
      {"keys between the answers", {{20, "ab\x1b[?0uc\x1b[?62cd"}}, "abcd", true},
      {"a cursor key between the answers", {{20, "\x1b[?0u\x1b[A\x1b[?62c"}}, "\x1b[A", true},
      {"keys in the pieces of an answer", {{20, "x\x1b[?6"}, {80, "2c"}, {90, "y"}}, "xy"},
      {"an Esc key before the answers", {{5, "\x1b"}, {30, "\x1b[?0u\x1b[?62c"}}, "\x1b", true},
      {"an Esc key after the answers", {{20, "\x1b[?62c"}, {400, "\x1b"}}, "\x1b"},
      {"an Esc key typed, no answer", {{50, "\x1b"}}, "\x1b", false, "", false},
      {"garbled: broken off by the next answer", {{20, "\x1b[?1;\x1b[?62c"}}, ""},
      {"garbled: broken off by a control byte", {{20, "\x1b[?0\x03\x1b[?62c"}}, "\x03"},
      {"garbled: too long", {{20, "\x1b[?" + std::string(200, '1') + ";2c"}}, ""},
      {"garbled: a mode without its number", {{20, "\x1b[?u\x1b[>4;m\x1b[?62c"}}, ""},
      {"never finished, then keys", {{20, "\x1b[?6"}, {1500, "bob"}}, "bob", false, "", false},
      {"answers after the attributes say nothing", {{20, "\x1b[?62c\x1b[?1u\x1b[>4;2m"}}, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string typed;
    const ReplyReader reader = readAll(test, typed);
    EXPECT_EQ(typed, test.typed);
    EXPECT_EQ(reader.enhancedKeyboard, test.enhanced);
    EXPECT_EQ(reader.otherKeysLevel, test.otherKeysLevel);
    EXPECT_EQ(reader.attributesCame, test.attributes);
  }
}

// While answers are expected, an Esc at the end of a read may begin one: it
// is held until the expectation ends; once the answers are in, it goes on at
// once, so the key decoder times a lone Esc as before.
TEST(ReplyReader, HoldsAnEscOnlyWhileAnswersAreExpected) {
  ReplyReader reader;
  std::string typed;
  replyReaderExpect(reader, 0);
  replyReaderFeed(reader, 0x1B, 50, typed);
  replyReaderExpire(reader, 50, typed);
  EXPECT_EQ(replyReaderDeadline(reader), answersExpectedMs);
  EXPECT_EQ(typed, "");
  for (char byte : std::string("[?62c")) {
    replyReaderFeed(reader, static_cast<std::uint8_t>(byte), 60, typed);
  }
  EXPECT_TRUE(reader.attributesCame);

  replyReaderFeed(reader, 0x1B, 70, typed);
  replyReaderExpire(reader, 70, typed);
  EXPECT_EQ(typed, "\x1b");
  EXPECT_EQ(replyReaderDeadline(reader), -1);
}

}  // namespace
