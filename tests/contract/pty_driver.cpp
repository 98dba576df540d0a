// The contract suite's driver for an implementation that runs in a
// terminal: the probe program (probe_main.cpp, built with the terminal, or
// with the Windows console and run under wine: VELOX_UNDER_WINE) in a
// pseudo-terminal read back through libvterm. Stages are files in the
// probe's folder; keys are typed at the terminal; the break is SIGINT from
// outside, which wine passes to a console program as Ctrl-C.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "contract/contract_driver.h"
#include "e2e/pty_harness.h"

namespace {

// Wine starts a program in about a second once its prefix is made; a
// loaded machine may take much longer.
constexpr int stageTimeoutMs = 60000;
constexpr int screenTimeoutMs = 10000;
// Keys typed that are not waiting in the terminal's input this long after
// have been taken from it by the console that reads it (wine's).
constexpr int takenAfterMs = 20;

#ifdef VELOX_UNDER_WINE
constexpr bool underWine = true;
#else
constexpr bool underWine = false;
#endif

class PtyDriver final : public ContractDriver {
 public:
  ~PtyDriver() override { finish(); }

  ProbeResult run(std::string_view probe,
                  const std::function<void(std::string_view stage)>& atStage) override {
    ProbeResult result;
    PtyOptions options;
    options.arguments = {std::string(probe)};
    if (!ptyStart(pty, options)) {
      ADD_FAILURE() << "the probe did not start";
      return result;
    }
    if (!followStages(atStage)) {
      ADD_FAILURE() << "the probe stopped after stage \"" << lastStage << "\"\n"
                    << ptyScreenText(pty);
    }
    if (ptyWaitExit(pty, stageTimeoutMs)) result.exitCode = pty.exitCode;
    readReport(result);
    finish();
    return result;
  }

  void type(std::string_view keys) override {
    // Typed at a terminal still reading lines, the keys would wait for an
    // Enter: wine's console makes its terminal raw only once something
    // waits on its input, a moment after the screen is set.
    if (!ptyWaitFor(
            pty, [&] { return ptyKeysRaw(pty); }, screenTimeoutMs)) {
      ADD_FAILURE() << "the terminal still reads lines";
    }
    ptyWriteAll(pty.master, keys.data(), keys.size());
    // In the terminal's input, or taken from it by the console that reads
    // it. The terminal's side is opened only meanwhile: held open, the
    // probe's end would not end the terminal.
    const int slave = open(ptsname(pty.master), O_RDWR | O_NOCTTY);
    const auto typed = std::chrono::steady_clock::now();
    for (;;) {
      int waiting = 0;
      ioctl(slave, FIONREAD, &waiting);
      if (waiting >= static_cast<int>(keys.size())) break;
      if (ptyMillisecondsSince(typed) > (waiting == 0 ? takenAfterMs : screenTimeoutMs)) break;
      ptyPump(pty, 1);
    }
    close(slave);
  }

  void sendBreak() override { kill(pty.gamePid, SIGINT); }

  bool rowShows(int row, std::string_view text) override {
    return ptyWaitFor(
        pty, [&] { return ptyRowHas(pty, row, text); }, screenTimeoutMs);
  }

  std::string row(int row) override {
    ptyPump(pty, 0);
    return ptyRow(pty, row);
  }

  // A terminal: its modes as found, its main screen back showing what was
  // written, the cursor shown. Under wine the terminal's modes are the
  // console's while the program runs, and wine draws the game's own screen
  // buffer and does not draw the one found again when that is active again:
  // there, what was written shown, the cursor shown and no sequence of the
  // game's shown as text.
  bool screenGivenBack(std::string_view written) override {
    return ptyWaitFor(
        pty,
        [&] {
          const std::string screen = ptyScreenText(pty);
          const bool shown = screen.find(written) != std::string::npos && pty.cursorVisible;
          if (underWine) return shown && screen.find("[?") == std::string::npos;
          return shown && ptyModes(pty) == pty.modesAtStart && !pty.altScreen;
        },
        screenTimeoutMs);
  }

 private:
  // Answers each stage as the probe reaches it, until the probe ends; false
  // when it stops somewhere for too long.
  bool followStages(const std::function<void(std::string_view)>& atStage) {
    std::set<std::string> answered;
    auto stageCame = std::chrono::steady_clock::now();
    while (!pty.outputEnded) {
      ptyPump(pty, 5);
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(pty.directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("stage-") || !answered.insert(name).second) continue;
        const std::string stage = name.substr(6);
        lastStage = stage;
        atStage(stage);
        std::ofstream(pty.directory + "/go-" + stage).flush();
        stageCame = std::chrono::steady_clock::now();
      }
      if (ptyMillisecondsSince(stageCame) > stageTimeoutMs) return false;
    }
    return true;
  }

  void readReport(ProbeResult& result) const {
    std::ifstream report(pty.directory + "/report");
    std::string figure;
    long value = 0;
    while (report >> figure >> value) result.figures.emplace_back(figure, value);
  }

  void finish() {
    ptyFinish(pty);
    pty = PtyRun{};
    lastStage = "(none)";
  }

  PtyRun pty;
  std::string lastStage = "(none)";
};

}  // namespace

std::unique_ptr<ContractDriver> makeContractDriver() {
  return std::make_unique<PtyDriver>();
}
