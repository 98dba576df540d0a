// The speaker backend where the build has none (no ALSA): no audio thread
// starts and nothing sounds, as when a device does not open; the program's
// timing never depended on the sound. When the game had a sound to play,
// one line at exit says why there was none.
#include "platform/sound/backend.h"

SoundRequest soundRequest() {
  return {48000, 480};
}

void soundPrepare() {}

const char* soundStartThread(void (*)(), long& error) {
  error = 0;
  return "this build has no audio backend";
}

void soundJoinThread() {}
bool soundOpenDevice() {
  return false;
}
void soundPlay() {}
void soundCloseDevice() {}

std::string soundErrorText(long) {
  return {};
}
