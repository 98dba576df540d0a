// Running the whole program on the simulated platform, in a fresh temporary
// directory, and reading what it left behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/front/sim/sim.h"
#include "shell/program.h"

// A clean simulated machine starting at `start`, and every game record at its
// start value: what each test begins with.
inline void simStartClean(const SimDateTime& start = {}) {
  simReset(start);
  resetGameState();
}

// Runs velox with the arguments; returns its exit code.
inline int simRunVelox(const std::vector<std::string>& arguments) {
  try {
    runProgram(arguments);
  } catch (const SimExit& exit) {
    return exit.code;
  }
}

// Runs any operation that ends the program; returns its exit code, or -1 when
// it returned instead.
template <typename Operation>
int simExitCodeOf(Operation operation) {
  try {
    operation();
  } catch (const SimExit& exit) {
    return exit.code;
  }
  return -1;
}

// Answers prompts as a player would: each step's keys are typed, one every
// `interval`, once the screen shows its prompt (an empty prompt: at once).
// Keys typed ahead would be flushed by the confirmation and the Y/N question.
struct PromptAnswer {
  std::string prompt;
  std::string keys;
};
inline void simAnswerPrompts(std::vector<PromptAnswer> script, std::int64_t interval = 10'000'000) {
  struct Progress {
    std::size_t step = 0;
    std::size_t key = 0;
  };
  auto progress = std::make_shared<Progress>();
  simSetTypist(interval, [script = std::move(script), progress]() -> int {
    if (progress->step >= script.size()) return -1;
    const PromptAnswer& answer = script[progress->step];
    if (progress->key == 0 && simScreenText().find(answer.prompt) == std::string::npos) return -1;
    const auto key = static_cast<unsigned char>(answer.keys[progress->key]);
    if (++progress->key == answer.keys.size()) {
      ++progress->step;
      progress->key = 0;
    }
    return key;
  });
}

// A new directory of a name nobody else has, in the system's temporary
// folder (as mkdtemp makes one, on every system).
inline std::filesystem::path makeScratchDirectory(const std::string& prefix) {
  static std::mt19937_64 names(
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = folder / (prefix + std::to_string(names() % 1000000007));
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("no temporary directory could be made");
}

// A temporary working directory for one test: created and entered on
// construction, left and removed on destruction.
struct ScratchDirectory {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path path;
  ScratchDirectory() {
    path = makeScratchDirectory("velox-test-");
    std::filesystem::current_path(path);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

inline std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
