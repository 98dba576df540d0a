// The terminal renderer against a terminal emulator: for each terminfo entry,
// hand-picked and random changes of cells, attributes and cursor are
// rendered and fed to libvterm set up as that terminal, and the emulated
// screen must show the cells wanted, glyph for glyph and attribute for
// attribute. Beside it: the choices that are not visible on the screen (the
// corner cell, clearing), and the game itself in a locale without UTF-8 and
// without TERM. The Windows console's fixed record is one more entry,
// "windows-console".
#include "platform/render.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "e2e/pty_harness.h"
#include "platform/cp437.h"
#include "platform/front/terminal/terminal.h"
#include "platform/video.h"
#include "support/cp437_reference.h"

namespace {

// The shown and the wanted image cannot change places in a call.
static_assert(std::is_invocable_v<decltype(&renderFrame), const TerminalCapabilities&, ShownImage,
                                  WantedImage, TerminalSize>);
static_assert(!std::is_invocable_v<decltype(&renderFrame), const TerminalCapabilities&, WantedImage,
                                   ShownImage, TerminalSize>);
static_assert(!std::is_invocable_v<decltype(&renderFrame), const TerminalCapabilities&, ScreenImage,
                                   ScreenImage, TerminalSize>);

using Cells = std::array<std::uint8_t, videoBytes>;

// Entries of our own, built with tic into a temporary directory that
// TERMINFO names before any entry is read. velox-bare has no column or row
// address, no clearing to the end of a row, no blink, no bold, no line
// drawing, and moves on as soon as its last column is written; its standout
// is underlining, so a test can tell it from reverse video.
constexpr const char* testEntries =
    "velox-bare|test terminal with few capabilities,\n"
    "\thpa@, vpa@, el@, xenl@, blink@, bold@, acsc@, smacs@, rmacs@, enacs@,\n"
    "\tsmso=\\E[4m, use=xterm-256color,\n";

// The directory lives as long as the process and goes with it.
struct TestEntries {
  std::string directory =
      (std::filesystem::temp_directory_path() / "velox-terminfo-XXXXXX").string();
  bool built = false;

  TestEntries() {
    if (mkdtemp(directory.data()) == nullptr) {
      directory.clear();
      return;
    }
    std::string source = directory + "/entries.src";
    std::ofstream(source) << testEntries;
    std::string command = "tic -x -o '" + directory + "' '" + source + "' 2>/dev/null";
    built = std::system(command.c_str()) == 0;
    setenv("TERMINFO", directory.c_str(), 1);
  }
  ~TestEntries() {
    std::error_code ignored;
    if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
  }
};

void useTestEntries() {
  static const TestEntries entries;
  ASSERT_TRUE(entries.built) << "tic could not build the test entries";
}

TerminalCapabilities readEntry(const char* name, bool utf8) {
  if (std::string_view(name) == "windows-console") return virtualTerminalConsole();
  useTestEntries();
  TerminalCapabilities terminal;
  terminal.utf8 = utf8;
  EXPECT_TRUE(terminfoRead(name, terminal)) << name;
  return terminal;
}

Cells blankCells() {
  Cells cells{};
  for (std::size_t at = 0; at < cells.size(); at += 2) cells[at + 1] = 0x07;
  return cells;
}

void put(Cells& cells, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < videoColumns; ++i) {
    std::size_t at =
        static_cast<std::size_t>(row * videoColumns + column + static_cast<int>(i)) * 2;
    cells[at] = static_cast<std::uint8_t>(text[i]);
    cells[at + 1] = attribute;
  }
}

// The five attributes the game uses: invisible, normal, reverse, blinking,
// reverse blinking.
constexpr std::array<std::uint8_t, 5> gameAttributes = {0x00, 0x07, 0x70, 0x87, 0xF0};

// One step of a case: the cells and the cursor wanted.
struct Frame {
  Cells cells;
  bool cursorShown = false;
  int cursorRow = 0, cursorColumn = 0;
};

