// A round: set-up and start signal, the typing loop, the result.
#pragma once

// Re-reads and provisionally writes the player's record, draws the status
// screen, gives the start signal, starts the clock. May end the program
// (the midnight guard).
void prepareRound();
// The timed typing loop.
void runRound();
// Updates the record, shows the result; true when the player answers Y.
bool finishRound();
