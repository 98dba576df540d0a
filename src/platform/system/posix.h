// What the POSIX system (system/posix) offers the front ends that run on
// it, and what it asks of them. Nothing outside src/platform includes this.
//
// Signal handlers only set flags and write a byte to a pipe, which wakes a
// front end's wait (posixWakeFd) at once; processPollSignals acts on the
// flags, first thing in every keyboard and clock read.
#pragma once

// --- Offered ---

// True once, after SIGWINCH.
bool posixTakeResize();
// The read end of the pipe that every signal writes to, and its emptying.
int posixWakeFd();
void posixDrainWake();
// SIGWINCH, SIGTSTP and SIGCONT are caught only while the screen is set.
void posixCatchScreenSignals(bool catching);
// False when SIGTSTP was ignored when the program started: Ctrl-Z then
// does nothing.
bool posixStopAllowed();
// Stops the process group as the terminal's Ctrl-Z would; returns once it
// is continued.
void posixStopProcess();
// Holds back every signal but the faults of the program's own (which cannot
// wait), from the first call until the matching last release: a change to
// the screen and the give-back that undoes it are prepared together, and a
// locked step of a file ends before a signal is acted on. Nested calls
// count. Releasing delivers what came meanwhile (its handler only notes it).
void posixBlockSignals();
void posixUnblockSignals();

// --- Asked of the front end ---

// SIGTSTP (Ctrl-Z from outside): the screen given back, the process stopped
// (posixStopProcess) until it is continued, then the screen taken again.
void frontSuspend();
// After a stop that did not go through frontSuspend (SIGSTOP, then
// SIGCONT): take the screen again and redraw it whole.
void frontResume();