// --- The emulator ---

struct Emulator {
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  bool cursorVisible = true;

  static int property(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
      static_cast<Emulator*>(user)->cursorVisible = value->boolean;
    }
    return 1;
  }

  Emulator(TerminalSize size, bool utf8) {
    static const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, property,
                                                   nullptr, nullptr, nullptr, nullptr};
    vterm = vterm_new(size.rows, size.columns);
    vterm_set_utf8(vterm, utf8);
    screen = vterm_obtain_screen(vterm);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vterm); }

  void feed(const std::string& bytes) { vterm_input_write(vterm, bytes.data(), bytes.size()); }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
  }

  VTermPos cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm), &position);
    return position;
  }
};

// What libvterm shows for a VT100 line-drawing character.
std::uint32_t lineDrawingGlyph(char vt100) {
  static std::array<std::uint32_t, 128> glyphs{};
  const auto index = static_cast<std::size_t>(static_cast<unsigned char>(vt100) % 128);
  if (glyphs[index] == 0) {
    Emulator emulator({1, 4}, false);
    emulator.feed(std::string("\x1b(0") + vt100);
    glyphs[index] = emulator.cell(0, 0).chars[0];
  }
  return glyphs[index];
}

// --- What a cell must look like ---

struct Look {
  std::uint32_t glyph;
  bool bold, blink, reverse, underline;
};

bool operator==(const Look& a, const Look& b) {
  return a.glyph == b.glyph && a.bold == b.bold && a.blink == b.blink && a.reverse == b.reverse &&
         a.underline == b.underline;
}

std::ostream& operator<<(std::ostream& out, const Look& look) {
  return out << "U+" << std::hex << look.glyph << std::dec << (look.bold ? " bold" : "")
             << (look.blink ? " blink" : "") << (look.reverse ? " reverse" : "")
             << (look.underline ? " underline" : "");
}

Look shownLook(const VTermScreenCell& cell) {
  return {cell.chars[0] == 0 ? U' ' : cell.chars[0], cell.attrs.bold != 0, cell.attrs.blink != 0,
          cell.attrs.reverse != 0, cell.attrs.underline != 0};
}

// The glyph without UTF-8: the terminal's line drawing where it has the
// character, else the ASCII stand-in.
std::uint32_t singleByteGlyph(const TerminalCapabilities& terminal, std::uint8_t byte) {
  char vt100 = cp437LineDrawing(byte);
  const auto at = static_cast<unsigned char>(vt100);
  if (vt100 != 0 && terminal.lineDrawing[at] != 0 && !terminal.lineDrawingOn.empty()) {
    return lineDrawingGlyph(terminal.lineDrawing[at]);
  }
  return static_cast<unsigned char>(cp437AsciiStandIn(byte));
}

// Dark on dark is a blank; blinking cells blink where the terminal can, and
// are bold, or in standout where there is no bold, so they stand out where
// it cannot.
Look wantedLook(const TerminalCapabilities& terminal, const std::uint8_t* cell) {
  std::uint8_t attribute = cell[1];
  if (attribute == 0x00) return {U' ', false, false, false, false};
  std::uint8_t byte = cell[0] == 0 ? ' ' : cell[0];
  bool blinking = attribute & 0x80;
  bool hasBold = !terminal.bold.empty();
  return {terminal.utf8 ? referenceGlyph(byte) : singleByteGlyph(terminal, byte),
          blinking && hasBold, blinking && !terminal.blink.empty(), (attribute & 0x70) == 0x70,
          blinking && !hasBold};
}

// --- The cases ---

std::mt19937 randomFor(const char* name) {
  std::seed_seq seed(name, name + std::strlen(name));
  return std::mt19937(seed);
}

Cells randomCells(std::mt19937& random) {
  Cells cells;
  for (std::size_t at = 0; at < cells.size(); at += 2) {
    cells[at] = static_cast<std::uint8_t>(random());
    cells[at + 1] = gameAttributes[random() % gameAttributes.size()];
  }
  return cells;
}

