// The speaker service of every speaker backend: the audio thread started at
// the opening and stopped at the close, the changes stamped for it, and the
// line said at exit when no sound came (platform/sound/backend.h).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/sound/backend.h"
#include "platform/speaker_service.h"
#include "platform/speaker_stamps.h"

namespace {

struct Speaker {
  bool threadStarted = false;
  std::atomic<bool> opened{false};  // the opening has come to an end, either way
  std::atomic<bool> stopRequested{false};
  // Why no device plays, for the line said at exit: what failed and the
  // backend's number for why. Empty while none failed; written before
  // `opened` is set.
  const char* failedStep = nullptr;
  long failedError = 0;
};
Speaker speaker;

void audioThread() {
  const bool opened = soundOpenDevice();
  speaker.opened.store(true, std::memory_order_release);
  if (opened) {
    soundPlay();
    soundCloseDevice();
  }
  stampsStop();
}

}  // namespace

void speakerOpen() {
  if (speaker.threadStarted) return;
  speakerNoteFailure(nullptr, 0);
  // At exit every way out has given the screen back and said its last word;
  // until then nothing lands on the screen, whichever comes first.
  static bool reportAtExit = false;
  if (!reportAtExit) reportAtExit = std::atexit(speakerReport) == 0;
  soundPrepare();
  speaker.stopRequested.store(false);
  speaker.opened.store(false);
  const SoundRequest request = soundRequest();
  stampsStart(request.sampleRate, request.periodFrames);
  long error = 0;
  if (const char* failed = soundStartThread(audioThread, error)) {
    speakerNoteFailure(failed, error);
    stampsStop();
    speaker.opened.store(true);
    return;
  }
  speaker.threadStarted = true;
}

void speakerSetDivisor(std::uint16_t divisor) {
  stampsSetDivisor(divisor);
}

void speakerSetGate(bool on) {
  stampsSetGate(on);
}

void speakerClose() {
  if (!speaker.threadStarted) return;
  speaker.stopRequested.store(true);
  soundJoinThread();
  speaker.threadStarted = false;
  stampsStop();
}

bool speakerStopRequested() {
  return speaker.stopRequested.load(std::memory_order_relaxed);
}

void speakerNoteFailure(const char* step, long error) {
  speaker.failedStep = step;
  speaker.failedError = error;
}

void speakerSettled() {
  constexpr int mostWaits = 500;  // half a second, in steps of a millisecond
  for (int i = 0;
       i < mostWaits && speaker.threadStarted && !speaker.opened.load(std::memory_order_acquire);
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void speakerReport() {
  if (!speaker.opened.load(std::memory_order_acquire) || speaker.failedStep == nullptr ||
      !stampsSoundAsked()) {
    return;
  }
  stampsSayPlayedSilently(speaker.failedStep,
                          speaker.failedError != 0 ? soundErrorText(speaker.failedError) : "");
  speaker.failedStep = nullptr;  // said once
}
