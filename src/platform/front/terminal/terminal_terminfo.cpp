// What a terminal can do, read once from its terminfo entry into the plain
// record the renderer takes (platform/render.h).
//
// Only the terminfo database is used (no curses screen): the screen keeps
// its own record of what the terminal shows (terminal_video.cpp). <term.h>
// turns every capability name into a macro, which is why it is included here
// and nowhere else, and the one macro that meets a name of ours is dropped.
#include <term.h>
#undef columns
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/front/terminal/terminal.h"
#include "platform/render.h"
#include "platform/video.h"

namespace {

// A string as it is sent: the padding ("$<5>") is for terminals that needed
// time to act, and nothing here is slow enough for it to matter.
std::string withoutPadding(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '$' && at + 1 < text.size() && text[at + 1] == '<') {
      std::size_t end = text.find('>', at);
      if (end != std::string_view::npos) {
        at = end;
        continue;
      }
    }
    out.push_back(text[at]);
  }
  return out;
}

const char* stringOrNull(const char* name) {
  const char* text = tigetstr(name);
  return text == nullptr || text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

std::string stringOf(const char* name) {
  const char* text = stringOrNull(name);
  return text != nullptr ? withoutPadding(text) : std::string();
}

// Every address the renderer can ask for, filled in once: two thousand
// short strings, a fraction of a millisecond at start.
bool readAddresses(TerminalCapabilities& terminal) {
  const char* address = stringOrNull("cup");
  if (address == nullptr) return false;
  for (int row = 0; row < videoRows; ++row) {
    for (int column = 0; column < videoColumns; ++column) {
      terminal.cellAddresses[videoCell(row, column)] = withoutPadding(tiparm(address, row, column));
    }
  }
  return true;
}

int numberOrZero(const char* name) {
  int value = tigetnum(name);
  return value > 0 ? value : 0;
}

// acsc: pairs of a VT100 line-drawing character and the terminal's own.
void readLineDrawing(TerminalCapabilities& terminal) {
  std::string pairs = stringOf("acsc");
  for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
    auto vt100 = static_cast<unsigned char>(pairs[at]);
    if (vt100 < terminal.lineDrawing.size()) terminal.lineDrawing[vt100] = pairs[at + 1];
  }
  if (terminal.lineDrawingOff.empty()) terminal.lineDrawingOn.clear();
}

}  // namespace

bool terminfoRead(const char* name, TerminalCapabilities& terminal) {
  int error = 0;
  if (setupterm(name, STDOUT_FILENO, &error) != 0) return false;
  using Terminal = TerminalCapabilities;
  const std::pair<std::string Terminal::*, const char*> strings[] = {
      {&Terminal::enterScreen, "smcup"},
      {&Terminal::leaveScreen, "rmcup"},
      {&Terminal::clearScreen, "clear"},
      {&Terminal::clearToEnd, "el"},
      {&Terminal::hideCursor, "civis"},
      {&Terminal::showCursor, "cnorm"},
      {&Terminal::carriageReturn, "cr"},
      {&Terminal::normal, "sgr0"},
      {&Terminal::bold, "bold"},
      {&Terminal::reverse, "rev"},
      {&Terminal::blink, "blink"},
      {&Terminal::standout, "smso"},
      {&Terminal::lineDrawingOn, "smacs"},
      {&Terminal::lineDrawingOff, "rmacs"},
      {&Terminal::lineDrawingEnable, "enacs"}};
  for (auto [field, capability] : strings) terminal.*field = stringOf(capability);
  readLineDrawing(terminal);
  bool addressed = readAddresses(terminal);
  terminal.autoMargins = tigetflag("am") > 0;
  terminal.wrapPending = tigetflag("xenl") > 0;
  terminal.moveInAttributes = tigetflag("msgr") > 0;
  terminal.rows = numberOrZero("lines");
  terminal.columns = numberOrZero("cols");
  del_curterm(cur_term);
  return addressed && !terminal.clearScreen.empty();
}

// The locale is set only for the question: the game's own character tests
// stay those of "C" whatever the user's locale says.
bool terminalLocaleIsUtf8() {
  std::string before = std::setlocale(LC_CTYPE, nullptr);
  bool utf8 =
      std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}
