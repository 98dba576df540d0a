// A break signal caught from outside (SIGTERM, SIGINT, SIGHUP) is acted on
// by every loop: file reads and writes look at it too, not only the
// keyboard and the clock.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "scenario/harness.h"

namespace {

TEST(CaughtSignal, FileReadsAndWritesEndTheProgramOnABreak) {
  const std::vector<std::function<void(int)>> operations = {
      [](int handle) {
        char byte;
        std::size_t got;
        fileRead(handle, &byte, 1, got);
      },
      [](int handle) { fileWrite(handle, "x", 1); },
  };
  for (const auto& operation : operations) {
    ScratchDirectory directory;
    simReset();
    writeWholeFile("velox.mem", "abc");
    int handle = -1;
    ASSERT_EQ(fileOpen("velox.mem", handle), 0);
    simCatchBreak();
    EXPECT_EQ(simExitCodeOf([&] { operation(handle); }), processBreakCode);
    fileClose(handle);
    EXPECT_EQ(readWholeFile("velox.mem"), "abc");
  }
}

}  // namespace
