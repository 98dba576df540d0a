// The command line: names, the silence option, the usage text.
#include "shell/commandline.h"

#include <gtest/gtest.h>

#include "core/session.h"
#include "scenario/harness.h"

namespace {
struct Outcome {
  bool accepted;
  bool soundOn;
  int nameArgCount;
  std::string enteredName;
};

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

Outcome read(const std::vector<std::string>& arguments) {
  resetSession();
  session.soundOn = true;
  const bool accepted = readCommandLine(arguments);
  return {accepted, session.soundOn, session.nameArgCount, session.enteredName};
}

TEST(CommandLine, NamesAndSilence) {
  struct Case {
    std::vector<std::string> arguments;
    bool soundOn;
    int nameArgCount;
    std::string enteredName;
  };
  const Case cases[] = {
      {{}, true, 0, ""},
      {{"-s"}, false, 0, ""},
      {{"/S"}, false, 0, ""},
      {{"-silence", "bob"}, false, 1, "bob"},
      {{"ann", "bob"}, true, 2, "bob"},
      {{"bob", "/s"}, false, 1, "bob"},
      {{"abcdefghijklmnopqrst"}, true, 1, "abcdefghijklmnop"},
      // One argument holding blanks (a quoted one) is split as the old
      // command tail was.
      {{"ann bob"}, true, 2, "bob"},
      {{"  bob  "}, true, 1, "bob"},
      {{"-s bob"}, false, 1, "bob"},
      {{"bob", "ann  -s"}, false, 2, "ann"},
      {{"", " "}, true, 0, ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = read(c.arguments);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.soundOn, c.soundOn);
    EXPECT_EQ(outcome.nameArgCount, c.nameArgCount);
    EXPECT_EQ(outcome.enteredName, c.enteredName);
  }
}

TEST(CommandLine, EveryOtherOptionAsksForTheUsage) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-?"},
                                                    {"/x"},
                                                    {"-"},
                                                    {"/"},
                                                    {"bob", "-q"},
                                                    {"-q", "-s"},
                                                    {"bob -q"}}) {
    EXPECT_FALSE(read(arguments).accepted) << arguments.front();
  }
  // Reading stops at the bad option.
  EXPECT_TRUE(read({"-q", "-s"}).soundOn);
}

// A name argument is read as the same bytes typed at the name prompt: UTF-8
// decoded to code page 437, control keys and escape sequences dropped.
TEST(CommandLine, NamesAreDecodedAsTheKeyboardDecodesThem) {
  struct Case {
    std::string argument;
    std::string enteredName;
  };
  const Case cases[] = {
      {"jos\xC3\xA9", "jos\x82"},
      {"stra\xC3\x9F", "stra\xE1"},
      {"\xE2\x96\x88\xE2\x96\x88", "\xDB\xDB"},
      {"\xE2\x82\xAC", "?"},       // no code page 437 byte: the keyboard's stand-in
      {"x\xFF.", "x?."},           // not UTF-8
      {"a\x01\x07\tb\x7F", "ab"},  // control bytes are dropped
      {"a\xE2\x8C\x82", "a"},      // "⌂" is 7Fh, which the prompt drops as well
      {"bo\x1B[2Jb", "bob"},       // an escape sequence is dropped whole
      {"bob\x1B", "bob"},
      {"x\x1B[A", "x"},  // a cursor key is no part of a name
      // The cut to 16 counts characters, not UTF-8 bytes.
      {repeated("\xC3\xA9", 9), std::string(9, '\x82')},
  };
  for (const Case& c : cases) {
    const Outcome outcome = read({c.argument});
    EXPECT_EQ(outcome.nameArgCount, 1) << c.argument;
    EXPECT_EQ(outcome.enteredName, c.enteredName) << c.argument;
  }
}

TEST(CommandLine, UsageTextAndExitOneWithoutTouchingTheScreen) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-?"}, {"bob", "-q"}}) {
    simReset();
    EXPECT_EQ(simRunVelox(arguments), 1);
    EXPECT_EQ(simOutput(),
              "VELOX ver1.07h for HP95/100/200LX\r\n"
              "                      by the VELOX team\r\n"
              "Usage: velox [yourname] [options]\r\n"
              "options: -s for silence\r\n"
              "         -? for this help\r\n");
    EXPECT_NE(simVideoMode(), 7);
  }
}
}  // namespace
