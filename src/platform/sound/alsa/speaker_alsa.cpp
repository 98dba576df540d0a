// The speaker service over ALSA: an audio thread renders the square wave of
// the divisor and gate the program sets into the default output device.
//
// The program's side never waits: each change is stamped with the audio
// frame at which it must sound and queued for the audio thread
// (platform/speaker_stamps.h), so every tone lasts exactly as long as the
// program held it. The period is a few milliseconds, so a tone sounds within
// about 20 ms of the gate opening.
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
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/front/terminal/terminal.h"
#include "platform/speaker_service.h"
#include "platform/speaker_stamps.h"
#include "platform/squarewave.h"

namespace {

constexpr unsigned requestedRate = 48000;
constexpr snd_pcm_uframes_t requestedPeriod = 80;  // 1.7 ms at 48 kHz
constexpr unsigned requestedPeriods = 3;           // periods in the device buffer
constexpr int waitTimeoutMs = 100;  // how long a stop request may wait for the device

struct AlsaSpeaker {
  snd_pcm_t* pcm = nullptr;  // the audio thread's while it runs
  unsigned channels = 0;
  pthread_t thread{};  // a plain handle: nothing to tear down at process exit
  bool threadStarted = false;
  std::atomic<bool> opened{false};  // the opening has come to an end, either way
  std::atomic<bool> stopRequested{false};

  // Why no device plays, for the line said once the terminal is given back:
  // what failed and ALSA's (or the system's) reason. Empty while none
  // failed; written before `opened` is set.
  const char* failedStep = nullptr;
  int failedError = 0;
};
AlsaSpeaker alsaSpeaker;

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// --- The audio thread ---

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
  const unsigned rate = stampsSampleRate();
  const auto periodFrames = static_cast<snd_pcm_uframes_t>(stampsPeriodFrames());
  SquareWave wave;
  resetSquareWave(wave, static_cast<int>(rate));
  std::vector<std::int16_t> mono(periodFrames);
  std::vector<std::int16_t> interleaved(periodFrames * alsaSpeaker.channels);
  std::int64_t framesWritten = stampsFrameNow();
  while (!alsaSpeaker.stopRequested.load(std::memory_order_relaxed)) {
    stampsRender(wave, mono, framesWritten);
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
      interleaved[i] = mono[i / alsaSpeaker.channels];
    }
    if (!writePeriod(interleaved, periodFrames)) return;
    framesWritten += static_cast<std::int64_t>(periodFrames);
    stampsPublish(framesWritten);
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
  stampsSetDevice(rate, static_cast<std::int64_t>(period));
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
  stampsStop();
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
  stampsStart(requestedRate, requestedPeriod);
  const int error = startAudioThread();
  if (!alsaSpeaker.threadStarted) {
    noteFailure("no audio thread started", -error);
    stampsStop();
    alsaSpeaker.opened.store(true);
  }
}

void speakerSetDivisor(std::uint16_t divisor) {
  stampsSetDivisor(divisor);
}

void speakerSetGate(bool on) {
  stampsSetGate(on);
}

void speakerClose() {
  if (!alsaSpeaker.threadStarted) return;
  alsaSpeaker.stopRequested.store(true);
  pthread_join(alsaSpeaker.thread, nullptr);
  alsaSpeaker.threadStarted = false;
  stampsStop();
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
      !stampsSoundAsked()) {
    return;
  }
  // snd_strerror also knows the system's error numbers.
  stampsSayPlayedSilently(alsaSpeaker.failedStep, alsaSpeaker.failedError != 0
                                                      ? snd_strerror(alsaSpeaker.failedError)
                                                      : "");
  alsaSpeaker.failedStep = nullptr;  // said once
}
