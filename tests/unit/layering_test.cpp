// The game folders reach the machine only through the platform headers: no
// terminal, audio, signal, clock or POSIX header of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {
TEST(Layering, GameFoldersIncludeNoSystemServiceHeaders) {
  const std::regex forbidden(
      R"(#\s*include\s*<(n?curses.*|alsa/.*|signal\.h|csignal|chrono|ctime|time\.h|unistd\.h|)"
      R"(termios\.h|fcntl\.h|poll\.h|sys/.*|pthread\.h|thread)>)");
  const std::filesystem::path source = VELOX_SOURCE_DIR "/src";
  int filesSeen = 0;
  for (const char* folder : {"shell", "round", "members", "console", "data"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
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
