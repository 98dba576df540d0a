// The speaker's lifecycle (sound/speaker.cpp), shared by every speaker
// backend (sound/alsa, sound/waveout, sound/silent): the speaker service
// over an audio thread that opens the device, then plays the stamped
// changes (platform/speaker_stamps.h) until it is asked to stop; the
// failure that left the game silent, said once at exit.
//
// The program's side never waits for the device: it is opened on the audio
// thread, and changes made meanwhile are stamped as usual and sound as soon
// as the device plays. When no device opens, or the device fails while
// playing, the speaker is silent; the program's timing never depended on it.
#pragma once

#include <cstdint>
#include <string>

// --- What the lifecycle offers ---

// Returns once the audio device has been opened (or has failed to open), or
// after half a second: a front end gives standard error back only when the
// audio library can no longer print anything of its opening.
void speakerSettled();
// When the game had a sound to play (the gate was opened) but no audio
// device opened: one line on standard error saying that the game played
// silently, and why; nothing when the device played, is still opening, or
// no sound was asked for. Runs at exit, after the screen is given back and
// the game's last message (speakerOpen registers it).
void speakerReport();

// On the audio thread: true once speakerClose has asked it to stop.
bool speakerStopRequested();
// What failed, for speakerReport, and the backend's number for why (0:
// none). Noted before the opening comes to an end.
void speakerNoteFailure(const char* step, long error);

// --- What each backend gives ---

// The rate and the period asked of the device, until it answers
// (stampsSetDevice).
struct SoundRequest {
  unsigned sampleRate;
  std::int64_t periodFrames;
};
SoundRequest soundRequest();
// Before the audio thread starts, at every opening of the speaker.
void soundPrepare();
// Starts the audio thread running `body`. Nullptr, or what failed (with
// `error` the backend's number for why): the speaker is then silent.
const char* soundStartThread(void (*body)(), long& error);
// After speakerStopRequested turned true: wakes the thread's wait, so it
// sees the stop at once, and waits for its end.
void soundJoinThread();
// On the audio thread: opens the device, false when it failed (noted with
// speakerNoteFailure); plays until speakerStopRequested or a failure of the
// device; closes it.
bool soundOpenDevice();
void soundPlay();
void soundCloseDevice();
// The backend's words for its error number, for speakerReport.
std::string soundErrorText(long error);