// A screen like the game's: text, big digits, the start lights, a blinking
// field and reverse video.
Cells gameLikeCells() {
  Cells cells = blankCells();
  put(cells, 0, 0, "VELOX ver1.07h", 0x70);
  put(cells, 0, 32, "BOB", 0x70);
  put(cells, 1, 33, "GP mode", 0x87);
  put(cells, 3, 4, "\xDB\xDB\xDB  \xDB \xDB", 0x07);
  put(cells, 4, 4, "\xDB \xDB  \xDB\xDB\xDB\x02", 0x07);
  put(cells, 6, 2, "\x01 \x01 \x02 ", 0x07);
  put(cells, 8, 0, "quick brown fox 123", 0x07);
  put(cells, 9, 3, "\xDC", 0xF0);
  put(cells, 12, 12, "Try again? (Y/N)", 0x87);
  return cells;
}

// Every attribute after every other along a row (each ordered pair once),
// and, shifted by one cell in the next frame, every attribute turned into
// every other.
std::vector<Frame> attributeOrders() {
  std::vector<std::size_t> sequence;
  for (std::size_t a = 0; a < 5; ++a) {
    for (std::size_t b = 0; b < 5; ++b) sequence.insert(sequence.end(), {a, b});
  }
  std::vector<Frame> frames;
  for (std::size_t shift = 0; shift < 2; ++shift) {
    Frame frame{blankCells()};
    for (int row = 0; row < 3; ++row) {
      for (std::size_t i = 0; i < sequence.size(); ++i) {
        const std::size_t attribute = sequence[std::min(i + shift, sequence.size() - 1)];
        put(frame.cells, row * 2, static_cast<int>(i),
            std::string(1, "AbZ\xDB\xC4"[static_cast<std::size_t>(row) + i % 3]),
            gameAttributes[attribute]);
      }
    }
    frames.push_back(frame);
  }
  return frames;
}

std::vector<Frame> handPickedFrames() {
  std::vector<Frame> frames;
  Frame game{gameLikeCells()};
  frames.push_back(game);
  Frame corner = game;
  put(corner.cells, videoRows - 1, videoColumns - 1, "Z", 0xF0);
  put(corner.cells, videoRows - 1, 0, "bottom", 0x70);
  frames.push_back(corner);
  std::mt19937 random = randomFor("full");
  frames.push_back(Frame{randomCells(random)});
  frames.push_back(Frame{randomCells(random)});  // every cell changed at once
  Frame invisible{};
  for (std::size_t at = 0; at < videoBytes; at += 2) invisible.cells[at] = 'X';
  frames.push_back(invisible);
  frames.push_back(Frame{randomCells(random)});
  Frame tails = frames.back();
  for (int row = 0; row < videoRows; ++row) {
    put(tails.cells, row, row * 3, std::string(videoColumns, ' '), 0x07);
  }
  frames.push_back(tails);
  for (const Frame& frame : attributeOrders()) frames.push_back(frame);
  Frame prompt{gameLikeCells(), true, 8, 11};
  frames.push_back(prompt);
  prompt.cursorColumn = 12;
  put(prompt.cells, 8, 11, "b", 0x07);
  frames.push_back(prompt);
  frames.push_back(Frame{blankCells()});
  return frames;
}

// Changes of a few cells to a few hundred, now and then the cursor shown,
// the end of a row blanked or the whole screen cleared.
std::vector<Frame> randomFrames(const char* name) {
  std::mt19937 random = randomFor(name);
  std::vector<Frame> frames;
  Frame frame{gameLikeCells()};
  for (int step = 0; step < 60; ++step) {
    int changes = std::array{1, 2, 5, 40, 300}[random() % 5];
    for (int i = 0; i < changes; ++i) {
      std::size_t at = (random() % (videoRows * videoColumns)) * 2;
      frame.cells[at] = static_cast<std::uint8_t>(random());
      frame.cells[at + 1] = gameAttributes[random() % gameAttributes.size()];
    }
    if (random() % 6 == 0) {
      int row = static_cast<int>(random() % videoRows);
      int column = static_cast<int>(random() % videoColumns);
      put(frame.cells, row, column, std::string(videoColumns, '\0'), 0x07);
    }
    if (random() % 20 == 0) frame.cells = blankCells();
    frame.cursorShown = random() % 4 == 0;
    frame.cursorRow = static_cast<int>(random() % videoRows);
    frame.cursorColumn = static_cast<int>(random() % videoColumns);
    frames.push_back(frame);
  }
  return frames;
}

