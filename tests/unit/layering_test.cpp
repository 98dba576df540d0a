// The layers of the program: each game folder includes only the folders below
// it, so the include graph between folders has no cycle; the game folders
// reach the machine only through the platform's interface headers (the top
// of src/platform), with no terminal, audio, signal, clock, POSIX or Windows
// header of their own; and each folder of the platform's axes (a front end,
// a system, a speaker backend) is a layer of its own that nothing outside
// the platform includes and no other implementation includes either.
//
// The folders are taken from the tree, so a new folder is checked the day it
// appears: a new game folder must be given its place in the table, a new
// platform folder is a layer of its own at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Which game folder may include which, top to bottom; each may include the
// platform's interface headers too. main.cpp stands for the files at the
// top of src/.
struct Layer {
  std::string_view folder;
  std::vector<std::string_view> mayInclude;
};
const std::vector<Layer> gameLayers{
    {"main.cpp", {"shell"}},
    {"shell", {"round", "members", "console", "core"}},
    {"round", {"members", "console", "core", "data"}},
    {"members", {"console", "core"}},
    {"console", {"core"}},
    {"core", {}},
    {"data", {}},
};
constexpr std::string_view platform = "platform";
// The axes of the platform: src/platform/<axis>/ holds what every
// implementation of the axis shares, src/platform/<axis>/<name>/ one of them.
constexpr std::string_view platformAxes[] = {"front", "system", "sound"};

bool isAxis(std::string_view name) {
  return std::ranges::find(platformAxes, name) != std::end(platformAxes);
}

// The folder a path below src/ belongs to: its first part (main.cpp for a
// file at the top), or below the platform its axis and implementation:
// "platform", "platform/front", "platform/front/terminal".
std::string folderOf(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const fs::path& part : relative) parts.push_back(part.string());
  if (parts.size() == 1) return "main.cpp";
  if (parts[0] != platform || parts.size() < 3 || !isAxis(parts[1])) return parts[0];
  if (parts.size() == 3) return parts[0] + "/" + parts[1];
  return parts[0] + "/" + parts[1] + "/" + parts[2];
}

bool isPlatform(std::string_view folder) {
  return folder == platform || folder.starts_with("platform/");
}
// "platform/front/terminal": an implementation, a layer of its own.
bool isImplementation(std::string_view folder) {
  return std::ranges::count(folder, '/') == 2;
}

const Layer* findLayer(std::string_view folder) {
  const auto it = std::ranges::find(gameLayers, folder, &Layer::folder);
  return it == gameLayers.end() ? nullptr : &*it;
}

// The interface headers are for everyone; the shared top of each axis for
// the platform alone; an implementation's own files for itself alone.
bool mayInclude(std::string_view from, std::string_view to) {
  if (from == to || to == platform) return true;
  if (isPlatform(from)) return isPlatform(to) && !isImplementation(to);
  const Layer* layer = findLayer(from);
  return layer != nullptr && std::ranges::find(layer->mayInclude, to) != layer->mayInclude.end();
}

// The folders below src/ a path may name in an include: <round/round.h> is
// the game's as "round/round.h" is, <sys/stat.h> the system's.
std::set<std::string> sourceFolders(const fs::path& source) {
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  return folders;
}

struct Scan {
  std::vector<std::string> violations;
  int includesSeen = 0;
};

// Every include of every file below `source` against the layers.
Scan scanIncludes(const fs::path& source) {
  const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  const std::set<std::string> folders = sourceFolders(source);
  Scan scan;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = fs::relative(entry.path(), source).generic_string();
    const std::string from = folderOf(fs::path(file));
    if (!isPlatform(from) && findLayer(from) == nullptr) {
      scan.violations.push_back(file + ": a folder the table lacks: " + from);
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const fs::path named(match[1].str());
      if (std::distance(named.begin(), named.end()) < 2) continue;
      if (!folders.contains(named.begin()->string())) continue;
      ++scan.includesSeen;
      const std::string to = folderOf(named);
      if (!mayInclude(from, to)) {
        scan.violations.push_back(file + ":" + std::to_string(number) + ": " + from + " includes " +
                                  to);
      }
    }
  }
  return scan;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One path of folders that leads back to where it began, empty when the
