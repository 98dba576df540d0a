// The contract suite's driver for the simulation: the probe runs in this
// process on the simulated platform, a stage is a call, the keys and the
// break are the simulation's own, and the screen is the cells as they stood
// at the last present (a keyboard or clock read).
#include <string>
#include <vector>

#include "contract/contract_driver.h"
#include "contract/probes.h"
#include "platform/front/sim/sim.h"
#include "platform/video.h"

namespace {

class SimDriver final : public ContractDriver {
 public:
  ProbeResult run(std::string_view name,
                  const std::function<void(std::string_view stage)>& atStage) override {
    simReset();
    found = videoGetMode();
    shown.clear();
    simWatchPresents([this] {
      shown.clear();
      for (int row = 1; row <= videoRows; ++row) shown.push_back(simRowText(row));
    });
    struct Runner final : ProbeRunner {
      const std::function<void(std::string_view)>& atStage;
      ProbeResult& result;
      Runner(const std::function<void(std::string_view)>& stages, ProbeResult& into)
          : atStage(stages), result(into) {}
      void stage(std::string_view stageName) override { atStage(stageName); }
      void note(std::string_view figure, long value) override {
        result.figures.emplace_back(figure, value);
      }
    };
    ProbeResult result;
    Runner runner(atStage, result);
    const Probe probe = findProbe(name);
    if (probe == nullptr) return result;
    try {
      probe(runner);
      result.exitCode = 0;
    } catch (const SimExit& exit) {
      result.exitCode = exit.code;
    }
    simWatchPresents({});
    return result;
  }

  void type(std::string_view keys) override { simTypeKeys(keys); }
  void sendBreak() override { simCatchBreak(); }
  bool rowShows(int row, std::string_view text) override {
    return this->row(row).find(text) != std::string::npos;
  }
  std::string row(int row) override {
    const auto at = static_cast<std::size_t>(row - 1);
    return row >= 1 && at < shown.size() ? shown[at] : std::string();
  }
  bool screenGivenBack(std::string_view written) override {
    return simVideoMode() == found && !videoScreenIsSet() &&
           simOutput().find(written) != std::string::npos;
  }

 private:
  std::uint8_t found = 0;
  std::vector<std::string> shown;  // rows, at the last present
};

}  // namespace

std::unique_ptr<ContractDriver> makeContractDriver() {
  return std::make_unique<SimDriver>();
}
