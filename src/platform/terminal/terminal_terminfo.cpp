// What the terminal named by TERM can do, from its terminfo entry: the
// control strings the screen is drawn with and the motions of its cursor.
//
// Only the terminfo database is used (no curses screen): the screen keeps
// its own record of what the terminal shows (terminal_video.cpp), so this
// file only looks strings up and fills in their parameters. <term.h> turns
// every capability name into a macro, which is why it is included here and
// nowhere else, and the one macro that meets a name of ours is dropped.
#include <term.h>
#undef columns
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"
#include "platform/video.h"

namespace {

// The parameterised strings, as the entry holds them; null where it has none.
struct TerminfoMotions {
  const char* address = nullptr;        // cup: row and column
  const char* columnAddress = nullptr;  // hpa
  const char* rowAddress = nullptr;     // vpa
  const char* right = nullptr;          // cuf: columns to the right
  const char* left = nullptr;           // cub: columns to the left
};
TerminfoMotions motions;
bool loaded = false;

// Every motion filled in once, the first time it is asked for: drawing asks
// for the same few again and again, and filling in a terminfo string is the
// costly part of it. Addresses are kept for the cells, the other motions for
// places and distances below keptParameters.
struct FilledMotion {
  std::uint8_t length = 0;  // 0: not filled in yet; tooLong: never kept
  std::array<char, 15> text{};
};
constexpr std::uint8_t tooLong = 0xFF;
constexpr int keptParameters = 128;
std::array<FilledMotion, videoRows * videoColumns> filledAddresses;
std::array<std::array<FilledMotion, keptParameters>, 4> filledMotions;  // toColumn .. left
// A motion that is not kept, one of each kind, until that kind is asked for
// again.
std::array<std::string, 5> unkeptMotions;

const char* stringOrNull(const char* name) {
  const char* text = tigetstr(name);
  return text == nullptr || text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

// A string as it is sent: the padding ("$<5>") is for terminals that needed
// time to act, and nothing here is slow enough for it to matter.
void appendWithoutPadding(std::string& out, std::string_view text) {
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
}

std::string plainString(const char* name) {
  std::string result;
  if (const char* text = stringOrNull(name)) appendWithoutPadding(result, text);
  return result;
}

int numberOrZero(const char* name) {
  int value = tigetnum(name);
  return value > 0 ? value : 0;
}

}  // namespace

bool terminfoLoad(TerminalControls& controls) {
  if (!loaded) {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != 0) return false;
    loaded = true;
  }
  motions.address = stringOrNull("cup");
  motions.columnAddress = stringOrNull("hpa");
  motions.rowAddress = stringOrNull("vpa");
  motions.right = stringOrNull("cuf");
  motions.left = stringOrNull("cub");
  if (motions.address == nullptr) return false;

  controls = TerminalControls{};
  controls.enterScreen = plainString("smcup");
  controls.leaveScreen = plainString("rmcup");
  controls.clearScreen = plainString("clear");
  controls.clearToEnd = plainString("el");
  controls.hideCursor = plainString("civis");
  controls.showCursor = plainString("cnorm");
  controls.normal = plainString("sgr0");
  controls.reverse = plainString("rev");
  controls.blink = plainString("blink");
  controls.bold = plainString("bold");
  controls.invisible = plainString("invis");
  controls.carriageReturn = plainString("cr");
  controls.cursorLeft = plainString("cub1");
  controls.cursorDown = plainString("cud1");
  controls.autoMargins = tigetflag("am") > 0;
  controls.wrapPending = tigetflag("xenl") > 0;
  controls.moveInAttributes = tigetflag("msgr") > 0;
  controls.rows = numberOrZero("lines");
  controls.columns = numberOrZero("cols");
  return !controls.clearScreen.empty();
}

std::string_view terminfoMotion(TerminalMotion motion, int first, int second) {
  const char* text = nullptr;
  switch (motion) {
    case TerminalMotion::address:
      text = motions.address;
      break;
    case TerminalMotion::toColumn:
      text = motions.columnAddress;
      break;
    case TerminalMotion::toRow:
      text = motions.rowAddress;
      break;
    case TerminalMotion::right:
      text = motions.right;
      break;
    case TerminalMotion::left:
      text = motions.left;
      break;
  }
  if (text == nullptr) return {};
  FilledMotion* filled = nullptr;
  if (motion == TerminalMotion::address) {
    if (first >= 0 && first < videoRows && second >= 0 && second < videoColumns) {
      filled = &filledAddresses[first * videoColumns + second];
    }
  } else if (first >= 0 && first < keptParameters) {
    filled = &filledMotions[static_cast<int>(motion) - 1][first];
  }
  if (filled != nullptr && filled->length != 0 && filled->length != tooLong) {
    return {filled->text.data(), filled->length};
  }
  std::string& unkept = unkeptMotions[static_cast<int>(motion)];
  unkept.clear();
  appendWithoutPadding(unkept, tiparm(text, first, second));
  if (filled == nullptr || filled->length == tooLong) return unkept;
  if (unkept.empty() || unkept.size() > filled->text.size()) {
    filled->length = tooLong;
    return unkept;
  }
  filled->length = static_cast<std::uint8_t>(unkept.size());
  std::copy(unkept.begin(), unkept.end(), filled->text.begin());
  return {filled->text.data(), filled->length};
}
