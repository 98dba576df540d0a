// An uncaught exception or a signal that ends the process while the game owns
// the terminal: the terminal is given back as found, and the process ends as
// std::terminate or that signal ends it; a whole file being written goes
// too. Run in children of this process on a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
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

// What a child that ends while the game owns the terminal left: what it
// wrote, how it ended, and the terminal's modes before and after.
struct Ending {
  std::string output;
  int status = 0;
  std::string found;
  std::string left;
};

// Runs `end` in a child on a pseudo-terminal, once the game has started and
// set up the screen.
Ending endOnTerminal(const std::function<void()>& end) {
  Ending ending;
  int gate[2];
  if (pipe(gate) != 0) return ending;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return ending;
  if (child == 0) {
    close(gate[1]);
    char go;
    if (read(gate[0], &go, 1) != 1) _exit(124);
    setenv("TERM", "xterm-256color", 1);
    processStart();
    videoSetMode(videoTextMode);
    end();
    _exit(0);
  }
  close(gate[0]);
  ending.found = modesOf(master);
  if (write(gate[1], "g", 1) != 1) ADD_FAILURE() << "the child was not started";
  close(gate[1]);
  ending.output = readUntilClosed(master);
  waitpid(child, &ending.status, 0);
  ending.left = modesOf(master);
  close(master);
  return ending;
}

void expectGivenBack(const Ending& ending, const std::string& what) {
  EXPECT_EQ(ending.left, ending.found) << what;
  const auto entered = ending.output.find("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos) << what << ": the screen was taken";
  EXPECT_NE(ending.output.find("\x1b[?1049l", entered), std::string::npos)
      << what << ": and given back";
  EXPECT_NE(ending.output.find("\x1b[?25h", entered), std::string::npos)
      << what << ": the cursor shown";
}

TEST(TerminalGiveBack, AnUncaughtExceptionGivesTheTerminalBack) {
  const Ending ending = endOnTerminal(
      [] { std::thread([] { throw std::runtime_error("nobody catches this"); }).join(); });
  ASSERT_TRUE(WIFSIGNALED(ending.status));
  EXPECT_EQ(WTERMSIG(ending.status), SIGABRT);
  expectGivenBack(ending, "an uncaught exception");
}

TEST(TerminalGiveBack, EverySignalThatEndsTheProcessGivesTheTerminalBack) {
  // Those of one system alone and the real-time ones among them; each ends
  // the process as it would have.
  std::vector<int> ending = {SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX};
#if defined(SIGPOLL) && SIGIO == SIGPOLL  // the BSDs ignore their SIGIO
  ending.push_back(SIGIO);
#endif
#ifdef SIGSTKFLT
  ending.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  ending.push_back(SIGPWR);
#endif
  for (int number : ending) {
    const Ending ended = endOnTerminal([number] { raise(number); });
    const std::string what = strsignal(number);
    ASSERT_TRUE(WIFSIGNALED(ended.status)) << what;
    EXPECT_EQ(WTERMSIG(ended.status), number) << what;
    expectGivenBack(ended, what);
  }
  // A signal whose default is to go on still goes on.
  for (int number : {SIGCHLD, SIGURG, SIGWINCH, SIGCONT}) {
    const Ending went = endOnTerminal([number] { raise(number); });
    EXPECT_TRUE(WIFEXITED(went.status) && WEXITSTATUS(went.status) == 0) << strsignal(number);
  }
}

// A signal during a whole-file write ends the process at once: the new file
// beside the old one goes with it. The write goes past the file size limit,
// whose signal sends the ending one from its handler, half-way through.
TEST(TerminalGiveBack, ASignalDuringAWholeFileWriteLeavesNoTemporaryFile) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "velox-give-back-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::ofstream(fs::path(folder) / "velox.tmp") << "the last export";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(124);
    processStart();
    struct sigaction atTheLimit {};
    atTheLimit.sa_handler = [](int) { kill(getpid(), SIGUSR1); };
    sigaction(SIGXFSZ, &atTheLimit, nullptr);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    fileWriteWhole("velox.tmp", std::string(1 << 16, 'x'));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGUSR1);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"velox.tmp"});
  std::string kept;
  std::getline(std::ifstream(fs::path(folder) / "velox.tmp"), kept);
  EXPECT_EQ(kept, "the last export");
  fs::remove_all(folder);
}

}  // namespace
