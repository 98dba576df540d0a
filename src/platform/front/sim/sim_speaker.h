// The simulated speaker's reset, called by simReset.
#pragma once

// Empties the speaker log and forgets that the speaker was opened; the
// divisor and the gate go back to 0 and closed.
void simResetSpeaker();
