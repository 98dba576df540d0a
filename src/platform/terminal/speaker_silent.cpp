// The speaker service where the build has no audio backend (no ALSA): every
// call returns at once and nothing sounds, as when ALSA finds no device; the
// program's timing never depended on the sound. When sound was on, one line
// at exit says why there was none.
#include <cstdio>
#include <cstdlib>

#include "platform/speaker_service.h"
#include "platform/terminal/terminal.h"

namespace {
bool reportDue = false;  // sound was on and nothing has said so yet
}  // namespace

void speakerOpen() {
  static bool reportAtExit = false;
  if (!reportAtExit) reportAtExit = std::atexit(terminalSpeakerReport) == 0;
  reportDue = true;
}

void speakerSetDivisor(std::uint16_t) {}

void speakerSetGate(bool) {}

void speakerClose() {}

void terminalSpeakerSettled() {}

void terminalSpeakerReport() {
  if (!reportDue) return;
  reportDue = false;  // said once
  std::fputs("velox: played silently: this build has no audio backend.\n", stderr);
  std::fflush(stderr);
}
