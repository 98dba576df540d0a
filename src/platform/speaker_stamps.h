// The speaker's changes on their way to an audio thread, shared by every
// real speaker (ALSA, waveOut): the program's side stamps each change of the
// divisor or the gate with the audio frame at which it must sound and pushes
// it through a single-producer, single-consumer ring; the audio thread
// renders the square wave period by period and applies each change at its
// frame.
//
// The stamp is the frame the audio thread last published, plus the time since
// it published it, plus a fixed latency of two periods; so every tone lasts
// exactly as long as the program held it, whatever the thread's jitter, and a
// beep shorter than a period is neither lost nor stretched. The program's
// side never waits, locks or allocates.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/squarewave.h"

// --- The program's side ---

// Before the audio thread starts: frames count from now, at the rate and
// period asked of the device (until it answers), and changes are taken.
void stampsStart(unsigned sampleRate, std::int64_t periodFrames);
// Changes are dropped from now on (the device failed, or the speaker closed).
void stampsStop();
void stampsSetDivisor(std::uint16_t divisor);
void stampsSetGate(bool on);
// The gate was opened since stampsStart, taken or not: there was a sound to
// play. A game that ends before its first sound has no silence to report.
bool stampsSoundAsked();
// The frame the latest change was stamped with. Two changes' stamps are
// exactly as far apart as their sounds in the device's stream, however late
// the program or the audio thread ran: what the tests that hear the speaker
// measure a tone against.
std::int64_t stampsLastFrame();

// --- The audio thread ---

// The device's own rate and period, once it has answered.
void stampsSetDevice(unsigned sampleRate, std::int64_t periodFrames);
unsigned stampsSampleRate();
std::int64_t stampsPeriodFrames();
// The frame the clock has reached since stampsStart: where playing starts,
// so the changes stamped while the device was opening fall in place.
std::int64_t stampsFrameNow();
// Renders the samples of frames firstFrame on, applying each change at its
// frame (a change already late is applied at once).
void stampsRender(SquareWave& wave, std::span<std::int16_t> samples, std::int64_t firstFrame);
// After each period handed to the device: the frames written so far.
void stampsPublish(std::int64_t framesWritten);

// --- At exit ---

// The one line on standard error saying the game played silently, in the
// same words on every system (the silent speaker's too): `why` no sound came
// and, when there is one, the system's `reason` in brackets (its own closing
// full stop left out). The caller decides whether it is due.
void stampsSayPlayedSilently(const char* why, std::string_view reason = {});
