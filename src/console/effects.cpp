// The sound effects (see effects.h).
#include "console/effects.h"

#include <array>
#include <optional>

#include "console/clock.h"
#include "console/speaker.h"

namespace {

// The divisor divides the timer's clock, so a smaller one sounds higher; halving it raises the
// tone an octave.
constexpr std::uint16_t highBeep = 1024;  // 1165.2 Hz
constexpr std::uint16_t lowBeep = 2048;   // 582.6 Hz

struct CountdownPitch {
  std::int16_t secondsLeft;
  std::uint16_t divisor;
};

// clang-format off
constexpr std::array<CountdownPitch, 12> countdownPitches = {{
  {30, 640}, {10, 320}, {9, 339}, {8, 359}, {7, 381}, {6, 403},
  {5, 427},  {4, 453},  {3, 480}, {2, 508}, {1, 538}, {0, 2280},
}};
// clang-format on

std::optional<std::uint16_t> countdownDivisor(std::int16_t secondsLeft) {
  // The table is searched for an exact match, so its order does not matter; 30 stands apart from
  // the run of 10 down to 0.
  for (const CountdownPitch& pitch : countdownPitches) {
    if (pitch.secondsLeft == secondsLeft) return pitch.divisor;
  }
  return std::nullopt;
}

void beep(std::uint16_t divisor, std::uint16_t ticks) {
  // The pitch is loaded before the gate opens; otherwise the previous tone would sound first.
  speakerTone(divisor);
  speakerOn();
  delayTicks(ticks);
  speakerOff();
}

// The high beep for a tick, then the low one for a tick; the gate stays open.
void highThenLow() {
  speakerTone(highBeep);
  speakerOn();
  delayTicks(1);
  speakerTone(lowBeep);
  delayTicks(1);
}
}  // namespace

void readyBeep(bool soundOn) {
  if (soundOn) beep(lowBeep, 2);
}

void goBeep(bool soundOn) {
  if (soundOn) beep(highBeep, 8);
}

void missBeep(bool soundOn) {
  if (soundOn) beep(highBeep, 2);
}

void countdownBeep(std::int16_t secondsLeft, bool soundOn) {
  if (!soundOn) return;
  // Without an entry, as for 15, no divisor is loaded, but the gate still opens for its tick.
  if (const auto divisor = countdownDivisor(secondsLeft)) speakerTone(*divisor);
  speakerOn();
  delayTicks(1);
  speakerOff();
}

void bonusChime(bool soundOn) {
  if (!soundOn) return;
  speakerTone(lowBeep);
  speakerOn();
  delayTicks(2);
  // Loaded while the gate is open, so the two notes join without a gap.
  speakerTone(highBeep);
  delayTicks(1);
  speakerOff();
}

void roundOverSound(bool soundOn) {
  if (!soundOn) return;
  // highThenLow leaves the gate open, so the four pairs sound as one unbroken 8 ticks and the gate
  // has to be closed after the loop.
  for (int i = 0; i < 4; ++i) highThenLow();
  speakerOff();
}

void newRecordSound(bool soundOn) {
  if (!soundOn) return;
  for (int i = 0; i < 4; ++i) {
    highThenLow();
    // The gate is still open from highThenLow, so the third note follows directly. Each pass is 3
    // ticks of sound and 2 of silence, 20 ticks in all.
    speakerTone(highBeep);
    delayTicks(1);
    speakerOff();
    delayTicks(2);
  }
  speakerOff();
}
