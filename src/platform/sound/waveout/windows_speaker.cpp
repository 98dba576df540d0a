// The speaker backend over winmm's waveOut: the audio thread
// (platform/sound/backend.h) renders the square wave of the divisor and gate
// the program sets into the default output (the wave mapper). It keeps three
// buffers of 10 ms queued at the device and refills each as the device hands
// it back (an event the device sets), so a tone sounds within about 50 ms of
// the gate opening, plus what the system's mixer holds.
#include <windows.h>
// mmsystem.h needs the types of windows.h.
#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/sound/backend.h"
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
  void (*body)() = nullptr;
};
WaveSpeaker waveSpeaker;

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
}  // namespace

void soundPlay() {
  SquareWave wave;
  resetSquareWave(wave, static_cast<int>(sampleRate));
  std::int64_t framesWritten = stampsFrameNow();
  for (WAVEHDR& header : waveSpeaker.headers) {
    header.dwFlags |= WHDR_DONE;  // free to fill
  }
  while (!speakerStopRequested()) {
    for (WAVEHDR& header : waveSpeaker.headers) {
      if ((header.dwFlags & WHDR_DONE) == 0) continue;
      if (!queuePeriod(header, wave, framesWritten)) return;
    }
    WaitForSingleObject(waveSpeaker.bufferDone, waitTimeoutMs);
  }
}

namespace {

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

}  // namespace

bool soundOpenDevice() {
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
    speakerNoteFailure("no audio device opened", result);
    return false;
  }
  if (!prepareBuffers()) {
    speakerNoteFailure("the audio device could not be set up", MMSYSERR_NOERROR);
    unprepareBuffers();
    waveOutClose(waveSpeaker.device);
    waveSpeaker.device = nullptr;
    return false;
  }
  return true;
}

void soundCloseDevice() {
  waveOutReset(waveSpeaker.device);  // every queued buffer handed back
  unprepareBuffers();
  waveOutClose(waveSpeaker.device);
  waveSpeaker.device = nullptr;
}

SoundRequest soundRequest() {
  return {sampleRate, periodFrames};
}

void soundPrepare() {
  if (waveSpeaker.bufferDone == nullptr) {
    waveSpeaker.bufferDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
}

namespace {

DWORD WINAPI audioThread(void*) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  waveSpeaker.body();
  return 0;
}

}  // namespace

const char* soundStartThread(void (*body)(), long& error) {
  waveSpeaker.body = body;
  waveSpeaker.thread = CreateThread(nullptr, 0, audioThread, nullptr, 0, nullptr);
  error = MMSYSERR_NOMEM;
  return waveSpeaker.thread == nullptr ? "no audio thread started" : nullptr;
}

// The device's event wakes the thread's wait, so it sees the stop at once.
void soundJoinThread() {
  SetEvent(waveSpeaker.bufferDone);
  WaitForSingleObject(waveSpeaker.thread, INFINITE);
  CloseHandle(waveSpeaker.thread);
  waveSpeaker.thread = nullptr;
}

std::string soundErrorText(long error) {
  char reason[MAXERRORLENGTH] = {};
  if (waveOutGetErrorTextA(static_cast<MMRESULT>(error), reason, sizeof reason) !=
      MMSYSERR_NOERROR) {
    reason[0] = 0;
  }
  return reason;
}