struct EntryCase {
  const char* name;
  bool utf8;
  TerminalSize size;
};

std::ostream& operator<<(std::ostream& out, const EntryCase& entry) {
  return out << entry.name << (entry.utf8 ? "" : " without UTF-8") << " " << entry.size.columns
             << "x" << entry.size.rows;
}

// Compares every cell the terminal covers, and the cursor; false at the
// first difference.
bool screenMatches(const Emulator& emulator, const TerminalCapabilities& terminal,
                   const EntryCase& entry, const Frame& wanted, const std::string& where) {
  int rows = std::min(entry.size.rows, videoRows);
  int columns = std::min(entry.size.columns, videoColumns);
  bool cornerUnwritable = terminal.autoMargins && !terminal.wrapPending &&
                          entry.size.rows <= videoRows && entry.size.columns <= videoColumns;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (cornerUnwritable && row == entry.size.rows - 1 && column == entry.size.columns - 1) {
        continue;
      }
      VTermScreenCell shown = emulator.cell(row, column);
      Look expected = wantedLook(terminal, &wanted.cells[videoCell(row, column) * 2]);
      if (!(shownLook(shown) == expected) || shown.width != 1) {
        ADD_FAILURE() << entry << ", " << where << ": cell row " << row << " column " << column
                      << " shows " << shownLook(shown) << " width " << int(shown.width)
                      << ", wanted " << expected;
        return false;
      }
    }
  }
  if (wanted.cursorShown) {
    VTermPos cursor = emulator.cursor();
    EXPECT_EQ(cursor.row, wanted.cursorRow) << entry << ", " << where;
    EXPECT_EQ(cursor.col, wanted.cursorColumn) << entry << ", " << where;
  }
  if (!terminal.hideCursor.empty()) {
    EXPECT_EQ(emulator.cursorVisible, wanted.cursorShown) << entry << ", " << where;
  }
  return true;
}

// Renders the frames one after the other onto the emulator; after each the
// emulated screen must be the frame.
void renderAndCompare(const EntryCase& entry, const std::vector<Frame>& frames,
                      const std::string& kind) {
  TerminalCapabilities terminal = readEntry(entry.name, entry.utf8);
  Emulator emulator(entry.size, entry.utf8);
  Frame shown{};  // the cells as the game starts: all 00h, 07h
  shown.cells = blankCells();
  emulator.feed(renderTake(terminal) +
                renderWhole(terminal, ScreenImage{shown.cells.data()}, entry.size));
  for (std::size_t step = 0; step < frames.size(); ++step) {
    const Frame& wanted = frames[step];
    ScreenImage before{shown.cells.data(), shown.cursorShown, shown.cursorRow, shown.cursorColumn};
    ScreenImage after{wanted.cells.data(), wanted.cursorShown, wanted.cursorRow,
                      wanted.cursorColumn};
    emulator.feed(renderFrame(terminal, ShownImage{before}, WantedImage{after}, entry.size));
    shown = wanted;
    shown.cursorShown = shownAs(after, entry.size).cursorShown;
    if (!screenMatches(emulator, terminal, entry, shown, kind + " step " + std::to_string(step))) {
      return;
    }
  }
  // A whole redraw over what is there gives the same screen.
  const Frame& last = frames.back();
  emulator.feed(renderWhole(terminal, ScreenImage{last.cells.data()}, entry.size));
  screenMatches(emulator, terminal, entry, Frame{last.cells}, kind + " whole");
}

