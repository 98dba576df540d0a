// The key queue every front end hands its keys to: a 0 and the scan code
// after it stay one key, both for the front end's own look at each key (the
// terminal's Ctrl-Z) and for the reads that take them out one byte at a time.
// Only keys already queued are read, so no terminal is needed.
#include "platform/front/key_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard_service.h"

namespace {

std::vector<std::string> keysSeen;

// Takes a lone Ctrl-Z, as the terminal does; Alt-Z's scan code is 26 too.
bool takeCtrlZ(std::string_view key) {
  keysSeen.emplace_back(key);
  return key == "\x1a";
}

TEST(KeyQueue, AZeroAndItsScanCodeStayOneKey) {
  keysSeen.clear();
  keyQueueAdd(std::string_view("a\0\x1a\x1a"
                               "b\0",
                               6),
              takeCtrlZ);
  EXPECT_EQ(keysSeen, (std::vector<std::string>{"a", std::string("\0\x1a", 2), "\x1a", "b",
                                                std::string(1, '\0')}));
  std::string read;
  while (keyQueueReady()) read.push_back(static_cast<char>(keyboardRead()));
  EXPECT_EQ(read, std::string("a\0\x1a"
                              "b\0",
                              5));
}

}  // namespace
