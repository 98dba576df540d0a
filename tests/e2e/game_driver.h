// Playing a round of the real binary through the pty harness: where the
// cursor mark stands, which character the line expects there, the counters
// of the status line, and libfaketime for running the game's clock from
// outside, and the bytes of the files it wrote. Shared by the end-to-end
// tests and the round benchmark.
//
// Header-only, on top of pty_harness.h.
#pragma once

#include <glob.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/pty_harness.h"

constexpr std::uint32_t cursorMarkGlyph = 0x2584;  // "▄" under the next character to type
constexpr int lineRow = 9;
constexpr int echoRow = 10;

// libfaketime's preload library wherever the system's multiarch layout put
// it; empty when it is not installed.
inline std::string findFaketimeLibrary() {
  for (const char* pattern :
       {"/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
        "/usr/lib64/faketime/libfaketime.so.1"}) {
    glob_t found{};
    if (glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
      std::string path = found.gl_pathv[0];
      globfree(&found);
      return path;
    }
    globfree(&found);
  }
  return "";
}

// The environment that starts the game's clock at start ("2026-12-08
// 10:00:00") and runs it speed times as fast.
inline std::vector<std::string> fakedClock(const std::string& library, const std::string& start,
                                           int speed) {
  return {"LD_PRELOAD=" + library, "FAKETIME=@" + start + " x" + std::to_string(speed)};
}

// The whole of a file, or nothing when it cannot be read.
inline std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The column of the cursor mark on the echo row, or 0 while there is none.
inline int markColumn(const PtyRun& run) {
  for (int column = 1; column <= 40; ++column) {
    if (ptyCell(run, column, echoRow).chars[0] == cursorMarkGlyph) return column;
  }
  return 0;
}

// The line being typed: row 9 once the round shows one (plain ASCII then).
inline std::string shownLine(const PtyRun& run) {
  return ptyRow(run, lineRow);
}

// The status line's counters: hits in columns 23 to 26, misses in 30 and 31.
struct RoundCounters {
  int hits = -1;
  int misses = -1;
};

inline RoundCounters shownCounters(const PtyRun& run) {
  const std::string row = ptyRow(run, 1);
  RoundCounters counters;
  if (row.size() < 31 || row.compare(26, 3, " M:") != 0) return counters;
  counters.hits = std::atoi(row.substr(22, 4).c_str());
  counters.misses = std::atoi(row.substr(29, 2).c_str());
  return counters;
}

inline bool countersShow(const PtyRun& run, int hits, int misses) {
  const RoundCounters counters = shownCounters(run);
  return counters.hits == hits && counters.misses == misses;
}

// Where the next key goes: the mark's column, the character above it and
// the counters before the key.
struct TypingPoint {
  int column = 0;
  char expected = 0;
  int lineLength = 0;
  RoundCounters counters;
};

// True when the mark stands under a character of the line. The game sends a
// screen update row by row, top to bottom, and a read of the terminal may
// end anywhere in it; the mark on row 10 comes after the line on row 9 and
// the counters on row 1, so once it is there they are whole.
inline bool typingPointShown(const PtyRun& run, TypingPoint& point) {
  point.column = markColumn(run);
  if (point.column == 0) return false;
  const std::string line = shownLine(run);
  point.lineLength = static_cast<int>(line.size());
  if (point.column > point.lineLength) return false;  // the line is done; a new one comes
  point.expected = line[static_cast<std::size_t>(point.column - 1)];
  point.counters = shownCounters(run);
  return point.counters.hits >= 0;
}

inline bool waitForTypingPoint(PtyRun& run, TypingPoint& point, int timeoutMs = ptyDeadlineMs) {
  return ptyWaitFor(
      run, [&] { return typingPointShown(run, point); }, timeoutMs);
}

// A hit's whole update is there once the mark stands behind the echo (or,
// after the line's last character, at the start of the next line); a miss's
// once the expected character is on the miss row (row 12, after both).
inline bool hitShown(const PtyRun& run, const TypingPoint& before) {
  if (!countersShow(run, before.counters.hits + 1, before.counters.misses)) return false;
  const int mark = markColumn(run);
  return before.column < before.lineLength ? mark == before.column + 1 : mark == 1;
}

inline bool missShown(const PtyRun& run, const TypingPoint& before) {
  if (!countersShow(run, before.counters.hits, before.counters.misses + 1)) return false;
  return ptyCell(run, 10 + before.counters.misses, 12).chars[0] ==
         static_cast<unsigned char>(before.expected);
}

enum class KeyEffect { none, hit, miss };

inline KeyEffect keyEffectShown(const PtyRun& run, const TypingPoint& before) {
  if (hitShown(run, before)) return KeyEffect::hit;
  if (missShown(run, before)) return KeyEffect::miss;
  return KeyEffect::none;
}

// Waits until the key typed at before has shown its whole effect.
inline KeyEffect waitForKeyEffect(PtyRun& run, const TypingPoint& before,
                                  int timeoutMs = ptyDeadlineMs) {
  KeyEffect effect = KeyEffect::none;
  ptyWaitFor(
      run, [&] { return (effect = keyEffectShown(run, before)) != KeyEffect::none; }, timeoutMs);
  return effect;
}
