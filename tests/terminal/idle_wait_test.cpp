// The terminal platform's clock and idle wait, in this process with standard
// input replaced by a pipe: the time of day changes at tick boundaries, a
// wait for the next second sleeps and ends at that change, and a wait that
// reads only the clock sleeps even while a key is ready, and that key is
// still there afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "console/clock.h"
#include "console/keyboard.h"
#include "platform/clock_service.h"
#include "platform/idle.h"

namespace {

// Standard input from a pipe for the length of a test.
struct PipedInput {
  int saved = dup(STDIN_FILENO);
  int ends[2] = {-1, -1};
  PipedInput() {
    if (pipe(ends) == 0) dup2(ends[0], STDIN_FILENO);
  }
  ~PipedInput() {
    dup2(saved, STDIN_FILENO);
    for (int fd : {saved, ends[0], ends[1]}) close(fd);
  }
  void type(const char* bytes) {
    ASSERT_EQ(write(ends[1], bytes, strlen(bytes)), static_cast<ssize_t>(strlen(bytes)));
  }
};

long voluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST(TerminalIdleWait, AClockWaitSleepsWhileAKeyIsReady) {
  PipedInput input;
  input.type("ab");  // a miss and the next key in one read
  ASSERT_EQ(pollKey(), 'a');

  const long before = voluntarySwitches();
  delayTicks(2);
  // A busy wait never gives up the processor of its own accord; a sleep does.
  EXPECT_GE(voluntarySwitches() - before, 1);
  EXPECT_EQ(pollKey(), 'b');
}

std::int32_t secondOf(const ClockReading& r) {
  return (r.hour * 60 + r.minute) * 60 + r.second;
}

// Readings a few microseconds apart: wherever the second changes, the tick
// changes with it.
TEST(TerminalClock, TheSecondChangesOnlyWithTheTick) {
  ClockReading last = clockRead(idleDate);
  int changes = 0;
  while (changes < 2) {
    const ClockReading now = clockRead(idleDate);
    if (secondOf(now) != secondOf(last)) {
      EXPECT_NE(now.ticks, last.ticks) << "at second " << secondOf(now);
      ++changes;
    }
    last = now;
  }
}

TEST(TerminalClock, WaitNextSecondSleepsToTheNextSecondAndNoFurther) {
  for (int i = 0; i < 2; ++i) {
    const std::int32_t before = secondsOfDay();
    const long switches = voluntarySwitches();
    const auto start = std::chrono::steady_clock::now();
    waitNextSecond();
    EXPECT_EQ(secondsOfDay(), (before + 1) % 86400);
    EXPECT_GE(voluntarySwitches() - switches, 1);
    // A second at most, and a little for a busy machine: not two.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
  }
}

}  // namespace
