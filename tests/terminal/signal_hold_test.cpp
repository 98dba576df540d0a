// A signal that comes inside a locked step of a shared file (a stop sent
// from outside, with or without the screen set, or a break) is acted on only
// once the step is done and its lock let go: a stopped session holds no lock
// that would make the others wait, and a broken one leaves no step half
// done. And the audio thread takes no signal, so none slips past the hold.
// Each session runs in a child of this process, in a process group of its
// own as a shell would start it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/speaker_service.h"
#include "platform/video.h"

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    path = (std::filesystem::temp_directory_path() / "velox-hold-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) path.clear();
  }
  ~Scratch() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
};

std::string contentsOf(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// True when some process holds a lock on the first record of the file.
bool recordLocked(const std::string& file) {
  int fd = open(file.c_str(), O_RDWR);
  flock range{};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 42;
  const bool locked = fcntl(fd, F_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  close(fd);
  return locked;
}

// The session: the step locks the first record, the signal comes, the step
// writes and lets go. Exits 0 when it gets past the step.
[[noreturn]] void runStep(const std::string& file, int signal, bool screen, int terminal) {
  setpgid(0, 0);
  if (screen) {
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    setenv("TERM", "xterm-256color", 1);
  }
  processStart();
  if (screen) videoSetMode(videoTextMode);
  int handle = -1;
  if (fileOpen(file.c_str(), handle) != 0) _exit(120);
  if (fileLock(handle, FileLock::exclusive, FileOffset{0}, ByteCount{42}) != 0) _exit(121);
  kill(getpid(), signal);
  if (fileWrite(handle, "after", 5) != 0) _exit(122);
  fileUnlock(handle, FileOffset{0}, ByteCount{42});
  _exit(0);
}

// Reads what the session shows, so its writes never wait.
void drain(int master) {
  char bytes[4096];
  pollfd output{master, POLLIN, 0};
  while (master >= 0 && poll(&output, 1, 0) > 0 && read(master, bytes, sizeof bytes) > 0) {
  }
}

// Waits for the session to stop or end; false after 10 s.
bool waitFor(pid_t child, int master, int& status) {
  for (int i = 0; i < 10000; ++i) {
    drain(master);
    pid_t done = waitpid(child, &status, WUNTRACED | WNOHANG);
    if (done == child) return true;
    usleep(1000);
  }
  return false;
}

TEST(SignalHold, ASignalInsideALockedStepIsActedOnOnceTheLockIsLetGo) {
  struct Case {
    const char* name;
    int signal;
    bool screen;
    bool stops;  // else ends with processBreakCode
  };
  const std::vector<Case> cases = {
      {"a stop from outside, no screen set", SIGTSTP, false, true},
      {"a stop from outside, the screen set", SIGTSTP, true, true},
      {"a break from outside", SIGTERM, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string file = scratch.path + "/velox.mem";
    std::ofstream(file) << "";
    int master = -1, terminal = -1;
    if (test.screen) {
      winsize size{};
      size.ws_row = 25;
      size.ws_col = 80;
      ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) runStep(file, test.signal, test.screen, terminal);
    if (terminal >= 0) close(terminal);

    int status = 0;
    ASSERT_TRUE(waitFor(child, master, status));
    if (test.stops) {
      ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
      EXPECT_FALSE(recordLocked(file)) << "stopped with the lock held";
      EXPECT_EQ(contentsOf(file), "after") << "stopped inside the step";
      kill(child, SIGCONT);
      ASSERT_TRUE(waitFor(child, master, status));
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), processBreakCode);
      EXPECT_EQ(contentsOf(file), "after") << "ended inside the step";
    }
    if (master >= 0) close(master);
  }
}

// Threads of this process other than the calling one, and whether each
// blocks the signal (the SigBlk line of its status).
std::vector<bool> otherThreadsBlock(int signal) {
  std::vector<bool> blocks;
  const std::string self = std::to_string(gettid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (!line.starts_with("SigBlk:")) continue;
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      blocks.push_back((mask >> (signal - 1)) & 1);
    }
  }
  return blocks;
}

TEST(SignalHold, TheAudioThreadBlocksEverySignal) {
  if (!VELOX_HAVE_ALSA) GTEST_SKIP() << "silent build: no audio thread";
  Scratch scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string config = scratch.path + "/asound.conf";
  std::ofstream(config) << "pcm.!default { type null }\n";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  speakerOpen();
  std::vector<bool> blocks;
  // The audio thread starts beside this one: on a loaded machine, late.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (blocks.empty() && std::chrono::steady_clock::now() < deadline) {
    blocks = otherThreadsBlock(SIGTSTP);
    if (blocks.empty()) usleep(1000);
  }
  ASSERT_FALSE(blocks.empty()) << "no audio thread running";
  for (int signal : {SIGTSTP, SIGTERM, SIGINT, SIGQUIT, SIGWINCH, SIGCONT, SIGUSR1}) {
    for (bool blocked : otherThreadsBlock(signal)) EXPECT_TRUE(blocked) << strsignal(signal);
  }
  speakerClose();
  unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
