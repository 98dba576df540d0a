// The probes of the contract suite as a program of their own, for the
// drivers that run an implementation in a terminal: `velox_contract_probe
// NAME` runs the probe NAME in the current folder. At a stage the probe
// makes the file "stage-STAGE" and waits for the driver's "go-STAGE"; each
// figure is a line "name value" added to the file "report" at once, so a
// probe that ends on the way still leaves what it found.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "contract/probes.h"
#include "platform/process.h"

namespace {

// A driver that has not answered in this long is gone.
constexpr auto driverPatience = std::chrono::seconds(120);
constexpr int driverGoneCode = 3;

bool exists(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

struct FileRunner final : ProbeRunner {
  void stage(std::string_view name) override {
    if (std::FILE* file = std::fopen(("stage-" + std::string(name)).c_str(), "wb")) {
      std::fclose(file);
    }
    const std::string go = "go-" + std::string(name);
    const auto start = std::chrono::steady_clock::now();
    // Plain sleeps, not the platform's waits: nothing of it is read meanwhile.
    while (!exists(go)) {
      if (std::chrono::steady_clock::now() - start > driverPatience) processExit(driverGoneCode);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void note(std::string_view name, long value) override {
    if (std::FILE* file = std::fopen("report", "ab")) {
      std::fprintf(file, "%.*s %ld\n", static_cast<int>(name.size()), name.data(), value);
      std::fclose(file);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const Probe probe = argc == 2 ? findProbe(argv[1]) : nullptr;
  if (probe == nullptr) {
    std::fprintf(stderr, "usage: velox_contract_probe PROBE\n");
    return 2;
  }
  processStart();
  FileRunner runner;
  probe(runner);
  return 0;
}
