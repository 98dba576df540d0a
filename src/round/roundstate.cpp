// The round's one record.
#include "round/roundstate.h"

RoundState roundState;

void resetRoundState() {
  roundState = RoundState{};
}
