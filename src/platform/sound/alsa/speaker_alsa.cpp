// The speaker backend over ALSA: the audio thread (platform/sound/backend.h)
// renders the square wave of the divisor and gate the program sets into the
// default output device. The period is a few milliseconds, so a tone sounds
// within about 20 ms of the gate opening. ALSA's own messages are silenced,
// so nothing it prints can reach the terminal.
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstdint>
#include <vector>

#include "platform/sound/backend.h"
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
  void (*body)() = nullptr;
};
AlsaSpeaker alsaSpeaker;

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// --- The audio thread ---

// Hands one period to the device. False when it failed beyond recovery.
bool writePeriod(const std::vector<std::int16_t>& interleaved, snd_pcm_uframes_t periodFrames) {
  const auto frames = static_cast<snd_pcm_sframes_t>(periodFrames);
  snd_pcm_sframes_t done = 0;
  while (done < frames && !speakerStopRequested()) {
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

}  // namespace

// Plays until asked to stop. The frames count from the moment the speaker
// was opened, so the changes stamped while the device was opening fall in
// place (the ones already due sound at once).
void soundPlay() {
  const unsigned rate = stampsSampleRate();
  const auto periodFrames = static_cast<snd_pcm_uframes_t>(stampsPeriodFrames());
  SquareWave wave;
  resetSquareWave(wave, static_cast<int>(rate));
  std::vector<std::int16_t> mono(periodFrames);
  std::vector<std::int16_t> interleaved(periodFrames * alsaSpeaker.channels);
  std::int64_t framesWritten = stampsFrameNow();
  while (!speakerStopRequested()) {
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

namespace {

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

}  // namespace

bool soundOpenDevice() {
  snd_pcm_t* pcm = nullptr;
  const int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (error < 0) {
    speakerNoteFailure("no audio device opened", error);
    return false;
  }
  if (!configureDevice(pcm)) {
    speakerNoteFailure("the audio device could not be set up", 0);
    snd_pcm_close(pcm);
    return false;
  }
  alsaSpeaker.pcm = pcm;
  return true;
}

void soundCloseDevice() {
  snd_pcm_close(alsaSpeaker.pcm);
  alsaSpeaker.pcm = nullptr;
}

SoundRequest soundRequest() {
  return {requestedRate, requestedPeriod};
}

void soundPrepare() {
  snd_lib_error_set_handler(ignoreAlsaMessage);
}

namespace {

void* audioThread(void*) {
  alsaSpeaker.body();
  return nullptr;
}

}  // namespace

// The audio thread takes no signals: they reach the program's own thread,
// whose waits they are meant to interrupt.
const char* soundStartThread(void (*body)(), long& error) {
  alsaSpeaker.body = body;
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  const int failed = pthread_create(&alsaSpeaker.thread, nullptr, audioThread, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  error = -failed;  // snd_strerror also knows the system's error numbers
  return failed == 0 ? nullptr : "no audio thread started";
}

// The thread sees the stop within a period, or within waitTimeoutMs of a
// device that takes nothing.
void soundJoinThread() {
  pthread_join(alsaSpeaker.thread, nullptr);
}

std::string soundErrorText(long error) {
  return snd_strerror(static_cast<int>(error));
}
