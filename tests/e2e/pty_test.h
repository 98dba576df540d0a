// The fixture of the end-to-end tests that run one game at a time: the run,
// its start and its end, and the check that the terminal is given back as
// it was found.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/pty_harness.h"

constexpr const char* alternateScreenOn = "\x1b[?1049h";
constexpr const char* alternateScreenOff = "\x1b[?1049l";

class PtyTest : public ::testing::Test {
 protected:
  void TearDown() override { ptyFinish(run); }

  void start(const PtyOptions& options = {}) { ASSERT_TRUE(ptyStart(run, options)); }

  bool waitForRow(int row, std::string_view text, int timeoutMs = ptyDeadlineMs) {
    return ptyWaitFor(
        run, [&] { return ptyRowHas(run, row, text); }, timeoutMs);
  }

  void expectEndWith(int code, int timeoutMs = ptyDeadlineMs) {
    ASSERT_TRUE(ptyWaitExit(run, timeoutMs)) << ptyScreenText(run);
    EXPECT_EQ(run.exitCode, code);
  }

  // The terminal's modes as at the start, the main screen back (and left
  // by the game itself) and the cursor shown.
  void expectTerminalAsFound() {
    EXPECT_EQ(ptyModes(run), run.modesAtStart);
    EXPECT_FALSE(run.altScreen);
    EXPECT_TRUE(run.cursorVisible);
    EXPECT_NE(run.output.find(alternateScreenOff), std::string::npos);
  }

  PtyRun run;
};
