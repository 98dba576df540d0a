// Many players in one folder: two, three and eight real game processes in
// one shared directory, released together from a common barrier, each
// playing one short round (a few hits, then Esc) and leaving through the
// ranking. Repeated over many trials. Checked after each trial: no member
// lost or doubled, every record and recent average right, and a member
// already playing elsewhere is turned away (exit code 1) instead of
// spoiling the statistics.
//
// VELOX_SHARED_TRIALS=n runs about n trials of each case instead of the default.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "e2e/game_driver.h"
#include "support/member_records.h"

namespace {

constexpr const char* fakeStart = "2026-12-08 10:00:00";
constexpr int clockSpeed = 10;
#ifdef VELOX_LAUNCHER
// Sessions under wine share one wine server, which a busy machine slows.
constexpr int trialTimeoutMs = 90000;
#else
constexpr int trialTimeoutMs = 30000;
#endif
constexpr const char* busyText = "already playing in another session";

int trialsOr(int fallback) {
  const char* text = std::getenv("VELOX_SHARED_TRIALS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One game process of a trial and where its player has got to.
struct Session {
  enum class Step { typing, result, ranking, leaving, done };
  PtyRun run;
  int plannedHits = 0;
  int typed = 0;
  Step step = Step::typing;
  bool turnedAway = false;
  std::chrono::steady_clock::time_point keyAt;
};

// Forks the game in a pseudo-terminal in `directory`. The child opens the
// barrier FIFO, says it is ready and blocks reading it until the test
// closes its own end: then every child is released at the same moment.
bool startSession(Session& s, const std::string& directory, const std::string& name,
                  const std::string& barrier, int barrierHeld, int ready) {
  PtyOptions options;
  options.arguments = {name, "-s"};
  options.environment = fakedClock(findFaketimeLibrary(), fakeStart, clockSpeed);
  std::vector<std::string> arguments = ptyGameCommand(options.arguments);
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
// one by one as the mark moves on, then Esc; N at "Try again?"; a key at
// the ranking or at the line that turns the player away. A prompt that
// throws away keys typed before it gets its key again after a pause.
void advance(Session& s) {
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
      press(" ", Session::Step::leaving);
      return;
    }
  }
  TypingPoint point;
  switch (s.step) {
    case Session::Step::typing:
      if (!typingPointShown(run, point) || point.counters.hits != s.typed) return;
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

// One shared folder of a trial and the sessions playing in it.
struct Folder {
  std::string directory;
  std::vector<Session> sessions;
  std::string memberFile() const { return fileBytes(directory + "/velox.mem"); }
};

// The case's sessions in each trial; trials run side by side, each in its
// own folder, all released by one barrier: the games spend most of their
// time waiting for the second to change, so a batch costs no more than one.
class SharedFolder : public ::testing::TestWithParam<int> {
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

  int sessionsPerTrial() const { return GetParam(); }
  // Trials side by side, about a dozen processes.
  int trialsPerBatch() const { return std::max(2, 12 / GetParam()); }
  int batches() const { return std::max(1, trialsOr(2 * trialsPerBatch()) / trialsPerBatch()); }

  // Fresh folders for a batch, each prepared by `prepare`.
  void newFolders(const std::function<void(const std::string&)>& prepare) {
    finishAll();
    folders.clear();
    for (int i = 0; i < trialsPerBatch(); ++i) {
      Folder folder;
      folder.directory = base + "/trial" + std::to_string(trialsRun + i);
      std::filesystem::create_directory(folder.directory);
      prepare(folder.directory);
      folders.push_back(std::move(folder));
    }
    trialsRun += trialsPerBatch();
  }

  // Starts the sessions of every folder from the barrier and plays them all
  // to their end, driving every terminal in turn.
  void playTogether(const std::vector<std::string>& names, const std::vector<int>& hits) {
    const std::string barrier = base + "/barrier";
    ASSERT_EQ(mkfifo(barrier.c_str(), 0600), 0);
    // The test holds the FIFO open for writing, so every child's open
    // returns at once and its read blocks until this end is closed.
    const int held = open(barrier.c_str(), O_RDWR | O_CLOEXEC);
    int ready[2];
    ASSERT_TRUE(held >= 0 && pipe(ready) == 0);
    std::vector<Session*> all;
    for (Folder& folder : folders) {
      folder.sessions = std::vector<Session>(names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        Session& s = folder.sessions[i];
        s.plannedHits = hits[i];
        ASSERT_TRUE(startSession(s, folder.directory, names[i], barrier, held, ready[1]));
        all.push_back(&s);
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

    const auto start = std::chrono::steady_clock::now();
    std::size_t finished = 0;
    while (finished < all.size() && ptyMillisecondsSince(start) < trialTimeoutMs) {
      std::vector<pollfd> masters;
      for (Session* s : all) {
        if (!s->run.outputEnded) masters.push_back({s->run.master, POLLIN, 0});
      }
      if (masters.empty() || poll(masters.data(), masters.size(), 10) < 0) usleep(1000);
      for (Session* s : all) {
        if (s->step == Session::Step::done) continue;
        if (!s->run.outputEnded) {
          ptyPump(s->run, 0);
          advance(*s);
        }
        if (s->run.outputEnded && reaped(s->run)) {
          s->step = Session::Step::done;
          ++finished;
        }
      }
    }
    for (Session* s : all) ASSERT_EQ(s->step, Session::Step::done) << ptyScreenText(s->run);
  }

  std::string base;
  std::vector<Folder> folders;
  int trialsRun = 0;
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
      for (int i = 0; i < players; ++i) {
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
      if (!right) ++faults;
    }
  }
  std::printf("%d sessions: %d trials, %d with a member lost or wrong\n", players, trialsRun,
              faults);
}

// The same member started several times at once: one session plays, the
// others are told the member is playing elsewhere; the record counts
// exactly the rounds played, with the recent average of those rounds.
TEST_P(SharedFolder, OneMemberInManySessionsPlaysOnce) {
  const int players = sessionsPerTrial();
  constexpr int score = 3;
  int faults = 0;
  for (int batch = 0; batch < batches(); ++batch) {
    // Five games so far, last score 30, previous 0.
    newFolders([](const std::string& directory) {
      std::ofstream(directory + "/velox.mem", std::ios::binary)
          << memberBytes({member("ANN     "), member("SAME    ", 5, 100, 0, 30, 0, 30, 0)});
    });
    playTogether(std::vector<std::string>(players, "same"), std::vector<int>(players, score));
    if (HasFatalFailure()) return;
    for (const Folder& folder : folders) {
      int played = 0;
      for (const Session& s : folder.sessions) {
        EXPECT_EQ(s.run.exitCode, s.turnedAway ? 1 : 0)
            << folder.directory << ", its screen at the end:\n"
            << ptyScreenText(s.run);
        if (!s.turnedAway) ++played;
      }
      // The recent average of the last three scores of 30, 3, 3, ...
      const double recent = played == 1   ? (score + 30) / 3.0
                            : played == 2 ? (2 * score + 30) / 3.0
                                          : score;
      const std::vector<MemberRecord> stored = membersIn(folder.memberFile());
      const bool right = stored.size() == 2 && played >= 1 && stored[1].games == 5 + played &&
                         stored[1].totalHits == 100 + score * played &&
                         std::fabs(stored[1].recent - recent) < 1e-9 &&
                         stored[1].lastScore == score &&
                         stored[1].previousScore == (played == 1 ? 30 : score);
      EXPECT_TRUE(right) << folder.directory << ": " << played << " of " << players
                         << " played; games " << (stored.size() == 2 ? stored[1].games : -1)
                         << ", recent " << (stored.size() == 2 ? stored[1].recent : -1);
      if (!right) ++faults;
    }
  }
  std::printf("%d sessions of one member: %d trials, %d with wrong statistics\n", players,
              trialsRun, faults);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SharedFolder, ::testing::Values(2, 3, 8));

}  // namespace
