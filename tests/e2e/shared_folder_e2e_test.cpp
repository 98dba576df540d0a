// Many players in one folder: two, three and eight real game processes in
// one shared directory, released together from a common barrier, each
// playing one short round (a few hits, then Esc) and leaving through the
// ranking. Repeated over many trials. Checked after each trial: no member
// lost or doubled, every record and recent average right, a member already
// playing elsewhere is turned away (exit code 1) instead of spoiling the
// statistics, and the ranking report, read over and over while the
// sessions end, is always one whole report.
//
// Where the sessions are velox.exe under wine and the Linux build is there
// too (VELOX_LINUX_BINARY), the same cases again with every other session
// the Linux build: wine's locks are the Linux locks of the same ranges.
//
// Also one session at a time: a file size limit that cuts a new member's
// record short, and a share whose locks stay on this machine (sshfs).
//
// VELOX_SHARED_TRIALS=n runs about n trials of each case instead of the default.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "e2e/game_driver.h"
#include "support/member_records.h"

namespace {

constexpr const char* fakeStart = "2026-12-08 10:00:00";
// The sessions' clock starts in the morning, away from midnight, and runs
// at the wall clock's speed: however slowly the sessions come (many of them
// under wine on a busy machine), a round's minute does not run out before
// its player has typed. (Ten times as fast, it did at a load of 80.)
constexpr int clockSpeed = 1;
// A trial's deadline: its sessions, up to sixteen at once (under wine on one
// wine server), may be slow to come on a busy machine.
constexpr int trialTimeoutMs = 120000;
constexpr const char* busyText = "playing elsewhere";

int trialsOr(int fallback) {
  const char* text = std::getenv("VELOX_SHARED_TRIALS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// One game process of a trial and where its player has got to.
struct Session {
  enum class Step { typing, result, ranking, leaving, done };
  PtyRun run;
  int plannedHits = 0;
  int typed = 0;
  Step step = Step::typing;
  bool turnedAway = false;
  bool typingSeen = false;
  std::string refusalRow;  // row 11 when the player was turned away
  std::chrono::steady_clock::time_point keyAt;
};

// The command of a session: the game of this test's build, or, with
// `linuxBuild`, the Linux build beside velox.exe.
std::vector<std::string> sessionCommand(const std::vector<std::string>& arguments,
                                        [[maybe_unused]] bool linuxBuild) {
#ifdef VELOX_LINUX_BINARY
  if (linuxBuild) {
    std::vector<std::string> command = {VELOX_LINUX_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
  }
#endif
  return ptyGameCommand(arguments);
}

// Forks the game in a pseudo-terminal in `directory`. The child opens the
// barrier FIFO, says it is ready and blocks reading it until the test
// closes its own end: then every child is released at the same moment.
bool startSession(Session& s, const std::string& directory, const std::string& name,
                  const std::string& barrier, int barrierHeld, int ready, rlim_t fileSizeLimit,
                  bool linuxBuild) {
  PtyOptions options;
  options.arguments = {name, "-s"};
  options.environment = fakedClock(findFaketimeLibrary(), fakeStart, clockSpeed);
  std::vector<std::string> arguments = sessionCommand(options.arguments, linuxBuild);
  std::vector<std::string> environment = ptyEnvironment(options);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  s.run.started = std::chrono::steady_clock::now();
  const pid_t child = forkpty(&s.run.master, nullptr, nullptr, &size);
  if (child < 0) return false;
  if (child == 0) {
    ptyResetSignals();
    close(barrierHeld);
    const int gate = open(barrier.c_str(), O_RDONLY);
    if (gate < 0) _exit(124);
    ptyWriteAll(ready, "r", 1);
    char byte;
    while (read(gate, &byte, 1) < 0 && errno == EINTR) {
    }
    if (chdir(directory.c_str()) != 0) _exit(123);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
    close_range(3, ~0U, 0);
    ptyExecGame(arguments, environment);
  }
  s.run.childPid = s.run.gamePid = child;
  s.run.vterm = vterm_new(25, 80);
  vterm_set_utf8(s.run.vterm, 1);
  vterm_output_set_callback(s.run.vterm, ptyVtermOutput, &s.run);
  s.run.screen = vterm_obtain_screen(s.run.vterm);
  vterm_screen_enable_altscreen(s.run.screen, 1);
  vterm_screen_reset(s.run.screen, 1);
  return true;
}

// One move of the player, when the screen asks for one: the planned hits
// one by one as the mark moves on (once `mayType`), then Esc; N at "Try again?"; a key at
// the ranking or at the line that turns the player away. A prompt that
// throws away keys typed before it gets its key again after a pause.
void advance(Session& s, bool mayType) {
  PtyRun& run = s.run;
  auto press = [&s](std::string_view key, Session::Step next) {
    ptyType(s.run, key);
    s.keyAt = std::chrono::steady_clock::now();
    s.step = next;
  };
  const bool again = ptyMillisecondsSince(s.keyAt) > 300;
  if (s.step == Session::Step::typing || s.step == Session::Step::result) {
    if (ptyRowHas(run, 11, busyText)) {
      s.turnedAway = true;
      s.refusalRow = ptyRow(run, 11);
      press(" ", Session::Step::leaving);
      return;
    }
  }
  TypingPoint point;
  switch (s.step) {
    case Session::Step::typing:
      if (!typingPointShown(run, point) || point.counters.hits != s.typed) return;
      s.typingSeen = true;
      if (!mayType) return;
      if (s.typed < s.plannedHits) {
        ++s.typed;
        press(std::string(1, point.expected), Session::Step::typing);
      } else {
        ptyKey(run, VTERM_KEY_ESCAPE);
        s.step = Session::Step::result;
      }
      return;
    case Session::Step::result:
      if (ptyRowHas(run, 13, "Try again? (Y/N)")) press("n", Session::Step::ranking);
      return;
    case Session::Step::ranking:
      if (ptyRowHas(run, 1, "VELOX RANKING")) {
        press(" ", Session::Step::leaving);
      } else if (again && ptyRowHas(run, 13, "Try again? (Y/N)")) {
        press("n", Session::Step::ranking);
      }
      return;
    case Session::Step::leaving:
      if (again) press(" ", Session::Step::leaving);
      return;
    case Session::Step::done:
      return;
  }
}

// True once the game has ended; its exit code is then in run.
bool reaped(PtyRun& run) {
  int status = 0;
  if (waitpid(run.childPid, &status, WNOHANG) != run.childPid) return false;
  run.exited = true;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

// Whether a ranking report is one whole report: the four heading lines,
// then member lines of the report's width with no name twice, every line
// ended by CR LF.
bool wholeReport(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  if (at != text.size() || lines.size() < 5) return false;
  if (!lines[0].starts_with("* VELOX ver1.07h * / RANKING: ") || !lines[1].empty() ||
      lines[2] != "    Recent  Name      Rank              Average   Best    Miss%" ||
      !lines[3].empty()) {
    return false;
  }
  std::set<std::string> names;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (lines[i].size() != 63 || !names.insert(lines[i].substr(12, 8)).second) return false;
  }
  return true;
}

// One shared folder of a trial and the sessions playing in it.
struct Folder {
  std::string directory;
  std::vector<Session> sessions;
  std::string memberFile() const { return fileBytes(directory + "/velox.mem"); }
  std::string report() const { return fileBytes(directory + "/velox.rnk"); }
  // Every session has reached its round or been turned away.
  bool settled() const {
    return std::ranges::all_of(sessions, [](const Session& s) {
      return s.typingSeen || s.turnedAway || s.step == Session::Step::done;
    });
  }
};

// Reads every folder's ranking report over and over while the sessions
// play, as somebody printing it would, and counts the reads that found a
// report there but not a whole one.
class ReportWatch {
 public:
  explicit ReportWatch(const std::vector<Folder>& folders)
      : reader_([this, &folders] {
          while (!done_) {
            for (const Folder& folder : folders) {
              if (!std::filesystem::exists(folder.directory + "/velox.rnk")) continue;
              if (!wholeReport(folder.report())) ++torn_;
            }
            // A short pause between rounds leaves the machine to the games.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          }
        }) {}
  ~ReportWatch() { stop(); }
  int stop() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    return torn_;
  }

 private:
  std::atomic<bool> done_{false};
  int torn_ = 0;
  std::thread reader_;
};

// Trials in folders of their own, side by side, all released by one
// barrier: the games spend most of their time waiting for the second to
// change, so a batch costs no more than one.
class SharedFolderTrials : public ::testing::Test {
 protected:
  void SetUp() override {
    if (findFaketimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    std::string pattern = (std::filesystem::temp_directory_path() / "velox-shared-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
  }
  void TearDown() override {
    finishAll();
    std::error_code ignored;
    if (!base.empty()) std::filesystem::remove_all(base, ignored);
  }
  void finishAll() {
    for (Folder& folder : folders) {
      for (Session& s : folder.sessions) ptyFinish(s.run);
    }
  }

  // `count` fresh folders for a batch, each prepared by `prepare`.
  void newFolders(int count, const std::function<void(const std::string&)>& prepare) {
    finishAll();
    folders.clear();
    for (int i = 0; i < count; ++i) {
      Folder folder;
      folder.directory = base + "/trial" + std::to_string(trialsRun + i);
      std::filesystem::create_directory(folder.directory);
      prepare(folder.directory);
      folders.push_back(std::move(folder));
    }
    trialsRun += count;
  }
  // Starts the sessions of every folder from the barrier and plays them all
  // to their end, driving every terminal in turn. With `settleFirst`, nobody
  // in a folder types before every session there has reached its round or
  // been turned away, so a player's round overlaps every other sign-in.
  void playTogether(const std::vector<std::string>& names, const std::vector<int>& hits,
                    bool settleFirst = false) {
    const std::string barrier = base + "/barrier";
    ASSERT_EQ(mkfifo(barrier.c_str(), 0600), 0);
    // The test holds the FIFO open for writing, so every child's open
    // returns at once and its read blocks until this end is closed.
    const int held = open(barrier.c_str(), O_RDWR | O_CLOEXEC);
    int ready[2];
    ASSERT_TRUE(held >= 0 && pipe(ready) == 0);
    std::vector<Session*> all;
    std::vector<const Folder*> folderOf;
    for (Folder& folder : folders) {
      folder.sessions = std::vector<Session>(names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        Session& s = folder.sessions[i];
        s.plannedHits = hits[i];
        ASSERT_TRUE(startSession(s, folder.directory, names[i], barrier, held, ready[1],
                                 fileSizeLimit, linuxEveryOther && i % 2 == 1));
        all.push_back(&s);
        folderOf.push_back(&folder);
      }
    }
    close(ready[1]);
    for (std::size_t i = 0; i < all.size(); ++i) {
      char byte;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
    }
    close(ready[0]);
    close(held);  // the barrier opens
    unlink(barrier.c_str());
    ReportWatch watch(folders);

    const auto start = std::chrono::steady_clock::now();
    std::size_t finished = 0;
    while (finished < all.size() && ptyMillisecondsSince(start) < trialTimeoutMs) {
      std::vector<pollfd> masters;
      for (Session* s : all) {
        if (!s->run.outputEnded) masters.push_back({s->run.master, POLLIN, 0});
      }
      if (masters.empty() || poll(masters.data(), masters.size(), 10) < 0) usleep(1000);
      for (std::size_t i = 0; i < all.size(); ++i) {
        Session* s = all[i];
        if (s->step == Session::Step::done) continue;
        if (!s->run.outputEnded) {
          ptyPump(s->run, 0);
          advance(*s, !settleFirst || folderOf[i]->settled());
        }
        if (s->run.outputEnded && reaped(s->run)) {
          s->step = Session::Step::done;
          ++finished;
        }
      }
    }
    tornReports += watch.stop();
    for (Session* s : all) ASSERT_EQ(s->step, Session::Step::done) << ptyScreenText(s->run);
  }

  std::string base;
  std::vector<Folder> folders;
  int trialsRun = 0;
  rlim_t fileSizeLimit = RLIM_INFINITY;  // for every session started
  bool linuxEveryOther = false;          // every other session the Linux build
  int tornReports = 0;                   // reads of a report that was not whole
};

// A case: the sessions of a trial in each folder, and whether every other
// one is the Linux build beside velox.exe.
struct SessionsCase {
  int count;
  bool mixed = false;
};

// The tests are named by the count alone, the mixed ones by their suite.
void PrintTo(const SessionsCase& sessions, std::ostream* out) {
  *out << sessions.count;
}

// The case's sessions in each trial, about a dozen processes in a batch.
class SharedFolder : public SharedFolderTrials, public ::testing::WithParamInterface<SessionsCase> {
 protected:
  void SetUp() override {
    SharedFolderTrials::SetUp();
    linuxEveryOther = GetParam().mixed;
  }
  int sessionsPerTrial() const { return GetParam().count; }
  int trialsPerBatch() const { return std::max(2, 12 / sessionsPerTrial()); }
  int batches() const { return std::max(1, trialsOr(2 * trialsPerBatch()) / trialsPerBatch()); }
  void newFolders(const std::function<void(const std::string&)>& prepare) {
    SharedFolderTrials::newFolders(trialsPerBatch(), prepare);
  }
};

// New members signing in together each get a record of their own.
TEST_P(SharedFolder, NewMembersTogetherLoseNothing) {
  const int players = sessionsPerTrial();
  std::vector<std::string> names;
  std::vector<int> hits;
  for (int i = 0; i < players; ++i) {
    names.push_back("P" + std::to_string(i + 1));
    hits.push_back(1 + i % 3);
  }
  int faults = 0;
  for (int batch = 0; batch < batches(); ++batch) {
    newFolders([](const std::string&) {});
    playTogether(names, hits);
    if (HasFatalFailure()) return;
    for (const Folder& folder : folders) {
      const std::vector<MemberRecord> stored = membersIn(folder.memberFile());
      bool right = stored.size() == names.size();
      for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(folder.sessions[i].run.exitCode, 0)
            << names[i] << " in " << folder.directory << ", its screen at the end:\n"
            << ptyScreenText(folder.sessions[i].run);
        int copies = 0;
        for (const MemberRecord& m : stored) {
          if (m.name != (names[i] + "        ").substr(0, 8)) continue;
          ++copies;
          right = right && m.games == 1 && m.totalHits == hits[i] && m.best == hits[i] &&
                  m.recent == hits[i] && m.lastScore == hits[i] && m.previousScore == 0;
        }
        right = right && copies == 1;
      }
      EXPECT_TRUE(right) << folder.directory << ": " << stored.size() << " records for " << players
                         << " players";
      EXPECT_TRUE(wholeReport(folder.report())) << folder.directory << ":\n" << folder.report();
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.directory),
                              std::filesystem::directory_iterator()),
                2)
          << "velox.mem and velox.rnk, no temporary file left in " << folder.directory;
      if (!right) ++faults;
    }
  }
  EXPECT_EQ(tornReports, 0) << "reads of velox.rnk that found part of a report";
  std::printf("%d sessions: %d trials, %d with a member lost or wrong, %d torn reports read\n",
              players, trialsRun, faults, tornReports);
}

// The same member started several times at once: one session plays, every
// other one is turned away with the line that the member is playing
// elsewhere and exit code 1; the record counts exactly the round played,
// with its recent average. The player types only once every other session
// has signed in, so each sign-in meets the member playing.
TEST_P(SharedFolder, OneMemberInManySessionsPlaysOnce) {
  const int players = sessionsPerTrial();
  constexpr int score = 3;
  const std::string refusalRow = "         SAME     : " + std::string(busyText);
  int faults = 0;
  for (int batch = 0; batch < batches(); ++batch) {
    // Five games so far, last score 30, previous 0.
    newFolders([](const std::string& directory) {
      std::ofstream(directory + "/velox.mem", std::ios::binary)
          << memberBytes({member("ANN     "), member("SAME    ", 5, 100, 0, 30, 0, 30, 0)});
    });
    const auto sessions = static_cast<std::size_t>(players);
    playTogether(std::vector<std::string>(sessions, "same"), std::vector<int>(sessions, score),
                 true);
    if (HasFatalFailure()) return;
    for (const Folder& folder : folders) {
      int played = 0;
      for (const Session& s : folder.sessions) {
        if (s.turnedAway) {
          EXPECT_EQ(s.refusalRow, refusalRow) << folder.directory;
          EXPECT_EQ(s.run.exitCode, 1) << folder.directory << ", its screen at the end:\n"
                                       << ptyScreenText(s.run);
        } else {
          EXPECT_EQ(s.run.exitCode, 0) << folder.directory << ", its screen at the end:\n"
                                       << ptyScreenText(s.run);
          ++played;
        }
      }
      EXPECT_EQ(played, 1) << folder.directory << ": the others were not turned away";
      // The recent average of the last three scores: 0, 30 and this round's.
      const std::vector<MemberRecord> stored = membersIn(folder.memberFile());
      const bool right = played == 1 && stored.size() == 2 && stored[1].games == 6 &&
                         stored[1].totalHits == 100 + score &&
                         std::fabs(stored[1].recent - (score + 30) / 3.0) < 1e-9 &&
                         stored[1].lastScore == score && stored[1].previousScore == 30;
      EXPECT_TRUE(right) << folder.directory << ": " << played << " of " << players
                         << " played; games " << (stored.size() == 2 ? stored[1].games : -1)
                         << ", recent " << (stored.size() == 2 ? stored[1].recent : -1);
      if (!right) ++faults;
    }
  }
  EXPECT_EQ(tornReports, 0) << "reads of velox.rnk that found part of a report";
  std::printf("%d sessions of one member: %d trials, %d with wrong statistics\n", players,
              trialsRun, faults);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SharedFolder,
                         ::testing::Values(SessionsCase{2}, SessionsCase{3}, SessionsCase{8}));
#ifdef VELOX_LINUX_BINARY
INSTANTIATE_TEST_SUITE_P(LinuxAndWindows, SharedFolder,
                         ::testing::Values(SessionsCase{2, true}, SessionsCase{4, true}));
#endif

using OneSession = SharedFolderTrials;

// What follows is Linux's alone, and left out where the sessions are velox.exe
// under wine (VELOX_UNDER_WINE): a Windows program has no file size limit
// (under wine the limit's signal ends wine itself), and a Windows client
// hands a share's locks to its server, so the Windows game never says that
// players elsewhere are not seen (platform/windows/windows_files.cpp).
#ifndef VELOX_UNDER_WINE
// A file size limit (ulimit -f) that lets only 22 bytes of a new member's
// record through: the append fails, the file is cut back to its records,
// and the game ends with the run-time error, never by the signal the limit
// sends. Later sign-ins find the file whole.
TEST_F(OneSession, AFileSizeLimitLeavesNoPartOfANewRecord) {
  const std::string before = memberBytes({member("ANN     ", 2, 20)});
  newFolders(1, [&before](const std::string& directory) {
    std::ofstream(directory + "/velox.mem", std::ios::binary) << before;
  });
  fileSizeLimit = before.size() + 22;
  playTogether({"new"}, {1});
  if (HasFatalFailure()) return;
  const Folder& folder = folders[0];
  EXPECT_EQ(folder.sessions[0].run.exitCode, 101) << ptyScreenText(folder.sessions[0].run);
  EXPECT_NE(folder.sessions[0].run.output.find(
                "Runtime error 101 at writeMember (velox.mem: File too large)."),
            std::string::npos);
  EXPECT_EQ(folder.memberFile(), before);

  finishAll();
  fileSizeLimit = RLIM_INFINITY;
  playTogether({"new"}, {1});
  if (HasFatalFailure()) return;
  EXPECT_EQ(folder.sessions[0].run.exitCode, 0) << ptyScreenText(folder.sessions[0].run);
  const std::vector<MemberRecord> stored = membersIn(folder.memberFile());
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].name, "NEW     ");
  EXPECT_EQ(stored[1].games, 1);
  EXPECT_EQ(stored[1].totalHits, 1);
}

