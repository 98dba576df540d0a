// The speaker service over winmm's waveOut: an audio thread renders the
// square wave of the divisor and gate the program sets into the default
// output (the wave mapper), as the ALSA speaker does on Linux.
//
// The program's side never waits: each change is stamped with the audio
// frame at which it must sound and queued for the audio thread
// (platform/speaker_stamps.h). The thread keeps three buffers of 10 ms
// queued at the device and refills each as the device hands it back (an
// event the device sets), so a tone sounds within about 50 ms of the gate
// opening, plus what the system's mixer holds.
//
// The device is opened on the audio thread, so the program starts without
// waiting for it. When no device opens, or the device fails while playing,
// the speaker is silent; the program's timing never depended on it. When no
// device opened and the game had a sound to play, one line says so and why
// at exit, once the console is given back (windowsSpeakerReport), in the
// words the Linux game uses.
#include "platform/sound/waveout/windows_speaker.h"

#include <windows.h>
// mmsystem.h needs the types of windows.h.
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/speaker_service.h"
#include "platform/speaker_stamps.h"
#include "platform/squarewave.h"

namespace {

constexpr unsigned sampleRate = 48000;
// Buffers of 10 ms, the period of Windows' audio engine (and of wine's):
// the mixer takes whole buffers each period, so shorter ones would starve it
// (under wine, 5 ms buffers were taken at two thirds of real time).
constexpr std::int64_t periodFrames = 480;
constexpr std::size_t queuedPeriods = 3;  // buffers at the device at once
constexpr DWORD waitTimeoutMs = 100;      // how long a stop request may wait for the device

struct WaveSpeaker {
  HWAVEOUT device = nullptr;  // the audio thread's while it runs
  HANDLE thread = nullptr;
  HANDLE bufferDone = nullptr;  // set by the device whenever it hands a buffer back
  std::array<WAVEHDR, queuedPeriods> headers{};
  std::array<std::vector<std::int16_t>, queuedPeriods> buffers;
  std::atomic<bool> opened{false};  // the opening has come to an end, either way
  std::atomic<bool> stopRequested{false};

  // Why no device plays, for the line said at exit: what failed and the
  // system's reason. Empty while none failed; written before `opened` is set.
  const char* failedStep = nullptr;
  MMRESULT failedError = MMSYSERR_NOERROR;
};
WaveSpeaker waveSpeaker;

void noteFailure(const char* step, MMRESULT error) {
  waveSpeaker.failedStep = step;
  waveSpeaker.failedError = error;
}

// --- The audio thread ---

// Renders the next period into the buffer and hands it to the device.
bool queuePeriod(WAVEHDR& header, SquareWave& wave, std::int64_t& framesWritten) {
  auto* samples = reinterpret_cast<std::int16_t*>(header.lpData);
  stampsRender(wave, std::span(samples, static_cast<std::size_t>(periodFrames)), framesWritten);
  header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  if (waveOutWrite(waveSpeaker.device, &header, sizeof header) != MMSYSERR_NOERROR) return false;
  framesWritten += periodFrames;
  stampsPublish(framesWritten);
  return true;
}

// Plays until asked to stop or until the device fails. The frames count
// from the moment the speaker was opened, so the changes stamped while the
// device was opening fall in place.
void play() {
  SquareWave wave;
  resetSquareWave(wave, static_cast<int>(sampleRate));
  std::int64_t framesWritten = stampsFrameNow();
  for (WAVEHDR& header : waveSpeaker.headers) {
    header.dwFlags |= WHDR_DONE;  // free to fill
  }
  while (!waveSpeaker.stopRequested.load(std::memory_order_relaxed)) {
    for (WAVEHDR& header : waveSpeaker.headers) {
      if ((header.dwFlags & WHDR_DONE) == 0) continue;
      if (!queuePeriod(header, wave, framesWritten)) return;
    }
    WaitForSingleObject(waveSpeaker.bufferDone, waitTimeoutMs);
  }
}

bool prepareBuffers() {
  for (std::size_t i = 0; i < queuedPeriods; ++i) {
    waveSpeaker.buffers[i].assign(static_cast<std::size_t>(periodFrames), 0);
    WAVEHDR& header = waveSpeaker.headers[i];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(waveSpeaker.buffers[i].data());
    header.dwBufferLength = static_cast<DWORD>(periodFrames * sizeof(std::int16_t));
    if (waveOutPrepareHeader(waveSpeaker.device, &header, sizeof header) != MMSYSERR_NOERROR) {
      return false;
    }
  }
  return true;
}

void unprepareBuffers() {
  for (WAVEHDR& header : waveSpeaker.headers) {
    if ((header.dwFlags & WHDR_PREPARED) != 0) {
      waveOutUnprepareHeader(waveSpeaker.device, &header, sizeof header);
    }
  }
}

bool openDevice() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = sampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  const MMRESULT result =
      waveOutOpen(&waveSpeaker.device, WAVE_MAPPER, &format,
                  reinterpret_cast<DWORD_PTR>(waveSpeaker.bufferDone), 0, CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    waveSpeaker.device = nullptr;
    noteFailure("no audio device opened", result);
    return false;
  }
  if (!prepareBuffers()) {
    noteFailure("the audio device could not be set up", MMSYSERR_NOERROR);
    unprepareBuffers();
    waveOutClose(waveSpeaker.device);
    waveSpeaker.device = nullptr;
    return false;
  }
  return true;
}