// table allows none.
std::vector<std::string> findCycle(const std::vector<Layer>& table) {
  enum class Mark { none, onPath, done };
  std::vector<Mark> marks(table.size(), Mark::none);
  std::vector<std::string> path;
  auto indexOf = [&](std::string_view folder) {
    return static_cast<std::size_t>(std::ranges::find(table, folder, &Layer::folder) -
                                    table.begin());
  };
  auto visit = [&](auto&& self, std::size_t at) -> bool {
    marks[at] = Mark::onPath;
    path.emplace_back(table[at].folder);
    for (std::string_view next : table[at].mayInclude) {
      const std::size_t to = indexOf(next);
      if (to == table.size()) continue;
      if (marks[to] == Mark::onPath) {
        path.emplace_back(next);
        return true;
      }
      if (marks[to] == Mark::none && self(self, to)) return true;
    }
    marks[at] = Mark::done;
    path.pop_back();
    return false;
  };
  for (std::size_t at = 0; at < table.size(); ++at) {
    if (marks[at] == Mark::none && visit(visit, at)) return path;
  }
  return {};
}

TEST(Layering, FolderTableHasNoCycle) {
  EXPECT_EQ(joined(findCycle(gameLayers)), "");
  // The search itself: a table with a circle of three folders.
  const std::vector<Layer> circle{{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}};
  EXPECT_EQ(joined(findCycle(circle)), "a\nb\nc\na\n");
}

TEST(Layering, EveryIncludeGoesDownTheTable) {
  const Scan scan = scanIncludes(VELOX_SOURCE_DIR "/src");
  EXPECT_EQ(joined(scan.violations), "");
  EXPECT_GT(scan.includesSeen, 100);
}

// The checker over a small tree of its own: each way a folder can reach
// where it must not is caught, and what is allowed passes.
TEST(Layering, TheCheckerCatchesEachWayUpOrAcross) {
  struct Case {
    const char* file;
    const char* include;
    const char* violation;  // "" when allowed
  };
  const Case cases[] = {
      {"members/a.cpp", "<round/round.h>", "members includes round"},
      {"round/b.cpp", "\"platform/front/terminal/terminal.h\"",
       "round includes platform/front/terminal"},
      {"core/c.cpp", "\"console/textscreen.h\"", "core includes console"},
      {"shell/d.cpp", "\"platform/front/window/window.h\"", "shell includes platform/front/window"},
      {"shell/e.cpp", "\"platform/sound/backend.h\"", "shell includes platform/sound"},
      {"platform/front/window/f.cpp", "\"platform/front/terminal/terminal.h\"",
       "platform/front/window includes platform/front/terminal"},
      {"platform/g.cpp", "\"console/textscreen.h\"", "platform includes console"},
      {"newgame/h.cpp", "\"platform/video.h\"", "a folder the table lacks: newgame"},
      {"console/i.cpp", "<core/titles.h>", ""},
      {"round/j.cpp", "\"platform/video.h\"", ""},
      {"round/k.cpp", "<sys/stat.h>", ""},
      {"platform/front/window/l.cpp", "\"platform/system/system.h\"", ""},
      {"platform/front/window/m.cpp", "\"platform/front/window/window.h\"", ""},
      {"platform/system/n.cpp", "\"platform/front/front_end.h\"", ""},
  };
  const fs::path tree = fs::path(testing::TempDir()) / "velox-layering-tree";
  fs::remove_all(tree);
  for (const Case& c : cases) {
    const fs::path file = tree / c.file;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "// a fixture\n#include " << c.include << "\n";
  }
  for (const char* folder : {"round", "console", "core"}) fs::create_directories(tree / folder);
  const std::string found = joined(scanIncludes(tree).violations);
  for (const Case& c : cases) {
    const bool reported = found.find(std::string(c.file) + ":") != std::string::npos;
    EXPECT_EQ(reported, *c.violation != '\0') << c.file << "\n" << found;
    if (*c.violation != '\0') {
      EXPECT_NE(found.find(c.violation), std::string::npos) << found;
    }
  }
  fs::remove_all(tree);
}

TEST(Layering, GameFoldersIncludeNoSystemServiceHeaders) {
  const std::regex forbidden(
      R"(#\s*include\s*<(n?curses.*|alsa/.*|signal\.h|csignal|chrono|ctime|time\.h|unistd\.h|)"
      R"(termios\.h|fcntl\.h|poll\.h|sys/.*|pthread\.h|thread|windows\.h|mmsystem\.h|)"
      R"(timeapi\.h|SDL.*)>)");
  const fs::path source = VELOX_SOURCE_DIR "/src";
  int filesSeen = 0;
  for (const std::string& folder : sourceFolders(source)) {
    if (folder == platform) continue;
    for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
      if (!entry.is_regular_file()) continue;
      ++filesSeen;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        EXPECT_FALSE(std::regex_search(line, forbidden))
            << entry.path().string() << ":" << number << ": " << line;
      }
    }
  }
  EXPECT_GT(filesSeen, 10);
}
}  // namespace
