// What each system (system/posix, system/win32) gives the pieces every
// system and front end shares: the wall clock, and whether a signal or a
// break waits to be acted on.
#pragma once

#include "platform/tick_clock.h"

// The local wall clock now (a leap second reads as :59).
LocalTime systemWallTime();
// True when a break, a signal or a control event waits to be acted on by
// the next read (processPollSignals): a wait must not begin.
bool systemSignalPending();
