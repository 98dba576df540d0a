// The layers of the game: each folder includes only the folders below it, so
// the include graph between folders has no cycle; and the game folders reach
// the machine only through the platform headers, with no terminal, audio,
// signal, clock, POSIX or Windows header of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Which folder of src/ may include which, top to bottom. main.cpp stands for
// the files at the top of src/; the platform's implementations (the
// terminal, the Windows console, the simulation) are folders of their own, which only the
// platform's own code sits below.
struct Layer {
  std::string_view folder;
  std::vector<std::string_view> mayInclude;
};
const std::vector<Layer> layers{
    {"main.cpp", {"shell"}},
    {"shell", {"round", "members", "core", "console", "platform"}},
    {"round", {"members", "core", "console", "data", "platform"}},
    {"members", {"core", "console", "platform"}},
    {"core", {"console", "platform"}},
    {"console", {"platform"}},
    {"data", {}},
    {"platform/front/terminal", {"platform"}},
    {"platform/front/wincon", {"platform"}},
    {"platform/front/sim", {"platform"}},
    {"platform/front/window", {"platform"}},
    {"platform/system/posix", {"platform/front/terminal", "platform"}},
    {"platform/system/win32", {"platform/front/wincon", "platform"}},
    {"platform/sound/alsa", {"platform/front/terminal", "platform"}},
    {"platform/sound/silent", {"platform/front/terminal", "platform"}},
    {"platform/sound/waveout", {"platform"}},
    {"platform/sound/sdl", {"platform"}},
    {"platform", {}},
};

const Layer* findLayer(std::string_view folder) {
  const auto it = std::ranges::find(layers, folder, &Layer::folder);
  return it == layers.end() ? nullptr : &*it;
}

bool mayInclude(std::string_view from, std::string_view to) {
  if (from == to) return true;
  const Layer* layer = findLayer(from);
  return layer != nullptr && std::ranges::find(layer->mayInclude, to) != layer->mayInclude.end();
}

// The folder a path below src/ belongs to: its first part, or the first
// three for the platform's implementations (platform/front/terminal).
std::string folderOf(const fs::path& relative) {
  auto part = relative.begin();
  std::string folder = part->string();
  if (folder == "platform" && std::distance(part, relative.end()) > 3) {
    const std::string axis = std::next(part)->string();
    if (axis == "front" || axis == "system" || axis == "sound") {
      folder += "/" + axis + "/" + std::next(part, 2)->string();
    }
  }
  return folder;
}

// One path of folders that leads back to where it began, empty when the
// table allows none.
std::vector<std::string_view> findCycle(const std::vector<Layer>& table) {
  enum class Mark { none, onPath, done };
  std::vector<Mark> marks(table.size(), Mark::none);
  std::vector<std::string_view> path;
  auto indexOf = [&](std::string_view folder) {
    return static_cast<std::size_t>(std::ranges::find(table, folder, &Layer::folder) -
                                    table.begin());
  };
  auto visit = [&](auto&& self, std::size_t at) -> bool {
    marks[at] = Mark::onPath;
    path.push_back(table[at].folder);
    for (std::string_view next : table[at].mayInclude) {
      const std::size_t to = indexOf(next);
      if (to == table.size()) continue;
      if (marks[to] == Mark::onPath) {
        path.push_back(next);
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

std::string joined(const std::vector<std::string_view>& path) {
  std::string text;
  for (std::string_view folder : path) text += (text.empty() ? "" : " -> ") + std::string(folder);
  return text;
}

TEST(Layering, FolderTableHasNoCycle) {
  EXPECT_EQ(joined(findCycle(layers)), "");
  // The search itself: a table with a circle of three folders.
  const std::vector<Layer> circle{{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}};
  EXPECT_EQ(joined(findCycle(circle)), "a -> b -> c -> a");
}

TEST(Layering, EveryIncludeGoesDownTheTable) {
  const fs::path source = VELOX_SOURCE_DIR "/src";
  const std::regex quoted(R"(^\s*#\s*include\s*"([^"/]+/[^"]*)\")");
  int includesSeen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const std::string from = folderOf(fs::relative(entry.path(), source));
    ASSERT_NE(findLayer(from), nullptr) << "a folder the table lacks: " << from;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, quoted)) continue;
      ++includesSeen;
      const std::string to = folderOf(fs::path(match[1].str()));
      EXPECT_TRUE(mayInclude(from, to))
          << entry.path().string() << ":" << number << ": " << from << " includes " << to;
    }
  }
  EXPECT_GT(includesSeen, 100);
}

TEST(Layering, GameFoldersIncludeNoSystemServiceHeaders) {
  const std::regex forbidden(
      R"(#\s*include\s*<(n?curses.*|alsa/.*|signal\.h|csignal|chrono|ctime|time\.h|unistd\.h|)"
      R"(termios\.h|fcntl\.h|poll\.h|sys/.*|pthread\.h|thread|windows\.h|mmsystem\.h|)"
      R"(timeapi\.h)>)");
  const fs::path source = VELOX_SOURCE_DIR "/src";
  int filesSeen = 0;
  for (const char* folder : {"shell", "round", "members", "core", "console", "data"}) {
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
