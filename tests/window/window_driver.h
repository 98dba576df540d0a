// The window build run as a player runs it, in a real X server (Xvfb): keys
// sent as X key events (xdotool), the window's picture read back (xwd) and
// turned into cells again through the font, the close sent as a window
// manager sends it (x_close). Header-only; the tests link the rasteriser.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/front/window/font.h"
#include "platform/front/window/raster.h"

namespace window_driver {

inline std::int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// Waits for the condition with a generous deadline, never a fixed sleep.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  while (!condition()) {
    if (millisecondsSince(start) > timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Runs a program to its end and gives what it printed on standard output.
inline std::string output(const std::vector<std::string>& command, int* status = nullptr) {
  int pipeEnds[2];
  // Neither end is left to what the command starts: a server it leaves
  // behind (wine's) would hold the pipe open, and the read wait for ever.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int code = 0;
  waitpid(pid, &code, 0);
  if (status) *status = code;
  return text;
}

// An X server of the test's own, on the first free display it finds.
struct XServer {
  pid_t pid = -1;
  std::string display;

  bool start() {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(ready[0]);
    if (number.empty()) return false;
    display = ":" + number;
    return true;
  }
  ~XServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The cells a picture shows, read back through the font: each cell's 64
// pixels are a glyph lit on dark (07h) or dark on lit (70h). Printable
// ASCII wins where glyphs look alike (a blank is a space).
struct Cells {
  std::array<std::uint8_t, 2 * 80 * 25> bytes{};
  std::string row(int row) const {  // 1-based, trailing blanks cut
    std::string text;
    for (int column = 0; column < 80; ++column) {
      text.push_back(
          static_cast<char>(bytes[static_cast<std::size_t>(((row - 1) * 80 + column) * 2)]));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::uint8_t attribute(int row, int column) const {  // 1-based
    return bytes[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
  }
};

inline std::uint64_t glyphKey(std::span<const std::uint8_t, 8> rows) {
  std::uint64_t key = 0;
  for (std::uint8_t row : rows) key = key << 8 | row;
  return key;
}

inline const std::map<std::uint64_t, std::uint8_t>& glyphsByShape() {
  static const std::map<std::uint64_t, std::uint8_t> shapes = [] {
    std::map<std::uint64_t, std::uint8_t> found;
    for (int byte = 0x20; byte < 0x7F; ++byte) {
      found.emplace(glyphKey(glyphRows(static_cast<std::uint8_t>(byte))), byte);
    }
    for (int byte = 0; byte < 256; ++byte) {
      found.emplace(glyphKey(glyphRows(static_cast<std::uint8_t>(byte))), byte);
    }
    return found;
  }();
  return shapes;
}

// A picture of the screen: 640x200 pixels, 0xRRGGBB.
using Picture = std::vector<std::uint32_t>;

// A fully lit cell is a block on dark or a blank in reverse: beside
// reversed text (the status line), it is the blank.
inline void blanksOfReversedText(Cells& cells, int row) {
  const auto at = [row](int column) { return static_cast<std::size_t>((row * 80 + column) * 2); };
  for (int pass = 0; pass < 2; ++pass) {
    for (int step = 0; step < 80; ++step) {
      const int column = pass == 0 ? step : 79 - step;
      const int before = pass == 0 ? column - 1 : column + 1;
      if (before < 0 || before > 79 || cells.bytes[at(before) + 1] != 0x70) continue;
      if (cells.bytes[at(column)] == 0xDB && cells.bytes[at(column) + 1] == 0x07) {
        cells.bytes[at(column)] = ' ';
        cells.bytes[at(column) + 1] = 0x70;
      }
    }
  }
}

inline Cells cellsOf(const Picture& picture) {
  Cells cells;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      std::array<std::uint8_t, 8> lit{};
      for (int line = 0; line < 8; ++line) {
        for (int x = 0; x < 8; ++x) {
          if (picture[static_cast<std::size_t>((row * 8 + line) * rasterWidth + column * 8 + x)] ==
              rasterLight) {
            lit[static_cast<std::size_t>(line)] |= static_cast<std::uint8_t>(0x80 >> x);
          }
        }
      }
      std::array<std::uint8_t, 8> dark{};
      for (int line = 0; line < 8; ++line) {
        dark[static_cast<std::size_t>(line)] =
            static_cast<std::uint8_t>(~lit[static_cast<std::size_t>(line)]);
      }
      const auto& shapes = glyphsByShape();
      const std::size_t at = static_cast<std::size_t>((row * 80 + column) * 2);
      if (auto found = shapes.find(glyphKey(lit)); found != shapes.end()) {
        cells.bytes[at] = found->second;
        cells.bytes[at + 1] = 0x07;
      } else if (auto inverse = shapes.find(glyphKey(dark)); inverse != shapes.end()) {
        cells.bytes[at] = inverse->second;
        cells.bytes[at + 1] = 0x70;
      } else {
        cells.bytes[at] = '?';  // the cursor over a glyph, or no glyph of the font
        cells.bytes[at + 1] = 0xFF;
      }
    }
    blanksOfReversedText(cells, row);
  }
  return cells;
}

inline std::uint32_t bigEndian(const std::string& data, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

// The window's picture from an X window dump (xwd's format: a header of
// 32-bit big-endian fields, the colours, then the pixels in rows), the
// screen's 640x200 at the placement its window size gives. Empty when the
// dump is not one of a 24-bit true-colour window at least that large.
inline Picture pictureOf(const std::string& dump) {
  if (dump.size() < 100) return {};
  const std::uint32_t headerSize = bigEndian(dump, 0);
  const std::uint32_t width = bigEndian(dump, 16), height = bigEndian(dump, 20);
  const std::uint32_t byteOrder = bigEndian(dump, 28);
  const std::uint32_t bitsPerPixel = bigEndian(dump, 44), bytesPerLine = bigEndian(dump, 48);
  const std::uint32_t colours = bigEndian(dump, 76);
  const std::size_t pixels = headerSize + colours * 12;
  if (bitsPerPixel != 32 || width < rasterWidth || height < rasterHeight ||
      dump.size() < pixels + static_cast<std::size_t>(bytesPerLine) * height) {
    return {};
  }
  const Placement place = rasterPlacement(static_cast<int>(width), static_cast<int>(height));
  Picture picture(rasterPixels);
  for (int y = 0; y < rasterHeight; ++y) {
    for (int x = 0; x < rasterWidth; ++x) {
      const std::size_t at = pixels +
                             static_cast<std::size_t>(place.y + y * place.scale) * bytesPerLine +
                             static_cast<std::size_t>(place.x + x * place.scale) * 4;
      const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(dump[at + i]));
      };
      const std::uint32_t value = byteOrder == 0 ? byte(0) | byte(1) << 8 | byte(2) << 16
                                                 : byte(3) | byte(2) << 8 | byte(1) << 16;
      picture[static_cast<std::size_t>(y * rasterWidth + x)] = value & 0xFFFFFF;
    }
  }
  return picture;
}

// One run of the window build in its own folder.
struct WindowRun {
  std::string display;
  std::string directory;
  pid_t pid = -1;
  int exitCode = -1;
  std::string window;  // the X window's id, once it is shown
  Cells cells;         // as last read
  Picture picture;

  // The run's own folder, where the game finds and writes its files.
  bool makeDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velox-window-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    directory = pattern;
    return true;
  }

  // `launcher`: what runs the binary (wine's for a Windows one), words
  // parted by '|'; empty for none.
  bool start(const std::string& launcher, const std::string& binary,
             const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment) {
    if (directory.empty() && !makeDirectory()) return false;
    pid = fork();
    if (pid == 0) {
      if (chdir(directory.c_str()) != 0) _exit(127);
      const int log = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      dup2(log, STDERR_FILENO);
      setenv("DISPLAY", display.c_str(), 1);
      for (const std::string& setting : environment) putenv(strdup(setting.c_str()));
      std::vector<std::string> words;
      for (std::size_t at = 0; at < launcher.size();) {
        const std::size_t end = std::min(launcher.find('|', at), launcher.size());
        words.push_back(launcher.substr(at, end - at));
        at = end + 1;
      }
      words.push_back(binary);
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid > 0;
  }

  bool findWindow(int timeoutMs = 20000) {
    return waitFor(
               [&] {
                 const std::string found =
                     output({"xdotool", "search", "--name", "^VELOX$"}, nullptr);
                 window = found.substr(0, found.find('\n'));
                 return !window.empty() || exited();
               },
               timeoutMs) &&
           !window.empty();
  }

  // SDL may make its window again once it has a renderer (for a visual the
  // renderer can draw on): a window that no longer answers is looked up anew.
  bool read() {
    picture = pictureOf(output({"xwd", "-silent", "-id", window}));
    if (picture.empty()) {
      const std::string found = output({"xdotool", "search", "--name", "^VELOX$"});
      const std::size_t last = found.find_last_not_of('\n');
      if (last != std::string::npos) {
        const std::size_t start = found.rfind('\n', last);
        window = found.substr(start == std::string::npos ? 0 : start + 1,
                              last + 1 - (start == std::string::npos ? 0 : start + 1));
      }
      return false;
    }
    cells = cellsOf(picture);
    return true;
  }

  bool waitForRow(int row, const std::string& text, int timeoutMs = 20000) {
    return waitFor([&] { return read() && cells.row(row).find(text) != std::string::npos; },
                   timeoutMs);
  }

  std::string screenText() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += cells.row(row) + "\n";
    return text;
  }

  // Keys by their X names (a, Return, Escape, F1, ctrl+c) ...
  void key(const std::vector<std::string>& names) {
    std::vector<std::string> command{"xdotool", "key", "--window", window};
    command.insert(command.end(), names.begin(), names.end());
    output(command);
  }
  // ... and text as the characters typed.
  void type(const std::string& text) { output({"xdotool", "type", "--window", window, text}); }

  bool exited() {
    if (pid <= 0) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid = -1;
    return true;
  }
  bool waitExit(int timeoutMs = 20000) {
    return waitFor([&] { return exited(); }, timeoutMs);
  }
  // Leaves the ranking: it throws away keys typed before it is whole, so a
  // key again until the game has ended.
  bool leaveRanking() {
    for (int tries = 0; tries < 40; ++tries) {
      type(" ");
      if (waitExit(500)) return true;
    }
    return false;
  }
  std::string file(const std::string& name) const {
    std::ifstream in(directory + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ~WindowRun() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!directory.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    }
  }
};

}  // namespace window_driver
