// The floor of the Windows console benchmark (bench/wine/wine_round_bench.cpp):
// the smallest Windows console program that does the game's work in a round,
// run under wine in the same pseudo-terminal as velox.exe.
//
// It takes the console as the game does under wine (key records only, a
// screen buffer of its own drawn with cell calls), draws a whole 80x25
// screen once, and then waits on its input with the game's 55 ms tick: at
// every tick it writes the four cells of a lap time, and a key is answered
// with the cells a hit changes (a row of the line typed and the counters);
// q ends it.
#include <windows.h>

#include <array>
#include <cwchar>

namespace {

constexpr DWORD tickMs = 55;
constexpr SHORT columns = 80;
constexpr SHORT rows = 25;
constexpr SHORT hitCells = 40;

// Writes `text` at row, column in the console's default colours.
void writeCells(HANDLE buffer, SHORT row, SHORT column, const wchar_t* text, SHORT length) {
  std::array<CHAR_INFO, columns> cells{};
  for (SHORT i = 0; i < length; ++i) {
    cells[i].Char.UnicodeChar = text[i];
    cells[i].Attributes = 0x07;
  }
  SMALL_RECT region{column, row, static_cast<SHORT>(column + length - 1), row};
  WriteConsoleOutputW(buffer, cells.data(), {length, 1}, {0, 0}, &region);
}

}  // namespace

int main() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  HANDLE buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  SetConsoleActiveScreenBuffer(buffer);
  std::array<wchar_t, columns> line{};
  line.fill(L'x');
  for (SHORT row = 0; row < rows; ++row) writeCells(buffer, row, 0, line.data(), columns);

  unsigned tick = 0, hits = 0;
  for (;;) {
    if (WaitForSingleObject(input, tickMs) == WAIT_TIMEOUT) {
      wchar_t lap[8];
      std::swprintf(lap, 8, L"%04u", ++tick % 10000);
      writeCells(buffer, 13, 40, lap, 4);
      continue;
    }
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) return 0;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    if (record.Event.KeyEvent.uChar.UnicodeChar == L'q') return 0;
    line.fill(static_cast<wchar_t>(L'a' + ++hits % 26));
    writeCells(buffer, 9, 20, line.data(), hitCells);
  }
}
