// What the Win32 system (system/win32) offers the front ends that run on
// it. Nothing outside src/platform includes this.
//
// The console control handler and the crash filter only set a flag and the
// event below; processPollSignals acts on the flag, first thing in every
// keyboard and clock read.
#pragma once

#include <windows.h>

// Set by the control handler once a break is asked for; a front end's wait
// wakes on it. Null before processStart, and while a locked step holds the
// break back.
HANDLE win32WakeEvent();
