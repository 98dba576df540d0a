// An uncaught exception while the game owns the terminal: the terminal is
// given back as found, and the process ends as std::terminate ends it
// (SIGABRT). Run in a child of this process on a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/video.h"

namespace {

// Joins the four flag words into one string, so the modes before and after can be compared at
// once; control characters and line speeds are not part of it.
std::string modesOf(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  return std::to_string(modes.c_iflag) + ":" + std::to_string(modes.c_oflag) + ":" +
         std::to_string(modes.c_cflag) + ":" + std::to_string(modes.c_lflag);
}

// Collects output until the terminal closes or stays silent for 5 seconds, and returns what has
// come by then.
std::string readUntilClosed(int master) {
  std::string output;
  char bytes[4096];
  for (;;) {
    pollfd input{master, POLLIN, 0};
    if (poll(&input, 1, 5000) <= 0) break;
    ssize_t got = read(master, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the child has closed the terminal
    output.append(bytes, static_cast<std::size_t>(got));
  }
  return output;
}

TEST(TerminalGiveBack, AnUncaughtExceptionGivesTheTerminalBack) {
  // The pipe holds the child back until the parent has read the untouched modes; otherwise they
  // might be read after the game changed them.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(gate[1]);
    char go;
    if (read(gate[0], &go, 1) != 1) _exit(124);
    setenv("TERM", "xterm-256color", 1);
    processStart();
    videoSetMode(videoTextMode);
    // An exception that leaves a thread's function goes straight to std::terminate, out of reach
    // of any catch around the test body.
    std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
    _exit(0);
  }
  close(gate[0]);
  const std::string found = modesOf(master);
  ASSERT_EQ(write(gate[1], "g", 1), 1);
  close(gate[1]);

  // Drained before waitpid, since a child blocked on a full terminal would never end.
  const std::string output = readUntilClosed(master);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string left = modesOf(master);
  close(master);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  // The later searches start here, so only sequences sent after the switch to the alternate screen
  // count.
  const auto entered = output.find("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos) << "the screen was taken";
  EXPECT_NE(output.find("\x1b[?1049l", entered), std::string::npos) << "and given back";
  EXPECT_NE(output.find("\x1b[?25h", entered), std::string::npos) << "the cursor shown";
  EXPECT_EQ(left, found);
}

}  // namespace