void closeDevice() {
  waveOutReset(waveSpeaker.device);  // every queued buffer handed back
  unprepareBuffers();
  waveOutClose(waveSpeaker.device);
  waveSpeaker.device = nullptr;
}

DWORD WINAPI audioThread(void*) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  const bool opened = openDevice();
  waveSpeaker.opened.store(true, std::memory_order_release);
  if (opened) {
    play();
    closeDevice();
  }
  stampsStop();
  return 0;
}

}  // namespace

void speakerOpen() {
  if (waveSpeaker.thread != nullptr) return;
  noteFailure(nullptr, MMSYSERR_NOERROR);
  // At exit every way out has given the console back and said its last word.
  static bool reportAtExit = false;
  if (!reportAtExit) reportAtExit = std::atexit(windowsSpeakerReport) == 0;
  if (waveSpeaker.bufferDone == nullptr) {
    waveSpeaker.bufferDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  waveSpeaker.stopRequested.store(false);
  waveSpeaker.opened.store(false);
  stampsStart(sampleRate, periodFrames);
  waveSpeaker.thread = CreateThread(nullptr, 0, audioThread, nullptr, 0, nullptr);
  if (waveSpeaker.thread == nullptr) {
    noteFailure("no audio thread started", MMSYSERR_NOMEM);
    stampsStop();
    waveSpeaker.opened.store(true);
  }
}

void speakerSetDivisor(std::uint16_t divisor) {
  stampsSetDivisor(divisor);
}

void speakerSetGate(bool on) {
  stampsSetGate(on);
}

void speakerClose() {
  if (waveSpeaker.thread == nullptr) return;
  waveSpeaker.stopRequested.store(true);
  SetEvent(waveSpeaker.bufferDone);
  WaitForSingleObject(waveSpeaker.thread, INFINITE);
  CloseHandle(waveSpeaker.thread);
  waveSpeaker.thread = nullptr;
  stampsStop();
}

void windowsSpeakerReport() {
  if (!waveSpeaker.opened.load(std::memory_order_acquire) || waveSpeaker.failedStep == nullptr ||
      !stampsSoundAsked()) {
    return;
  }
  char reason[MAXERRORLENGTH] = {};
  if (waveSpeaker.failedError != MMSYSERR_NOERROR &&
      waveOutGetErrorTextA(waveSpeaker.failedError, reason, sizeof reason) != MMSYSERR_NOERROR) {
    reason[0] = 0;
  }
  stampsSayPlayedSilently(waveSpeaker.failedStep, reason);
  waveSpeaker.failedStep = nullptr;  // said once
}
