// Keyboard service for the terminal: standard input read without waiting,
// through the one keyboard decoder (platform/keydecoder.h).
//
// The Esc delay and the idle wait are ours, and after a wake-up that found
// no key the reads do not ask the terminal again until the next wait. Ctrl-Z
// never reaches the program: it suspends the game.
// An end of input (the terminal closed or hung up) ends the program like a
// break, since nothing could ever be typed again.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/idle.h"
#include "platform/keyboard.h"
#include "platform/keydecoder.h"
#include "platform/process.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr char ctrlZ = 26;

struct TerminalKeyboard {
  KeyDecoder decoder;
  std::string ready;  // key bytes decoded and not yet read
  // The idle wait woke and found no byte on standard input: until it waits
  // again (and looks again), a read need not ask the terminal.
  bool inputQuiet = false;
};
TerminalKeyboard keyboard;

void queueKeys(const std::string& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0' && i + 1 < keys.size()) {  // 0 and a scan code stay together
      keyboard.ready.append(keys, i, 2);
      ++i;
    } else if (keys[i] == ctrlZ) {
      terminalSuspend();
    } else {
      keyboard.ready.push_back(keys[i]);
    }
  }
}

// Decodes whatever the terminal has sent so far, without waiting.
void readTerminal(std::int64_t now, std::string& keys) {
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return;
    unsigned char bytes[256];
    ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) processBreak();
    for (ssize_t i = 0; i < got; ++i) keyDecoderFeed(keyboard.decoder, bytes[i], now, keys);
    if (got < static_cast<ssize_t>(sizeof bytes)) return;
  }
}

// Takes the keys the terminal has sent, and an Esc whose time is up. Unless
// lookAlways, the terminal is not asked when the idle wait has just found
// nothing there; it always is while a sequence is unfinished, so the rest of
// a cursor key is never left waiting until its Esc would count alone.
void takeInput(bool lookAlways) {
  std::string keys;
  std::int64_t now = terminalMonotonicMs();
  bool sequencePending = keyDecoderDeadline(keyboard.decoder) >= 0;
  keyDecoderExpire(keyboard.decoder, now, keys);
  if (lookAlways || !keyboard.inputQuiet || sequencePending) readTerminal(now, keys);
  queueKeys(keys);
}

// The next key byte, or -1; the signals and the screen are seen to first.
int takeKey() {
  terminalHandleSignals();
  terminalPresent();
  if (keyboard.ready.empty()) takeInput(false);
  if (keyboard.ready.empty()) return -1;
  int key = static_cast<unsigned char>(keyboard.ready.front());
  keyboard.ready.erase(0, 1);
  return key;
}

}  // namespace

// After a sleep, the key that ended it is returned at once.
int keyboardRead() {
  return idleRead(idleKey, [](bool& foundNew) {
    const int key = takeKey();
    foundNew = key >= 0;
    return key;
  });
}

void keyboardFlush() {
  terminalHandleSignals();
  takeInput(true);
  keyboard.ready.clear();
}

bool terminalKeysReady() {
  return !keyboard.ready.empty();
}

void terminalNoteInputQuiet(bool quiet) {
  keyboard.inputQuiet = quiet;
}

std::int64_t terminalKeyDeadlineMs() {
  return keyDecoderDeadline(keyboard.decoder);
}

std::int64_t terminalMonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
