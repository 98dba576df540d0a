// The driver of the contract suite: what the suite needs from outside an
// implementation to check it, written once for each way an implementation
// runs (the simulation in the test process, a program in a pseudo-terminal
// read back through libvterm). Each driver's file defines makeContractDriver.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A probe's end: its exit code, and the figures it noted, in order.
struct ProbeResult {
  int exitCode = -1;
  std::vector<std::pair<std::string, long>> figures;

  std::vector<long> values(std::string_view name) const {
    std::vector<long> found;
    for (const auto& [figure, value] : figures) {
      if (figure == name) found.push_back(value);
    }
    return found;
  }
  // The first figure of that name, or -1 when there is none.
  long value(std::string_view name) const {
    const std::vector<long> found = values(name);
    return found.empty() ? -1 : found.front();
  }
};

class ContractDriver {
 public:
  virtual ~ContractDriver() = default;
  // Runs the probe (probes.h) to its end; at each stage it reaches,
  // atStage is called with the stage's name while the probe waits.
  virtual ProbeResult run(std::string_view probe,
                          const std::function<void(std::string_view stage)>& atStage) = 0;

  // Within atStage:
  // Types the keys (printable ASCII); returns once they are in the
  // platform's input, waiting to be read.
  virtual void type(std::string_view keys) = 0;
  // A break from outside the program.
  virtual void sendBreak() = 0;
  // Whether the 1-based row of the screen the player sees shows the text,
  // waiting a while for it to come.
  virtual bool rowShows(int row, std::string_view text) = 0;
  // The row as it is shown now.
  virtual std::string row(int row) = 0;
  // Whether the screen is as it was found before the probe started, with
  // the text the probe has written to its standard output since shown.
  virtual bool screenGivenBack(std::string_view written) = 0;
};

std::unique_ptr<ContractDriver> makeContractDriver();
