// The keyboard service of every front end over its key queue: a read sees
// to the signals and the screen first, then takes what the front end has,
// under the idle rule; a flush drops what was typed up to now.
#include "platform/front/key_queue.h"

#include <string>

#include "platform/front/front_end.h"
#include "platform/idle.h"
#include "platform/keyboard_service.h"
#include "platform/process.h"

namespace {

std::string ready;  // key bytes taken and not yet read

// The next key byte, or -1.
int takeKey() {
  processPollSignals();
  frontPresent();
  if (ready.empty()) frontTakeInput();
  if (ready.empty()) return -1;
  const int key = static_cast<unsigned char>(ready.front());
  ready.erase(0, 1);
  return key;
}

}  // namespace

void keyQueueAdd(std::string_view keys, bool (*act)(std::string_view key)) {
  while (!keys.empty()) {
    const std::size_t length = keys[0] == '\0' && keys.size() > 1 ? 2 : 1;
    const std::string_view key = keys.substr(0, length);
    keys.remove_prefix(length);
    if (act == nullptr || !act(key)) ready.append(key);
  }
}

bool keyQueueReady() {
  return !ready.empty();
}

// After a sleep, the key that ended it is returned at once.
int keyboardRead() {
  return idleReadKey(takeKey);
}

void keyboardFlush() {
  processPollSignals();
  frontTakeInput();
  frontForgetPartialKey();
  ready.clear();
}
