// The command line: names, the silence option, the usage text.
#include "shell/commandline.h"

#include <gtest/gtest.h>

#include "scenario/harness.h"
#include "shell/session.h"

namespace {
struct Outcome {
  bool accepted;
  bool soundOn;
  int nameArgCount;
  std::string enteredName;
};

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
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-?"}, {"/x"}, {"-"}, {"/"}, {"bob", "-q"}, {"-q", "-s"}}) {
    EXPECT_FALSE(read(arguments).accepted) << arguments.front();
  }
  // Reading stops at the bad option.
  EXPECT_TRUE(read({"-q", "-s"}).soundOn);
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
