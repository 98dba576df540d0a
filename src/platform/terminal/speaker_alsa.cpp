// The speaker service over ALSA: an audio thread renders the square wave of
// the divisor and gate the program sets into the default output device.
//
// The program's side never waits: each change becomes an event stamped with
// the audio frame at which it must sound and goes through a single-producer,
// single-consumer ring to the audio thread. The stamp is the frame the audio
// thread last published, plus the time since it published it, plus a fixed
// latency of two periods; so every tone lasts exactly as long as the program
// held it, whatever the thread's jitter, and a beep shorter than a period is
// neither lost nor stretched. The period is a few milliseconds, so a tone
// sounds within about 20 ms of the gate opening.
//
// The device is opened on the audio thread, so the program starts without
// waiting for it; changes made meanwhile are stamped as usual and sound as
// soon as the device plays. When no device opens, or the device fails while
// playing, the speaker is silent; the program's timing never depended on it.
// ALSA's own messages are silenced, so nothing it prints can reach the
// terminal; when no device opened and the game had a sound to play, one
// line says so and why once the terminal is given back, at exit
// (terminalSpeakerReport).
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/speaker_service.h"
#include "platform/squarewave.h"
#include "platform/terminal/terminal.h"

namespace {

constexpr unsigned requestedRate = 48000;
constexpr snd_pcm_uframes_t requestedPeriod = 80;  // 1.7 ms at 48 kHz
constexpr unsigned requestedPeriods = 3;           // periods in the device buffer
constexpr int latencyPeriods = 2;
constexpr int waitTimeoutMs = 100;  // how long a stop request may wait for the device

struct StampedEvent {
  std::int64_t frame;
  bool isGate;  // true: gate change; false: divisor change
  bool gate;
  std::uint16_t divisor;
};

constexpr std::uint32_t ringSize = 256;  // a power of two

struct AlsaSpeaker {
  snd_pcm_t* pcm = nullptr;  // the audio thread's while it runs
  unsigned channels = 0;
  // The device's rate and period: the ones asked for until it has answered.
  std::atomic<unsigned> sampleRate{requestedRate};
  std::atomic<snd_pcm_uframes_t> periodFrames{requestedPeriod};
  pthread_t thread{};  // a plain handle: nothing to tear down at process exit
  bool threadStarted = false;
  // Changes are taken: the audio thread runs, and the device opens or plays.
  std::atomic<bool> playing{false};
  std::atomic<bool> opened{false};  // the opening has come to an end, either way
  std::atomic<bool> stopRequested{false};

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

  std::int64_t lastStamp = 0;  // the program's side only: stamps never go back