const EntryCase entryCases[] = {
    {"xterm-256color", true, {25, 80}},
    {"xterm-256color", true, {30, 100}},
    {"xterm-256color", true, {16, 41}},
    {"xterm-256color", false, {25, 80}},
    {"screen-256color", true, {25, 80}},
    {"tmux-256color", true, {25, 80}},
    {"linux", true, {25, 80}},
    {"linux", false, {25, 80}},
    {"vt100", true, {25, 80}},
    {"vt100", false, {24, 80}},
    {"xterm-mono", true, {25, 80}},
    {"xterm-mono", false, {25, 80}},
    {"rxvt-unicode", true, {25, 80}},
    {"velox-bare", true, {25, 80}},
    {"velox-bare", false, {25, 80}},
    {"windows-console", true, {25, 80}},
    {"windows-console", true, {30, 120}},
    {"windows-console", true, {16, 41}},
};

TEST(TerminalRenderer, EveryEntryShowsTheCellsWanted) {
  for (const EntryCase& entry : entryCases) {
    renderAndCompare(entry, handPickedFrames(), "hand-picked");
    renderAndCompare(entry, randomFrames(entry.name), "random");
  }
}

// Without UTF-8 every glyph is one printable ASCII character or one of the
// terminal's line-drawing characters; the single lines of the boxes are the
// same glyphs as with UTF-8.
TEST(TerminalRenderer, WithoutUtf8EveryGlyphTakesOneColumn) {
  for (int byte = 0; byte < 256; ++byte) {
    char standIn = cp437AsciiStandIn(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(standIn >= 0x20 && standIn < 0x7F) << byte;
    bool blank = byte == 0x00 || byte == 0x20 || byte == 0xFF;
    EXPECT_EQ(standIn == ' ', blank) << byte;
  }
  for (int byte : {0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5}) {
    char vt100 = cp437LineDrawing(static_cast<std::uint8_t>(byte));
    ASSERT_NE(vt100, 0) << byte;
    EXPECT_EQ(lineDrawingGlyph(vt100), referenceGlyph(static_cast<std::uint8_t>(byte))) << byte;
  }
}

// A terminal that moves on as soon as its last cell is written would scroll
// the whole screen up: the bottom right cell is left as it is there, and
// drawn on a terminal that waits to wrap.
TEST(TerminalRenderer, TheCornerCellIsDrawnOnlyWhereItCannotScroll) {
  Cells before = blankCells(), after = blankCells();
  put(after, videoRows - 1, videoColumns - 1, "Z", 0x07);
  for (auto [name, drawn] : {std::pair{"velox-bare", false}, {"xterm-256color", true}}) {
    TerminalCapabilities terminal = readEntry(name, true);
    std::string bytes = renderFrame(terminal, ShownImage{ScreenImage{before.data()}},
                                    WantedImage{ScreenImage{after.data()}}, {25, 80});
    EXPECT_EQ(bytes.find('Z') != std::string::npos, drawn) << name;
    bytes = renderFrame(terminal, ShownImage{ScreenImage{before.data()}},
                        WantedImage{ScreenImage{after.data()}}, {26, 80});
    EXPECT_NE(bytes.find('Z'), std::string::npos) << name << " with a row below";
  }
}

// Blanking many cells is one control string: the screen's clear when little
// is to be left showing, the row's clear to its end for the end of a row;
// a terminal without the latter writes blanks.
TEST(TerminalRenderer, BlankingChoosesTheClearThatPays) {
  std::mt19937 random = randomFor("clear");
  Cells full = randomCells(random);
  for (std::size_t at = 1; at < full.size(); at += 2) full[at] = 0x07;
  Cells blank = blankCells();
  Cells rowEnds = full;
  put(rowEnds, 3, 20, std::string(60, ' '), 0x07);
  Cells oneCell = full;
  put(oneCell, 3, 20, " ", 0x07);

  TerminalCapabilities xterm = readEntry("xterm-256color", true);
  TerminalCapabilities bare = readEntry("velox-bare", true);
  struct Case {
    const TerminalCapabilities& terminal;
    const Cells& to;
    std::string expected;
    std::size_t longest;
  };
  const Case cases[] = {
      {xterm, blank, "\x1b[H\x1b[2J", 20},  // the whole screen: one clear
      {xterm, rowEnds, "\x1b[K", 20},       // the end of a row: one clear to its end
      {xterm, oneCell, " ", 12},            // one cell: a blank
      {bare, rowEnds, std::string(60, ' '), 80},
  };
  for (const Case& c : cases) {
    std::string bytes = renderFrame(c.terminal, ShownImage{ScreenImage{full.data()}},
                                    WantedImage{ScreenImage{c.to.data()}}, {25, 80});
    EXPECT_NE(bytes.find(c.expected), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_LE(bytes.size(), c.longest) << testing::PrintToString(bytes);
  }
}

// The game in a locale without UTF-8: not one byte of its screen is outside
// ASCII, and the big letters of the sign-in are drawn with stand-ins.
TEST(TerminalRenderer, ALocaleWithoutUtf8GetsOneByteAGlyph) {
  PtyRun run;
  PtyOptions options;
  options.environment = {"LANG=C"};
  ASSERT_TRUE(ptyStart(run, options));
  ASSERT_TRUE(ptyWaitFor(run, [&] { return ptyRowHas(run, 9, "Your Name?"); }))
      << ptyScreenText(run);
  EXPECT_EQ(std::count_if(run.output.begin(), run.output.end(), [](char c) { return c & 0x80; }),
            0);
  EXPECT_NE(ptyScreenText(run).find("#  # ####"), std::string::npos) << ptyScreenText(run);
  ptyFinish(run);
}

// Standard error's log, made while the game owns the terminal, goes when
// nothing was written to it: whichever way the game ends, the temporary
// folder is as it was.
TEST(TerminalRenderer, TheGameLeavesNothingInTheTemporaryFolder) {
  std::string folder = (std::filesystem::temp_directory_path() / "velox-tmpdir-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  struct Case {
    const char* how;
    std::vector<std::string> environment;
    std::function<void(PtyRun&)> end;
  };
  const Case cases[] = {
      {"Ctrl-C at the name prompt", {}, [](PtyRun& run) { ptyCtrl(run, 'c'); }},
      {"SIGTERM", {}, [](PtyRun& run) { kill(run.gamePid, SIGTERM); }},
      {"SIGQUIT (a fatal signal)", {}, [](PtyRun& run) { kill(run.gamePid, SIGQUIT); }},
      {"an unknown terminal type", {"TERM=velox-none"}, [](PtyRun&) {}},
  };
  for (const Case& c : cases) {
    PtyRun run;
    PtyOptions options;
    options.environment = c.environment;
    options.environment.push_back("TMPDIR=" + folder);
    ASSERT_TRUE(ptyStart(run, options)) << c.how;
    if (c.environment.empty()) {
      ASSERT_TRUE(ptyWaitFor(run, [&] { return ptyRowHas(run, 9, "Your Name?"); }))
          << c.how << "\n"
          << ptyScreenText(run);
    }
    c.end(run);
    EXPECT_TRUE(ptyWaitExit(run)) << c.how;
    ptyFinish(run);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(left.empty()) << c.how << " left " << testing::PrintToString(left);
    for (const std::string& name : left) std::filesystem::remove(folder + "/" + name);
  }
  std::filesystem::remove(folder);
}

TEST(TerminalRenderer, TermUnsetIsSaidSo) {
  PtyRun run;
  PtyOptions options;
  options.environment = {"TERM="};
  ASSERT_TRUE(ptyStart(run, options));
  ASSERT_TRUE(ptyWaitExit(run));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("velox: TERM is not set"), std::string::npos) << run.output;
  ptyFinish(run);
}

}  // namespace
