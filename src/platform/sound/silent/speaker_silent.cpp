// The speaker service where the build has no audio backend (no ALSA): every
// call returns at once and nothing sounds, as when ALSA finds no device; the
// program's timing never depended on the sound. When the game had a sound to
// play, one line at exit says why there was none.
#include <cstdlib>

#include "platform/front/terminal/terminal.h"
#include "platform/speaker_service.h"
#include "platform/speaker_stamps.h"

namespace {
bool reportDue = false;   // sound was on and nothing has said so yet
bool soundAsked = false;  // the gate was opened: there was a sound to play
}  // namespace

void speakerOpen() {
  static bool reportAtExit = false;
  if (!reportAtExit) reportAtExit = std::atexit(terminalSpeakerReport) == 0;
  reportDue = true;
  soundAsked = false;
}

void speakerSetDivisor(std::uint16_t) {}

void speakerSetGate(bool on) {
  soundAsked = soundAsked || on;
}

void speakerClose() {}

void terminalSpeakerSettled() {}

void terminalSpeakerReport() {
  if (!reportDue || !soundAsked) return;
  reportDue = false;  // said once
  stampsSayPlayedSilently("this build has no audio backend");
}
