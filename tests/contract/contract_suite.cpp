// The contract of the platform headers, checked against one implementation
// through its driver (contract_driver.h): every implementation's build of
// this suite runs these same cases.
//
// A wait's wake-ups are counted as the reads it made: a wait that sleeps
// reads a few times, one that spins reads thousands of times, on any
// machine. Where a wait ends is read on the implementation's own clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "contract/contract_driver.h"
#include "contract/probes.h"
#include "platform/process.h"

namespace {

// Reads for a wait of one tick or one second that sleeps (a few), with room
// for a wake-up or two that comes early; a spinning one makes thousands.
constexpr long readsOfASleepingWait = 20;

class Contract : public ::testing::Test {
 protected:
  std::unique_ptr<ContractDriver> driver = makeContractDriver();

  ProbeResult run(std::string_view probe,
                  const std::function<void(std::string_view)>& atStage = {}) {
    return driver->run(probe, [&](std::string_view stage) {
      SCOPED_TRACE(std::string(probe) + " at " + std::string(stage));
      if (atStage) atStage(stage);
    });
  }
};

void expectFewReads(const std::vector<long>& reads, long limit) {
  for (long count : reads) EXPECT_LE(count, limit) << "the wait spun";
}

TEST_F(Contract, AWaitForTheClockAloneSleepsToTheNextBoundaryAndNoFurther) {
  struct Case {
    const char* probe;
    int waits;
  };
  for (const Case& test :
       {Case{"clock-ticks", probeTickWaits}, Case{"clock-seconds", probeSecondWaits}}) {
    SCOPED_TRACE(test.probe);
    const ProbeResult result = run(test.probe);
    ASSERT_EQ(result.exitCode, 0);
    const std::vector<long> steps = result.values("step");
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(test.waits));
    // A late wake-up on a busy machine may see a boundary more; a wait that
    // sleeps to the wrong boundary never sees the next one.
    const auto next = std::count(steps.begin(), steps.end(), 1);
    EXPECT_GE(next * 2, test.waits) << "steps " << ::testing::PrintToString(steps);
    expectFewReads(result.values("reads"), readsOfASleepingWait);
  }
}

TEST_F(Contract, KeysWaitingDuringAWaitForTheClockAloneDoNotWakeIt) {
  const ProbeResult result = run("key-during-clock-wait", [&](std::string_view stage) {
    driver->type(stage == "type-ahead" ? "ab" : "c");
  });
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.value("first"), 'a');
  // A key taken in with another, and one still waiting outside the program.
  const std::vector<long> reads = result.values("reads");
  ASSERT_EQ(reads.size(), 2u);
  expectFewReads(reads, readsOfASleepingWait * probeQuietTicks);
  EXPECT_EQ(result.value("second"), 'b') << "the key waiting was lost";
  EXPECT_EQ(result.value("third"), 'c');
}

TEST_F(Contract, AFlushDropsWhatWasTyped) {
  const ProbeResult result = run("flush", [&](std::string_view stage) {
    if (stage == "queued") driver->type("gq");
    if (stage == "typed") driver->type("xyz");
    if (stage == "flushed") driver->type("k");
  });
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.value("first"), 'g');
  EXPECT_EQ(result.value("next"), 'k') << "a key typed before the flush came after it";
}

TEST_F(Contract, ABreakInsideAHeldStepIsActedOnAtTheRelease) {
  // The stage the break comes at: inside the step, or just before it with
  // nothing read since, so that it is still waiting when the step begins.
  for (const std::string_view breakAt : {"held", "before"}) {
    SCOPED_TRACE(breakAt);
    const ProbeResult result = run("held-break", [&](std::string_view stage) {
      if (stage == breakAt) driver->sendBreak();
      if (stage == "held") driver->type("r");
    });
    EXPECT_EQ(result.exitCode, processBreakCode);
    EXPECT_EQ(result.value("key"), 'r');
    EXPECT_EQ(result.value("stepDone"), 1) << "the break was acted on inside the step";
    EXPECT_EQ(result.value("afterRelease"), -1) << "the release did not act on the break";
    // The break waiting for the release does not wake the step's waits.
    expectFewReads(result.values("keyReads"), readsOfASleepingWait);
    expectFewReads(result.values("clockReads"), readsOfASleepingWait * probeQuietTicks);
  }
}

TEST_F(Contract, TheCellsAreShownAtTheNextKeyboardOrClockRead) {
  bool atKeyboard = false, atClock = false;
  const ProbeResult result = run("cells-shown", [&](std::string_view stage) {
    if (stage == "keyboard") atKeyboard = driver->rowShows(5, "SHOWN AT A KEYBOARD READ");
    if (stage == "clock") atClock = driver->rowShows(6, "SHOWN AT A CLOCK READ");
  });
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_TRUE(atKeyboard) << "not shown by the keyboard read";
  EXPECT_TRUE(atClock) << "not shown by the clock read";
}

TEST_F(Contract, TextModeAndTheFoundModeAndBackGiveTheScreenBack) {
  std::vector<std::string> failures;
  const auto expect = [&](bool holds, std::string_view what) {
    if (!holds) failures.emplace_back(what);
  };
  const ProbeResult result = run("modes", [&](std::string_view stage) {
    if (stage == "untouched") expect(driver->screenGivenBack(""), "touched by the found mode");
    if (stage == "taken-1") expect(driver->rowShows(2, "TAKEN ONCE"), "first screen not shown");
    if (stage == "taken-2") {
      expect(driver->rowShows(1, "TAKEN AGAIN"), "second screen not shown");
      expect(driver->row(2).find("TAKEN ONCE") == std::string::npos,
             "the cells of the first screen came back");
    }
    if (stage == "given-back-1") expect(driver->screenGivenBack("GIVEN BACK 1"), "not given back");
    if (stage == "given-back-2") {
      expect(driver->screenGivenBack("GIVEN BACK 2"), "not given back the second time");
    }
  });
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(result.value("foundIsText"), 0);
  EXPECT_EQ(result.values("setWhenTaken"), (std::vector<long>{1, 1}));
  EXPECT_EQ(result.values("setWhenGivenBack"), (std::vector<long>{0, 0}));
}

}  // namespace