// The SFTP server sshfs talks to, found where Debian puts it; empty when
// it is not installed.
std::string findSftpServer() {
  for (const char* path : {"/usr/lib/openssh/sftp-server", "/usr/lib/sftp-server"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// A real sshfs share, as a second machine would mount it: the game's folder
// is an sshfs mount of another folder of this machine (the SFTP server run
// straight in place of ssh). Such a share keeps its locks on the machine
// that mounts it, and the sign-in says so; a folder of this machine's own
// disk says nothing.
TEST(SshfsShare, TheSignInSaysPlayersOnOtherMachinesAreNotSeen) {
  const std::string server = findSftpServer();
  if (server.empty() || std::system("command -v sshfs >/dev/null && test -w /dev/fuse") != 0) {
    GTEST_SKIP() << "sshfs, /dev/fuse or the SFTP server is missing";
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "velox-sshfs-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string base = pattern;
  const std::string share = base + "/share";
  const std::string command = base + "/sftp";
  std::filesystem::create_directory(share);
  std::ofstream(command) << "#!/bin/sh\nexec " << server << "\n";
  std::filesystem::permissions(command, std::filesystem::perms::owner_all);

  for (bool mounted : {true, false}) {
    bool mountFailed = false;
    PtyOptions options;
    if (mounted) {
      options.prepare = [&](const std::string& directory) {
        const std::string mount = "sshfs -o ssh_command=" + command + " localhost:" + share + " " +
                                  directory + " 2>/dev/null";
        mountFailed = std::system(mount.c_str()) != 0;
      };
    }
    PtyRun run;
    ASSERT_TRUE(ptyStart(run, options));
    const bool asked = ptyWaitFor(run, [&run] { return ptyRowHas(run, 9, "Your Name?"); });
    const std::string row2 = ptyRow(run, 2);
    ptyType(run, "ann\r");
    ptyWaitFor(run, [&run] { return ptyRowHas(run, 13, "OK?"); });
    ptyKey(run, VTERM_KEY_ESCAPE);
    ptyWaitExit(run);
    if (mounted) {
      const std::string unmount = "fusermount3 -u " + run.directory +
                                  " 2>/dev/null || "
                                  "fusermount -u " +
                                  run.directory + " 2>/dev/null";
      if (!mountFailed) {
        EXPECT_EQ(std::system(unmount.c_str()), 0);
      }
    }
    ptyFinish(run);
    if (mountFailed) {
      std::filesystem::remove_all(base);
      GTEST_SKIP() << "sshfs could not mount a folder here";
    }
    EXPECT_TRUE(asked) << (mounted ? "sshfs" : "local");
    EXPECT_EQ(row2, mounted ? "Players on other machines not seen here" : "");
    if (mounted) {
      EXPECT_TRUE(std::filesystem::exists(share + "/velox.mem")) << "the game played in the share";
    }
  }
  std::filesystem::remove_all(base);
}

#endif

}  // namespace
