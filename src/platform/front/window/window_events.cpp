// Keyboard service for the window: SDL's key and text events turned into
// the key bytes of the old keyboard service through the shared key codes
// (platform/keycodes.h).
//
// A key event gives the keys that have no character: Esc, Enter, Backspace,
// Tab, the cursor and function keys, and any key with Ctrl or Alt held (Ctrl
// with a letter 1 to 26, Ctrl-C 3, Alt with a letter 0 and its scan code). A
// text event gives the typed characters, UTF-8 decoded by the one key decoder
// into their code page 437 bytes, so a layout's dead keys and compose work as
// the system does them. Esc is a key event of its own and acts at once; a
// held key repeats as the system's keyboard repeat sends it. Alt+Enter
// switches full screen and is no key of the game's.
#include <SDL.h>

#include <string>

#include "platform/front/window/window.h"
#include "platform/idle.h"
#include "platform/keyboard_service.h"
#include "platform/keycodes.h"
#include "platform/keydecoder.h"
#include "platform/process.h"

namespace {

struct WindowKeys {
  KeyDecoder text;    // only ever fed text, so nothing is pending after a character
  std::string ready;  // key bytes not yet read
};
WindowKeys keys;

unsigned modifiersOf(std::uint16_t mod) {
  unsigned modifiers = 0;
  if (mod & KMOD_SHIFT) modifiers |= keyShift;
  if (mod & KMOD_CTRL) modifiers |= keyCtrl;
  if (mod & KMOD_LALT) modifiers |= keyAlt;  // the right Alt is AltGr on many layouts
  return modifiers;
}

bool namedKey(SDL_Keycode sym, NamedKey& key) {
  struct Name {
    SDL_Keycode sym;
    NamedKey key;
  };
  static constexpr Name names[] = {
      {SDLK_UP, keyUp},       {SDLK_DOWN, keyDown},     {SDLK_LEFT, keyLeft},
      {SDLK_RIGHT, keyRight}, {SDLK_HOME, keyHome},     {SDLK_END, keyEnd},
      {SDLK_PAGEUP, keyPgUp}, {SDLK_PAGEDOWN, keyPgDn}, {SDLK_INSERT, keyIns},
      {SDLK_DELETE, keyDel},  {SDLK_F1, keyF1},         {SDLK_F2, keyF2},
      {SDLK_F3, keyF3},       {SDLK_F4, keyF4},         {SDLK_F5, keyF5},
      {SDLK_F6, keyF6},       {SDLK_F7, keyF7},         {SDLK_F8, keyF8},
      {SDLK_F9, keyF9},       {SDLK_F10, keyF10},       {SDLK_F11, keyF11},
      {SDLK_F12, keyF12},
  };
  for (const Name& name : names) {
    if (name.sym == sym) {
      key = name.key;
      return true;
    }
  }
  return false;
}

// The character code a key reports, or 0 for a key the text event gives.
char32_t reportedCode(SDL_Keycode sym, unsigned modifiers) {
  switch (sym) {
    case SDLK_ESCAPE:
      return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    default:
      break;
  }
  // With Ctrl or Alt the system sends no text (or not the key's): the key
  // itself says which letter or digit it was.
  const bool letterOrDigit = (sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9) ||
                             sym == SDLK_MINUS || sym == SDLK_EQUALS;
  if ((modifiers & (keyCtrl | keyAlt)) && letterOrDigit) return static_cast<char32_t>(sym);
  return 0;
}

void takeKeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keycode sym = event.keysym.sym;
  const unsigned modifiers = modifiersOf(event.keysym.mod);
  if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (modifiers & keyAlt)) {
    if (!event.repeat) windowToggleFullScreen();
    return;
  }
  NamedKey key{};
  if (namedKey(sym, key)) {
    putNamed(keys.ready, key, modifiers);
  } else if (const char32_t code = reportedCode(sym, modifiers)) {
    putReportedKey(keys.ready, code, modifiers);
  }
}

void takeText(const char* text) {
  // A Ctrl or Alt key came as a key event already.
  if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) return;
  const std::int64_t now = SDL_GetTicks();
  for (const char* p = text; *p; ++p) {
    keyDecoderFeed(keys.text, static_cast<std::uint8_t>(*p), now, keys.ready);
  }
}

void takeEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      windowNoteClose();
      break;
    case SDL_KEYDOWN:
      takeKeyDown(event.key);
      break;
    case SDL_TEXTINPUT:
      takeText(event.text.text);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        windowNoteClose();
      } else {
        windowNeedsRedraw();  // shown, exposed, resized, moved to another display ...
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      windowNeedsRedraw();
      break;
    default:
      break;
  }
}

// The next key byte, or -1; the events, the signals and the screen are seen
// to first.
int takeKey() {
  windowTakeEvents();
  processPollSignals();
  windowPresent();
  if (keys.ready.empty()) return -1;
  const int key = static_cast<unsigned char>(keys.ready.front());
  keys.ready.erase(0, 1);
  return key;
}

}  // namespace

void windowTakeEvents() {
  if (!windowIsOpen()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) takeEvent(event);
}

void windowWaitEvents(std::int64_t timeoutMs) {
  if (!windowIsOpen()) return;
  SDL_Event event;
  const bool came = timeoutMs < 0 ? SDL_WaitEvent(&event) == 1
                                  : SDL_WaitEventTimeout(&event, static_cast<int>(timeoutMs)) == 1;
  if (came) takeEvent(event);
  windowTakeEvents();
}

bool windowKeysReady() {
  return !keys.ready.empty();
}

void windowWaitForKeyOrClose() {
  windowPresent();
  SDL_Event event;
  while (windowIsOpen()) {
    const std::int64_t next = windowNextPhaseChangeMs();
    const std::int64_t wait = next < 0 ? -1 : std::max<std::int64_t>(next - SDL_GetTicks(), 0);
    const bool came = wait < 0 ? SDL_WaitEvent(&event) == 1
                               : SDL_WaitEventTimeout(&event, static_cast<int>(wait)) == 1;
    if (came) {
      if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN ||
          (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        return;
      }
      if (event.type == SDL_WINDOWEVENT) windowNeedsRedraw();
    }
    if (windowBreakPending()) return;
    windowPresent();
  }
}

// After a sleep, the key that ended it is returned at once.
int keyboardRead() {
  return idleReadKey(takeKey);
}

void keyboardFlush() {
  windowTakeEvents();
  processPollSignals();
  keyDecoderFlush(keys.text);
  keys.ready.clear();
}
