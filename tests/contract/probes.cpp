// The probes of the contract suite (probes.h), over the platform headers
// alone: what they do here is what the game does through the console layer.
#include "contract/probes.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/clock_service.h"
#include "platform/console_stream.h"
#include "platform/idle.h"
#include "platform/keyboard_service.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {

void writeRow(int row, std::string_view text) {
  std::uint8_t* cells = videoMemory();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t at = (videoCell(row - 1, 0) + i) * 2;
    cells[at] = static_cast<std::uint8_t>(text[i]);
    cells[at + 1] = 0x07;
  }
}

// Reads the keyboard until a key comes, as a prompt does.
int keyWhenItComes(long& reads) {
  reads = 0;
  for (;;) {
    ++reads;
    if (const int key = keyboardRead(); key >= 0) return key;
  }
}

int keyWhenItComes() {
  long reads = 0;
  return keyWhenItComes(reads);
}

// Reads the ticks alone until they have moved on by `ticks`; gives how many
// reads that took.
long waitTicksOnly(int ticks) {
  const std::uint16_t first = clockRead(idleTicks).ticks;
  long reads = 1;
  while (static_cast<std::uint16_t>(clockRead(idleTicks).ticks - first) < ticks) ++reads;
  return reads;
}

std::int32_t secondOfDay(const ClockReading& r) {
  return (r.hour * 60 + r.minute) * 60 + r.second;
}

// Waits of the clock alone for the next change of what `part` picks out;
// notes how far each got ("step") and how many reads it took ("reads").
template <typename Part>
void clockWaits(ProbeRunner& runner, unsigned kind, int waits, Part part) {
  idleBeginWait();
  for (int i = 0; i < waits; ++i) {
    const long first = part(clockRead(kind));
    long reads = 1, now = first;
    while (now == first) {
      now = part(clockRead(kind));
      ++reads;
    }
    runner.note("step", now - first);
    runner.note("reads", reads);
  }
}

void clockTicks(ProbeRunner& runner) {
  // The ticks counted on from the first reading, across their wrap.
  const std::uint16_t base = clockRead(idleDate).ticks;
  clockWaits(runner, idleTicks, probeTickWaits, [base](const ClockReading& r) {
    return static_cast<long>(static_cast<std::uint16_t>(r.ticks - base));
  });
}

void clockSeconds(ProbeRunner& runner) {
  const std::int32_t base = secondOfDay(clockRead(idleDate));
  clockWaits(runner, idleSeconds, probeSecondWaits, [base](const ClockReading& r) {
    return static_cast<long>((secondOfDay(r) - base + 86400) % 86400);
  });
}

// A key typed ahead, then one typed while nothing reads the keyboard: a
// wait for the clock alone sleeps past both, and both are still there.
void keyDuringClockWait(ProbeRunner& runner) {
  const std::uint8_t found = videoGetMode();
  videoSetMode(videoTextMode);
  runner.stage("type-ahead");
  runner.note("first", keyWhenItComes());
  runner.note("reads", waitTicksOnly(probeQuietTicks));
  runner.stage("type-later");
  runner.note("reads", waitTicksOnly(probeQuietTicks));
  runner.note("second", keyWhenItComes());
  runner.note("third", keyWhenItComes());
  videoSetMode(found);
}

// Keys already taken in by the platform and keys still waiting outside it
// are all thrown away by a flush; a key typed after it is read.
void flushDropsTyped(ProbeRunner& runner) {
  const std::uint8_t found = videoGetMode();
  videoSetMode(videoTextMode);
  runner.stage("queued");
  runner.note("first", keyWhenItComes());
  runner.stage("typed");
  // A few ticks of the clock alone, so that keys on their way through a
  // console are in by the flush.
  waitTicksOnly(probeQuietTicks);
  keyboardFlush();
  runner.stage("flushed");
  runner.note("next", keyWhenItComes());
  videoSetMode(found);
}

// A break that comes inside a held step, or just before it with nothing
// read since: the step goes on to its end, reading keys and the clock
// without acting on it and without waking for it, and the release ends the
// program with the break's code.
void breakInHeldStep(ProbeRunner& runner) {
  videoSetMode(videoTextMode);
  runner.stage("before");
  processHoldSignals();
  runner.stage("held");
  long reads = 0;
  runner.note("key", keyWhenItComes(reads));
  runner.note("keyReads", reads);
  runner.note("clockReads", waitTicksOnly(probeQuietTicks));
  runner.note("stepDone", 1);
  processReleaseSignals();
  runner.note("afterRelease", 1);
}

// Cells written without a read are shown by the next keyboard read, and by
// the next clock read; the driver looks while nothing else is read.
void cellsShownAtRead(ProbeRunner& runner) {
  const std::uint8_t found = videoGetMode();
  videoSetMode(videoTextMode);
  idleBeginWait();
  writeRow(5, "SHOWN AT A KEYBOARD READ");
  keyboardRead();
  runner.stage("keyboard");
  writeRow(6, "SHOWN AT A CLOCK READ");
  clockRead(idleDate);
  runner.stage("clock");
  videoSetMode(found);
}

// The found mode leaves the screen as it is; mode 7 takes it with the cells
// clear, the found mode gives it back, twice over, and what the program
// writes then is shown on it.
void modeRoundTrip(ProbeRunner& runner) {
  const std::uint8_t found = videoGetMode();
  runner.note("foundIsText", found == videoTextMode);
  videoSetMode(found);
  runner.stage("untouched");
  // The first screen's text on row 2, the second's on row 1: row 2 must
  // come back clear.
  struct Take {
    const char* text;
    int row;
    const char* taken;
    const char* givenBack;
    const char* written;
  };
  for (const Take& take : {Take{"TAKEN ONCE", 2, "taken-1", "given-back-1", "GIVEN BACK 1\r\n"},
                           Take{"TAKEN AGAIN", 1, "taken-2", "given-back-2", "GIVEN BACK 2\r\n"}}) {
    videoSetMode(videoTextMode);
    runner.note("setWhenTaken", videoScreenIsSet());
    writeRow(take.row, take.text);
    clockRead(idleDate);
    runner.stage(take.taken);
    videoSetMode(found);
    runner.note("setWhenGivenBack", videoScreenIsSet());
    consoleStreamWrite(take.written);
    runner.stage(take.givenBack);
  }
}

constexpr std::array<std::pair<std::string_view, Probe>, 7> probes = {{
    {"clock-ticks", clockTicks},
    {"clock-seconds", clockSeconds},
    {"key-during-clock-wait", keyDuringClockWait},
    {"flush", flushDropsTyped},
    {"held-break", breakInHeldStep},
    {"cells-shown", cellsShownAtRead},
    {"modes", modeRoundTrip},
}};

}  // namespace

Probe findProbe(std::string_view name) {
  for (const auto& [probeName, probe] : probes) {
    if (probeName == name) return probe;
  }
  return nullptr;
}
