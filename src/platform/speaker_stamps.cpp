// The stamped changes of the speaker and their ring (see speaker_stamps.h).
#include "platform/speaker_stamps.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

struct StampedEvent {
  std::int64_t frame;
  bool isGate;  // true: gate change; false: divisor change
  bool gate;
  std::uint16_t divisor;
};

constexpr std::uint32_t ringSize = 256;  // a power of two
constexpr int latencyPeriods = 2;

struct SpeakerStamps {
  // The device's rate and period: the ones asked for until it has answered.
  std::atomic<unsigned> sampleRate{48000};
  std::atomic<std::int64_t> periodFrames{80};
  std::atomic<bool> taking{false};  // changes are stamped and pushed

  // Published by the audio thread after each period it hands to the device:
  // the steady-clock time at which frame 0 would have been handed over at
  // the same pace, that is the time of publishing less the frames written.
  std::atomic<std::int64_t> frameZeroNs{0};

  std::array<StampedEvent, ringSize> ring{};
  std::atomic<std::uint32_t> ringHead{0};  // next slot the program writes
  std::atomic<std::uint32_t> ringTail{0};  // next slot the audio thread reads
  // If the ring ever fills (the audio thread stalled), the thread drops what
  // it holds and takes the latest divisor and gate instead.
  std::atomic<bool> ringOverflowed{false};
  std::atomic<std::uint16_t> latestDivisor{0};
  std::atomic<bool> latestGate{false};

  // The program's side only.
  std::int64_t lastStamp = 0;  // stamps never go back
  bool soundAsked = false;     // the gate was opened
};
SpeakerStamps stamps;

std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t nsToFrames(std::int64_t ns, unsigned rate) {
  constexpr std::int64_t second = 1'000'000'000;
  return ns / second * rate + ns % second * rate / second;
}

std::int64_t stampNow() {
  const std::int64_t frame = stampsFrameNow() + latencyPeriods * stampsPeriodFrames();
  stamps.lastStamp = std::max(stamps.lastStamp, frame);
  return stamps.lastStamp;
}

void pushEvent(StampedEvent event) {
  if (!stamps.taking.load(std::memory_order_relaxed)) return;
  event.frame = stampNow();
  const std::uint32_t head = stamps.ringHead.load(std::memory_order_relaxed);
  if (head - stamps.ringTail.load(std::memory_order_acquire) == ringSize) {
    stamps.ringOverflowed.store(true, std::memory_order_release);
    return;
  }
  stamps.ring[head % ringSize] = event;
  stamps.ringHead.store(head + 1, std::memory_order_release);
}

void applyEvent(SquareWave& wave, const StampedEvent& event) {
  if (event.isGate) {
    squareWaveSetGate(wave, event.gate);
  } else {
    squareWaveSetDivisor(wave, event.divisor);
  }
}

void takeLatestAfterOverflow(SquareWave& wave) {
  if (!stamps.ringOverflowed.exchange(false, std::memory_order_acq_rel)) return;
  stamps.ringTail.store(stamps.ringHead.load(std::memory_order_acquire), std::memory_order_release);
  squareWaveSetDivisor(wave, stamps.latestDivisor.load(std::memory_order_relaxed));
  squareWaveSetGate(wave, stamps.latestGate.load(std::memory_order_relaxed));
}

}  // namespace

void stampsStart(unsigned sampleRate, std::int64_t periodFrames) {
  stamps.ringHead.store(0);
  stamps.ringTail.store(0);
  stamps.ringOverflowed.store(false);
  stamps.sampleRate.store(sampleRate);
  stamps.periodFrames.store(periodFrames);
  stamps.lastStamp = 0;
  stamps.soundAsked = false;
  stampsPublish(0);
  stamps.taking.store(true);
}

void stampsStop() {
  stamps.taking.store(false, std::memory_order_relaxed);
}

void stampsSetDivisor(std::uint16_t divisor) {
  stamps.latestDivisor.store(divisor, std::memory_order_relaxed);
  pushEvent({0, false, false, divisor});
}

void stampsSetGate(bool on) {
  stamps.soundAsked = stamps.soundAsked || on;
  stamps.latestGate.store(on, std::memory_order_relaxed);
  pushEvent({0, true, on, 0});
}

bool stampsSoundAsked() {
  return stamps.soundAsked;
}

std::int64_t stampsLastFrame() {
  return stamps.lastStamp;
}

void stampsSetDevice(unsigned sampleRate, std::int64_t periodFrames) {
  stamps.sampleRate.store(sampleRate, std::memory_order_relaxed);
  stamps.periodFrames.store(periodFrames, std::memory_order_relaxed);
}

unsigned stampsSampleRate() {
  return stamps.sampleRate.load(std::memory_order_relaxed);
}

std::int64_t stampsPeriodFrames() {
  return stamps.periodFrames.load(std::memory_order_relaxed);
}

std::int64_t stampsFrameNow() {
  return nsToFrames(steadyNs() - stamps.frameZeroNs.load(std::memory_order_acquire),
                    stampsSampleRate());
}

void stampsRender(SquareWave& wave, std::span<std::int16_t> samples, std::int64_t firstFrame) {
  takeLatestAfterOverflow(wave);
  const auto end = static_cast<std::int64_t>(samples.size());
  std::int64_t done = 0;
  while (done < end) {
    std::int64_t until = end;
    const std::uint32_t tail = stamps.ringTail.load(std::memory_order_relaxed);
    const bool eventWaiting = tail != stamps.ringHead.load(std::memory_order_acquire);
    const StampedEvent* event = eventWaiting ? &stamps.ring[tail % ringSize] : nullptr;
    if (event != nullptr) until = std::clamp(event->frame - firstFrame, done, end);
    renderSquareWave(wave, samples.subspan(static_cast<std::size_t>(done),
                                           static_cast<std::size_t>(until - done)));
    done = until;
    if (event != nullptr && event->frame - firstFrame < end) {
      applyEvent(wave, *event);
      stamps.ringTail.store(tail + 1, std::memory_order_release);
    }
  }
}

void stampsPublish(std::int64_t framesWritten) {
  const std::int64_t rate = stampsSampleRate();
  const std::int64_t ns =
      framesWritten / rate * 1'000'000'000 + framesWritten % rate * 1'000'000'000 / rate;
  stamps.frameZeroNs.store(steadyNs() - ns, std::memory_order_release);
}

void stampsSayPlayedSilently(const char* why, std::string_view reason) {
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
    reason.remove_suffix(1);
  }
  if (reason.empty()) {
    std::fprintf(stderr, "velox: played silently: %s.\n", why);
  } else {
    std::fprintf(stderr, "velox: played silently: %s (%.*s).\n", why,
                 static_cast<int>(reason.size()), reason.data());
  }
  std::fflush(stderr);
}