  // Why no device plays, for the line said once the terminal is given back:
  // what failed and ALSA's (or the system's) reason. Empty while none
  // failed; written before `opened` is set.
  const char* failedStep = nullptr;
  int failedError = 0;
  // The program's side only: the gate was opened, so there was a sound to
  // play. A game that ends before its first sound has nothing to report.
  bool soundAsked = false;
};
AlsaSpeaker alsaSpeaker;

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t nsToFrames(std::int64_t ns, unsigned rate) {
  constexpr std::int64_t second = 1'000'000'000;
  return ns / second * rate + ns % second * rate / second;
}

void publishFramesWritten(std::int64_t framesWritten) {
  const std::int64_t rate = alsaSpeaker.sampleRate.load(std::memory_order_relaxed);
  const std::int64_t ns =
      framesWritten / rate * 1'000'000'000 + framesWritten % rate * 1'000'000'000 / rate;
  alsaSpeaker.frameZeroNs.store(steadyNs() - ns, std::memory_order_release);
}

std::int64_t stampNow() {
  const std::int64_t sinceFrameZero =
      steadyNs() - alsaSpeaker.frameZeroNs.load(std::memory_order_acquire);
  const std::int64_t period =
      static_cast<std::int64_t>(alsaSpeaker.periodFrames.load(std::memory_order_relaxed));
  const std::int64_t frame =
      nsToFrames(sinceFrameZero, alsaSpeaker.sampleRate.load(std::memory_order_relaxed)) +
      latencyPeriods * period;
  alsaSpeaker.lastStamp = std::max(alsaSpeaker.lastStamp, frame);
  return alsaSpeaker.lastStamp;
}

void pushEvent(StampedEvent event) {
  if (!alsaSpeaker.playing.load(std::memory_order_relaxed)) return;
  event.frame = stampNow();
  const std::uint32_t head = alsaSpeaker.ringHead.load(std::memory_order_relaxed);
  if (head - alsaSpeaker.ringTail.load(std::memory_order_acquire) == ringSize) {
    alsaSpeaker.ringOverflowed.store(true, std::memory_order_release);
    return;
  }
  alsaSpeaker.ring[head % ringSize] = event;
  alsaSpeaker.ringHead.store(head + 1, std::memory_order_release);
}

// --- The audio thread ---

void applyEvent(SquareWave& wave, const StampedEvent& event) {
  if (event.isGate) {
    squareWaveSetGate(wave, event.gate);
  } else {
    squareWaveSetDivisor(wave, event.divisor);
  }
}

void takeLatestAfterOverflow(SquareWave& wave) {
  if (!alsaSpeaker.ringOverflowed.exchange(false, std::memory_order_acq_rel)) return;
  alsaSpeaker.ringTail.store(alsaSpeaker.ringHead.load(std::memory_order_acquire),
                             std::memory_order_release);
  squareWaveSetDivisor(wave, alsaSpeaker.latestDivisor.load(std::memory_order_relaxed));
  squareWaveSetGate(wave, alsaSpeaker.latestGate.load(std::memory_order_relaxed));
}

// Renders the frames from firstFrame on, applying each event at its frame
// (an event already late is applied at once).
void renderPeriod(SquareWave& wave, std::span<std::int16_t> samples, std::int64_t firstFrame) {
  takeLatestAfterOverflow(wave);
  const auto end = static_cast<std::int64_t>(samples.size());
  std::int64_t done = 0;
  while (done < end) {
    std::int64_t until = end;
    const std::uint32_t tail = alsaSpeaker.ringTail.load(std::memory_order_relaxed);
    const bool eventWaiting = tail != alsaSpeaker.ringHead.load(std::memory_order_acquire);
    const StampedEvent* event = eventWaiting ? &alsaSpeaker.ring[tail % ringSize] : nullptr;
    if (event != nullptr) until = std::clamp(event->frame - firstFrame, done, end);
    // 0 <= done <= until <= end, the span's size.
    renderSquareWave(wave, samples.subspan(static_cast<std::size_t>(done),
                                           static_cast<std::size_t>(until - done)));
    done = until;
    if (event != nullptr && event->frame - firstFrame < end) {
      applyEvent(wave, *event);
      alsaSpeaker.ringTail.store(tail + 1, std::memory_order_release);
    }
  }
}

// Hands one period to the device. False when it failed beyond recovery.
bool writePeriod(const std::vector<std::int16_t>& interleaved, snd_pcm_uframes_t periodFrames) {
  const auto frames = static_cast<snd_pcm_sframes_t>(periodFrames);
  snd_pcm_sframes_t done = 0;
  while (done < frames && !alsaSpeaker.stopRequested.load(std::memory_order_relaxed)) {
    const snd_pcm_sframes_t written =
        snd_pcm_writei(alsaSpeaker.pcm, interleaved.data() + done * alsaSpeaker.channels,
                       static_cast<snd_pcm_uframes_t>(frames - done));
    if (written == -EAGAIN) {
      snd_pcm_wait(alsaSpeaker.pcm, waitTimeoutMs);
    } else if (written < 0) {
      if (snd_pcm_recover(alsaSpeaker.pcm, static_cast<int>(written), 1) < 0) return false;
    } else {
      done += written;
    }
  }
  return true;
}

// Plays until asked to stop. The frames count from the moment the speaker
// was opened, so the changes stamped while the device was opening fall in
// place (the ones already due sound at once).
void play() {
  const unsigned rate = alsaSpeaker.sampleRate.load(std::memory_order_relaxed);
  const snd_pcm_uframes_t periodFrames = alsaSpeaker.periodFrames.load(std::memory_order_relaxed);
  SquareWave wave;
  resetSquareWave(wave, static_cast<int>(rate));
  std::vector<std::int16_t> mono(periodFrames);
  std::vector<std::int16_t> interleaved(periodFrames * alsaSpeaker.channels);
  std::int64_t framesWritten =
      nsToFrames(steadyNs() - alsaSpeaker.frameZeroNs.load(std::memory_order_acquire), rate);
  while (!alsaSpeaker.stopRequested.load(std::memory_order_relaxed)) {
    renderPeriod(wave, mono, framesWritten);
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
      interleaved[i] = mono[i / alsaSpeaker.channels];
    }
    if (!writePeriod(interleaved, periodFrames)) return;
    framesWritten += static_cast<std::int64_t>(periodFrames);
    publishFramesWritten(framesWritten);
  }
}

// --- Opening the device ---

bool configureDevice(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = requestedRate;
  unsigned channels = 1;
  snd_pcm_uframes_t period = requestedPeriod;
  snd_pcm_uframes_t buffer = requestedPeriod * requestedPeriods;
  int dir = 0;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      snd_pcm_hw_params_set_channels_near(pcm, hw, &channels) < 0 ||
      snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, &dir) < 0 ||
      snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir) < 0 ||
      snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) < 0 ||
      snd_pcm_hw_params(pcm, hw) < 0) {
    return false;
  }
  snd_pcm_hw_params_get_period_size(hw, &period, &dir);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);

  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(pcm, sw) < 0 ||
      snd_pcm_sw_params_set_start_threshold(pcm, sw, period) < 0 ||
      snd_pcm_sw_params_set_avail_min(pcm, sw, period) < 0 || snd_pcm_sw_params(pcm, sw) < 0) {
    return false;
  }
  if (rate == 0 || channels == 0 || period == 0) return false;
  alsaSpeaker.channels = channels;
  alsaSpeaker.sampleRate.store(rate, std::memory_order_relaxed);
  alsaSpeaker.periodFrames.store(period, std::memory_order_relaxed);
  return true;
}

