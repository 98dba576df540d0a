// The terminal platform's idle wait, in this process with standard input
// replaced by a pipe: a wait that reads only the clock sleeps even while a
// key is ready, and that key is still there afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "console/clock.h"
#include "console/keyboard.h"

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

}  // namespace
