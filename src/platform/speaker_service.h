// Speaker service: what timer channel 2 and the speaker gate gave.
//
// Narrow on purpose (open, divisor, gate, close) so another audio API can
// implement it. Setting the divisor or the gate returns at once: never a lock,
// an allocation or a wait on the audio thread.
#pragma once

#include <cstdint>

// Opens the audio output once at start-up. When none can be opened the
// speaker stays silent; every sound still takes its time, because the
// program's timing never depends on the audio.
void speakerOpen();

// The pitch, 1193182 / divisor Hz, in force at once (port 42h/43h).
void speakerSetDivisor(std::uint16_t divisor);

// Gate open (sound) or closed (silence), port 61h bits 0 and 1.
void speakerSetGate(bool on);

// Closes the output at exit. Safe to call when nothing was opened.
void speakerClose();
