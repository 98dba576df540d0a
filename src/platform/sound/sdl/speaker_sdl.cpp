// The speaker service over SDL audio: SDL's audio thread calls back for each
// period, and the callback renders the square wave of the divisor and gate
// the program sets (through SDL's ALSA or PulseAudio driver on Linux,
// WASAPI on Windows, Core Audio on macOS).
//
// The program's side never waits: each change is stamped with the audio
// frame at which it must sound and queued for the callback
// (platform/speaker_stamps.h), so every tone lasts exactly as long as the
// program held it. When no device opens, the speaker is silent and, when the
// game had a sound to play, one line at exit says so and why. What the
// audio libraries print while the device opens (ALSA's messages when there
// is no card) is kept off standard error: that one line says it all.
#include <SDL.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/speaker_service.h"
#include "platform/speaker_stamps.h"
#include "platform/squarewave.h"

namespace {

constexpr int requestedRate = 48000;
constexpr int requestedPeriod = 256;  // 5.3 ms at 48 kHz

struct SdlSpeaker {
  SDL_AudioDeviceID device = 0;
  SquareWave wave{};
  std::int64_t framesWritten = 0;  // the callback's alone once the device plays
  bool reportDue = false;
  std::string failure;  // SDL's reason, when no device opened
};
SdlSpeaker sdlSpeaker;

void renderPeriod(void*, Uint8* stream, int length) {
  const std::span<std::int16_t> samples(reinterpret_cast<std::int16_t*>(stream),
                                        static_cast<std::size_t>(length) / sizeof(std::int16_t));
  stampsRender(sdlSpeaker.wave, samples, sdlSpeaker.framesWritten);
  sdlSpeaker.framesWritten += static_cast<std::int64_t>(samples.size());
  stampsPublish(sdlSpeaker.framesWritten);
}

// Standard error sent to the null device while the audio opens, and back.
struct QuietStderr {
#ifndef _WIN32
  int saved = -1;
  QuietStderr() {
    std::fflush(stderr);
    saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved < 0) return;
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
#endif
};

// Opens the default device; false with SDL's reason noted when none opens.
bool openDevice() {
  [[maybe_unused]] const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    sdlSpeaker.failure = SDL_GetError();
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = requestedRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = requestedPeriod;
  wanted.callback = renderPeriod;
  SDL_AudioSpec got{};
  // SDL converts the channels; the rate and period are the device's own.
  sdlSpeaker.device = SDL_OpenAudioDevice(
      nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (sdlSpeaker.device == 0) {
    sdlSpeaker.failure = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  stampsSetDevice(static_cast<unsigned>(got.freq), got.samples);
  resetSquareWave(sdlSpeaker.wave, got.freq);
  return true;
}

void reportSilence() {
  if (!sdlSpeaker.reportDue || !stampsSoundAsked()) return;
  sdlSpeaker.reportDue = false;  // said once
  stampsSayPlayedSilently("no audio device opened", sdlSpeaker.failure);
}

}  // namespace

void speakerOpen() {
  static bool reportAtExit = false;
  if (!reportAtExit) reportAtExit = std::atexit(reportSilence) == 0;
  if (sdlSpeaker.device != 0) return;
  sdlSpeaker.reportDue = true;
  stampsStart(requestedRate, requestedPeriod);
  if (!openDevice()) {
    stampsStop();
    return;
  }
  sdlSpeaker.framesWritten = stampsFrameNow();
  SDL_PauseAudioDevice(sdlSpeaker.device, 0);
}

void speakerSetDivisor(std::uint16_t divisor) {
  stampsSetDivisor(divisor);
}

void speakerSetGate(bool on) {
  stampsSetGate(on);
}

void speakerClose() {
  if (sdlSpeaker.device == 0) return;
  stampsStop();
  SDL_CloseAudioDevice(sdlSpeaker.device);
  sdlSpeaker.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
