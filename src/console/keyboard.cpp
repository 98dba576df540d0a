// Keyboard input over the platform keyboard: the poll, the flush, the wait
// for one key, the Y/N question and the name line editor.
#include "console/keyboard.h"

#include "console/textscreen.h"
#include "platform/keyboard_service.h"
#include "platform/process.h"

namespace {
constexpr int ctrlC = 3;
constexpr int backspace = 8;
constexpr int enter = 13;

// Waits (the platform sleeps while nothing comes) and gives the next byte.
int nextByte() {
  int key;
  while ((key = keyboardRead()) < 0) {
  }
  return key;
}

bool isLineCharacter(int key) {
  return key >= 32 && key != 127;
}
}  // namespace

std::uint8_t pollKey() {
  const int key = keyboardRead();
  return key < 0 ? 0 : static_cast<std::uint8_t>(key);
}

void flushKeys() {
  keyboardFlush();
}

void waitKey() {
  keyboardFlush();
  const int key = nextByte();
  if (key == ctrlC) processBreak();
  consoleWrite(std::string(1, static_cast<char>(key)));
}

bool askYesNo() {
  flushKeys();
  for (;;) {
    std::uint8_t key = pollKey();
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
    if (key == 'Y') return true;
    if (key == 'N') return false;
  }
}

std::string readLine(std::size_t maxLength) {
  std::string line;
  for (;;) {
    const int key = nextByte();
    if (key == ctrlC) processBreak();
    if (key == enter) {
      consoleWrite("\r\n");
      return line;
    }
    if (key == 0) {
      nextByte();  // the scan code of a cursor or function key: no part of a name
    } else if (key == backspace) {
      if (!line.empty()) {
        line.pop_back();
        consoleWrite("\b \b");
      }
    } else if (isLineCharacter(key) && line.size() < maxLength) {
      line.push_back(static_cast<char>(key));
      consoleWrite(std::string(1, static_cast<char>(key)));
    }
  }
}
