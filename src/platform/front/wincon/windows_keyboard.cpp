// Keyboard service for the Windows console: the console's input records read
// without waiting, key records turned into key codes by windows_keymap.h.
//
// A key record is never ambiguous, so Esc comes at once and there is no
// decoder delay. A window-buffer-size record has woken the wait: it is
// passed to the screen, whose present after the read asks for the new size.
// Every other record is passed over. A console that can no longer be read
// (it was closed) ends the program like a break, since nothing could ever be
// typed again.
#include <windows.h>

#include <array>
#include <string>

#include "platform/front/wincon/windows_console.h"
#include "platform/front/wincon/windows_keymap.h"
#include "platform/idle.h"
#include "platform/keyboard_service.h"
#include "platform/process.h"

namespace {

struct WindowsKeyboard {
  ConsoleKeyState state;
  std::string ready;  // key bytes read and not yet handed out
};
WindowsKeyboard keyboard;

ConsoleKeyRecord keyRecordOf(const KEY_EVENT_RECORD& key) {
  ConsoleKeyRecord record;
  record.keyDown = key.bKeyDown != FALSE;
  record.repeatCount = key.wRepeatCount;
  record.virtualKey = key.wVirtualKeyCode;
  record.scanCode = key.wVirtualScanCode;
  record.character = static_cast<char16_t>(key.uChar.UnicodeChar);
  record.controlState = key.dwControlKeyState;
  return record;
}

// Takes every record waiting, without waiting for more: the input handle is
// signalled while any record is there, so none may be left behind. Whether
// it is signalled is asked first: the count of records is a request to the
// console itself (under wine through its server to conhost and back), and
// a round reads the keyboard several times a tick.
void takeInput() {
  HANDLE input = windowsInput();
  for (;;) {
    if (WaitForSingleObject(input, 0) != WAIT_OBJECT_0) return;
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input, &waiting)) processBreak();
    if (waiting == 0) return;
    std::array<INPUT_RECORD, 64> records;
    DWORD got = 0;
    const DWORD asked = std::min<DWORD>(waiting, static_cast<DWORD>(records.size()));
    if (!ReadConsoleInputW(input, records.data(), asked, &got)) processBreak();
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == KEY_EVENT) {
        consoleKeyToCodes(keyboard.state, keyRecordOf(records[i].Event.KeyEvent), keyboard.ready);
      } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        windowsNoteSizeEvent();
      }
    }
    if (got < asked) return;
  }
}

// The next key byte, or -1; a break and the screen are seen to first.
int takeKey() {
  processPollSignals();
  if (keyboard.ready.empty()) takeInput();
  windowsPresent();
  if (keyboard.ready.empty()) return -1;
  int key = static_cast<unsigned char>(keyboard.ready.front());
  keyboard.ready.erase(0, 1);
  return key;
}

}  // namespace

// After a sleep, the key that ended it is returned at once.
int keyboardRead() {
  return idleReadKey(takeKey);
}

void keyboardFlush() {
  processPollSignals();
  takeInput();
  keyboard.state = ConsoleKeyState{};
  keyboard.ready.clear();
}

bool windowsKeysReady() {
  return !keyboard.ready.empty();
}
