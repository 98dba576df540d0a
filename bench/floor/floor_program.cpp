// The machine's floor for the benchmarks: the smallest program that does the
// game's work on a terminal, run in the same pseudo-terminal in the same run.
//
// It takes the terminal (raw keys), draws a whole 80x25 screen in one write
// and then waits on standard input. With "round" it wakes at every tick and
// sends the four bytes of a lap time, as the game's round does; with
// "prompt" it sleeps until a key, as the game's name prompt does. A key is
// answered with an update of the size a hit's is; a lone Esc after waiting
// 25 ms for what might follow it, as a terminal without an unambiguous
// keyboard mode makes the game wait.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

constexpr int tickMs = 55;
constexpr int escDelayMs = 25;
constexpr std::size_t updateBytes = 100;  // about what a hit's update sends

void writeAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

std::string wholeScreen() {
  std::string screen = "\x1b[?1049h\x1b[H\x1b[2J";
  for (int row = 0; row < 25; ++row) {
    screen += std::string(80, 'x');
    if (row < 24) screen += "\r\n";
  }
  return screen;
}

bool inputWithin(int ms) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, ms) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool everyTick = argc > 1 && std::strcmp(argv[1], "round") == 0;
  termios modes{};
  tcgetattr(STDIN_FILENO, &modes);
  cfmakeraw(&modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  writeAll(wholeScreen());
  const std::string update(updateBytes, 'u');
  for (;;) {
    if (!inputWithin(everyTick ? tickMs : -1)) {
      writeAll("1.23");
      continue;
    }
    char key;
    if (read(STDIN_FILENO, &key, 1) != 1) return 0;
    if (key == '\x1b' && inputWithin(escDelayMs)) continue;  // the rest of a sequence
    writeAll(update);
  }
}
