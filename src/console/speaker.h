// The speaker as the program drives it: timer channel 2 for the pitch and the
// speaker gate, over the platform's speaker service.
#pragma once

#include <cstdint>

// Called by the tune player and the sound effects only.
//
// Loads the divisor: the tone is 1193182 / divisor Hz, changed at once when
// the gate is open. Loading never opens or closes the gate: the divisor 1 is
// the tunes' rest only because the tune player leaves the gate closed for it.
void speakerTone(std::uint16_t divisor);
// Opens the gate: the loaded tone sounds.
void speakerOn();
// Closes the gate: silence.
void speakerOff();
