// What every fuzz target shares: the game on the simulated platform in a
// private temporary directory, a clean state before each input, and a check
// that stops the run. The exit code of an operation that ends the program,
// the files and the member records come from the tests' own support.
//
// A run-time error or a shutdown on the simulated platform unwinds to the
// caller instead of ending the process, so a file the game had open at that
// moment stays open: after each input every descriptor that the input opened
// is closed, and every file it left in the directory is removed.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/textscreen.h"
#include "core/session.h"
#include "fuzz_check.h"
#include "members/memberfile.h"
#include "platform/files.h"
#include "platform/front/sim/sim.h"
#include "scenario/harness.h"
#include "support/member_records.h"

namespace fuzz {

inline std::vector<int> openDescriptors() {
  std::vector<int> descriptors;
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return descriptors;
  const int own = dirfd(directory);
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    const int descriptor = std::atoi(entry->d_name);
    if (descriptor != own) descriptors.push_back(descriptor);
  }
  closedir(directory);
  std::sort(descriptors.begin(), descriptors.end());
  return descriptors;
}

// The process's own directory, made and entered once, removed when the
// process ends (the handler is registered after the path is made, so it runs
// before the path is destroyed).
inline const std::filesystem::path& workDirectory() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "velox-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) check(false, "mkdtemp");
    std::filesystem::current_path(pattern);
    return std::filesystem::path(pattern);
  }();
  static const bool removedAtExit = std::atexit([] {
                                      std::error_code ignored;
                                      std::filesystem::current_path(path.parent_path(), ignored);
                                      std::filesystem::remove_all(path, ignored);
                                    }) == 0;
  (void)removedAtExit;
  return path;
}

// One input's run: a clean simulation, session, screen and directory on
// construction; on destruction the descriptors the input left open are closed.
class Run {
 public:
  Run() {
    for (const auto& entry : std::filesystem::directory_iterator(workDirectory())) {
      std::filesystem::remove_all(entry.path());
    }
    before_ = openDescriptors();
    simStartClean();
    session.soundOn = false;
    session.savedVideoMode = getVideoMode();
    setVideoMode(7);
  }
  ~Run() {
    resetMemberFile();
    for (int descriptor : openDescriptors()) {
      if (!std::binary_search(before_.begin(), before_.end(), descriptor)) close(descriptor);
    }
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

 private:
  std::vector<int> before_;
};

}  // namespace fuzz
