// The tune player and the game's tunes (see tunes.h).
#include "console/tunes.h"

#include <algorithm>

#include "console/clock.h"
#include "console/keyboard.h"
#include "console/speaker.h"

namespace {

constexpr std::uint8_t escKey = 27;
constexpr std::size_t maxTuneLength = 255;

constexpr std::string_view normalStartNotes = "_1C1G1c2_2c1_1e1_1c1_1e1_1g9";
constexpr std::string_view gpStartNotes =
    "_1V1I1K2_1L1_1X1J1L2_1M1_1C1G1c2_2c1_1e1_1c1_1e1_1g1u1g9";

struct Fanfare {
  std::int16_t minScore;
  std::string_view tune;
};

// Tested from the top: the first whose score the title score reaches.
constexpr std::array<Fanfare, 6> fanfares = {{
    {300,
     "_1C1G1c2_2c1_1e1_1c1_1g1_1n3_1C1G1c2_2c1_1e1_1c1_1g1_1n3_1C1G1c2_2c1_1e1_1c1_1g1_1n4b1_"
     "1a4g1_1k5_1n6_2b7_3c1e2g3n9"},
    {280, "_1a1_1a1_1a1_1a1_1g1_3n1_3a1_3g1_3a1_3a1_1a1_1a1_1a1_1a1_1a1_1g1_3n1_3a2_2g2_2a3"},
    {260, "_1A3L3A3B3c3B3c3d3e6g6b6a1b1a2g3a9"},
    {240, "_1e6d3e3f6A6B4c1B1c1B2A2B3c9"},
    {220, "_1G6e6d6e1f1e2d2c3_3B3_4c9"},
    {200, "_1u1g3s1f3a1A7s1f3r1e3l1L7g1G8r1e9"},
}};

int durationTicks(char digit) {
  return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

// Holds the note until `ticks` tick boundaries have passed. False when Esc
// was pressed: the speaker is then already silent.
bool holdNote(int ticks) {
  int count = 0;
  do {
    if (tickDue(1)) ++count;
    if (pollKey() == escKey) {
      speakerOff();
      return false;
    }
  } while (count < ticks);
  return true;
}

}  // namespace

std::optional<std::uint16_t> noteDivisor(char letter) {
  const auto note =
      std::ranges::find_if(noteTable, [letter](const Note& n) { return n.letter == letter; });
  if (note == noteTable.end()) return std::nullopt;
  return note->divisor;
}

void playTune(std::string_view tune) {
  tune = tune.substr(0, std::min(tune.size(), maxTuneLength));
  startTickTimer();
  // No tune begins with an unknown letter; if one did, it would rest.
  std::uint16_t divisor = 1;
  for (std::size_t pair = 0; pair + 1 < tune.size(); pair += 2) {
    divisor = noteDivisor(tune[pair]).value_or(divisor);
    speakerTone(divisor);
    if (divisor > 1) speakerOn();
    if (!holdNote(durationTicks(tune[pair + 1]))) return;
    speakerOff();
  }
}

void startTune(bool soundOn) {
  if (soundOn) playTune(normalStartNotes);
}

void gpStartTune(bool soundOn) {
  if (soundOn) playTune(gpStartNotes);
}

void playFanfare(bool soundOn, std::int16_t titleScore) {
  if (!soundOn) return;
  for (const Fanfare& fanfare : fanfares) {
    if (titleScore >= fanfare.minScore) {
      playTune(fanfare.tune);
      return;
    }
  }
}