void noteFailure(const char* step, int error) {
  alsaSpeaker.failedStep = step;
  alsaSpeaker.failedError = error;
}

bool openDevice() {
  snd_pcm_t* pcm = nullptr;
  const int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (error < 0) {
    noteFailure("no audio device opened", error);
    return false;
  }
  if (!configureDevice(pcm)) {
    noteFailure("the audio device could not be set up", 0);
    snd_pcm_close(pcm);
    return false;
  }
  alsaSpeaker.pcm = pcm;
  return true;
}

void* audioThread(void*) {
  const bool opened = openDevice();
  alsaSpeaker.opened.store(true, std::memory_order_release);
  if (opened) play();
  alsaSpeaker.playing.store(false, std::memory_order_relaxed);
  return nullptr;
}

// The audio thread takes no signals: they reach the program's own thread,
// whose waits they are meant to interrupt.
// The error number when the thread could not be started.
int startAudioThread() {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  const int error = pthread_create(&alsaSpeaker.thread, nullptr, audioThread, nullptr);
  alsaSpeaker.threadStarted = error == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

}  // namespace

void speakerOpen() {
  if (alsaSpeaker.threadStarted) return;
  snd_lib_error_set_handler(ignoreAlsaMessage);
  noteFailure(nullptr, 0);
  // At exit every way out has given the terminal back and said its last
  // word; until then standard error is the log, so nothing lands on the
  // screen whichever comes first.
  static bool reportAtExit = false;
  if (!reportAtExit) reportAtExit = std::atexit(terminalSpeakerReport) == 0;
  alsaSpeaker.stopRequested.store(false);
  alsaSpeaker.opened.store(false);
  alsaSpeaker.ringHead.store(0);
  alsaSpeaker.ringTail.store(0);
  alsaSpeaker.ringOverflowed.store(false);
  alsaSpeaker.sampleRate.store(requestedRate);
  alsaSpeaker.periodFrames.store(requestedPeriod);
  alsaSpeaker.lastStamp = 0;
  alsaSpeaker.soundAsked = false;
  publishFramesWritten(0);
  alsaSpeaker.playing.store(true);
  const int error = startAudioThread();
  if (!alsaSpeaker.threadStarted) {
    noteFailure("no audio thread started", -error);
    alsaSpeaker.playing.store(false);
    alsaSpeaker.opened.store(true);
  }
}

void speakerSetDivisor(std::uint16_t divisor) {
  alsaSpeaker.latestDivisor.store(divisor, std::memory_order_relaxed);
  pushEvent({0, false, false, divisor});
}

void speakerSetGate(bool on) {
  alsaSpeaker.latestGate.store(on, std::memory_order_relaxed);
  alsaSpeaker.soundAsked = alsaSpeaker.soundAsked || on;
  pushEvent({0, true, on, 0});
}

void speakerClose() {
  if (!alsaSpeaker.threadStarted) return;
  alsaSpeaker.stopRequested.store(true);
  pthread_join(alsaSpeaker.thread, nullptr);
  alsaSpeaker.threadStarted = false;
  alsaSpeaker.playing.store(false);
  if (alsaSpeaker.pcm != nullptr) snd_pcm_close(alsaSpeaker.pcm);
  alsaSpeaker.pcm = nullptr;
}

void terminalSpeakerSettled() {
  constexpr int mostWaits = 500;  // half a second, in steps of a millisecond
  for (int i = 0; i < mostWaits && alsaSpeaker.threadStarted &&
                  !alsaSpeaker.opened.load(std::memory_order_acquire);
       ++i) {
    timespec step{0, 1'000'000};
    nanosleep(&step, nullptr);
  }
}

void terminalSpeakerReport() {
  if (!alsaSpeaker.opened.load(std::memory_order_acquire) || alsaSpeaker.failedStep == nullptr ||
      !alsaSpeaker.soundAsked) {
    return;
  }
  // snd_strerror also knows the system's error numbers.
  if (alsaSpeaker.failedError != 0) {
    std::fprintf(stderr, "velox: played silently: %s (%s).\n", alsaSpeaker.failedStep,
                 snd_strerror(alsaSpeaker.failedError));
  } else {
    std::fprintf(stderr, "velox: played silently: %s.\n", alsaSpeaker.failedStep);
  }
  std::fflush(stderr);
  alsaSpeaker.failedStep = nullptr;  // said once
}
