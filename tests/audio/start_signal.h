// What a round's start signal and a miss sound like, note by note: the
// start tune, the two READY beeps, GO and the miss beep, each with its
// divisor and its length in ticks, and the check of a capture against them
// (audio/capture.h). Shared by the tests that hear the game from each build.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/capture.h"

namespace start_signal {

// The length of a tick in frames as the game under test keeps time (a
// game on a slowed clock holds each note longer), and how far a length may
// be off: the gate's ramps (2 ms each way), the audio period a change lands
// in and, on a slowed clock, how late a busy machine wakes the game.
struct Timing {
  double tickFrames = capture::tickFrames;
  double toleranceFrames = 0.015 * capture::frameRate;
};

constexpr std::uint16_t highBeep = 1024;
constexpr std::uint16_t lowBeep = 2048;

struct Note {
  std::uint16_t divisor;
  int ticks;
};

// One sound: notes played with no rest between them. A sound that starts
// at once, not on a tick boundary (a beep), has a first tick cut short:
// it lasts between ticks - 1 and ticks.
struct Sound {
  std::vector<Note> notes;
  bool firstTickPartial;
};

// The start tune "_1C1G1c2_2c1_1e1_1c1_1e1_1g9" (C4 G4 C5, then C5 E5 C5
// E5 G5 apart, each note on the tick after a rest), READY twice (low, two
// ticks), GO (high, eight) and the miss (high, two).
inline const std::vector<Sound> expectedSounds = {
    {{{4561, 1}, {3044, 1}, {2280, 2}}, false},
    {{{2280, 1}}, false},
    {{{1810, 1}}, false},
    {{{2280, 1}}, false},
    {{{1810, 1}}, false},
    {{{1522, 9}}, false},
    {{{lowBeep, 2}}, true},
    {{{lowBeep, 2}}, true},
    {{{highBeep, 8}}, true},
    {{{highBeep, 2}}, true},
};

inline void expectNotes(const std::vector<std::int32_t>& samples, const capture::Sound& heard,
                        const Sound& expected, std::size_t index, const Timing& timing) {
  const double tickFrames = timing.tickFrames;
  const double toleranceFrames = timing.toleranceFrames;
  int ticks = 0;
  for (const Note& note : expected.notes) ticks += note.ticks;
  const double length = static_cast<double>(heard.end - heard.begin);
  const double longest = ticks * tickFrames + toleranceFrames;
  const double shortest =
      (expected.firstTickPartial ? ticks - 1 : ticks) * tickFrames - toleranceFrames;
  EXPECT_TRUE(length >= shortest && length <= longest)
      << "sound " << index << ": " << length / tickFrames << " ticks, " << ticks << " expected";
  // Every note after the first lasts its ticks exactly: the notes are
  // placed from the sound's end, and each pitch measured inside its own.
  double noteEnd = static_cast<double>(heard.end);
  for (auto note = expected.notes.rbegin(); note != expected.notes.rend(); ++note) {
    const double noteBegin =
        std::max(static_cast<double>(heard.begin), noteEnd - note->ticks * tickFrames);
    // Away from where the note may begin or end (its neighbours' pitches).
    const double margin = toleranceFrames;
    const double hz = capture::risingEdgeHz(samples, static_cast<std::int64_t>(noteBegin + margin),
                                            static_cast<std::int64_t>(noteEnd - margin));
    const double expectedHz = 1193182.0 / note->divisor;
    EXPECT_NEAR(hz, expectedHz, expectedHz / 100)
        << "sound " << index << ", divisor " << note->divisor;
    noteEnd = noteBegin;
  }
}

// Every sound of the signal and the miss as expected, and the tune's rests.
// Silence that parts two sounds: longer than any rest inside one.
constexpr std::int64_t soundGap = capture::frameRate / 100;

inline void expectStartSignalAndMiss(const std::vector<std::int32_t>& samples,
                                     const Timing& timing = {}) {
  const auto sounds = capture::findSounds(samples, 0, soundGap);
  ASSERT_GE(sounds.size(), expectedSounds.size()) << "frames captured: " << samples.size();
  for (std::size_t i = 0; i < expectedSounds.size(); ++i) {
    expectNotes(samples, sounds[i], expectedSounds[i], i, timing);
  }
  // The rests of the tune: two ticks after its first sound, one after the others.
  for (std::size_t i = 1; i < 6; ++i) {
    const double gap = static_cast<double>(sounds[i].begin - sounds[i - 1].end);
    EXPECT_NEAR(gap, (i == 1 ? 2 : 1) * timing.tickFrames, timing.toleranceFrames)
        << "before sound " << i;
  }
}

}  // namespace start_signal
