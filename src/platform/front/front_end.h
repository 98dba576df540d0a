// What each front end (front/terminal, front/wincon) gives the pieces every
// front end shares (front/*.cpp: the video mode, the key queue, the clock
// reads and the idle wait) and the system it runs on (its exits and its
// signals or control events). A front end shows the cells and takes the
// keys; the rest of the platform reaches it only through these.
#pragma once

#include <cstdint>
#include <string_view>

// --- The screen ---

// Takes the screen for mode 7, its cells blank; ends the program with a
// message on standard error when it cannot (no terminal, no console).
void frontTakeScreen();
// Gives the screen back exactly as it was found. Safe when it is not taken,
// and again at exit.
void frontGiveScreenBack();
bool frontScreenIsSet();
// Sends the cells that changed since they were last sent (and the cursor),
// or the whole screen again where its size changed; nothing when nothing
// changed. First thing in every keyboard and clock read and every wait.
void frontPresent();
// Writes UTF-8 text where the player reads it once the screen is given
// back: the standard output.
void frontWriteOutput(std::string_view utf8);
// At an exit, once the screen is given back and the last message written:
// a front end whose window would close with the program keeps the message
// up until a key (the Windows console opened for the game alone). Nothing
// where the message stays anyway (a terminal).
void frontLastMessageShown(int code);
// From a fatal signal, a crash or an uncaught exception: gives the screen
// back at once with what was prepared when it last changed, with nothing
// the moment forbids (a signal handler's async-signal-safe calls only).
// Nothing once it is given back.
void frontGiveBackNow();

// --- The keys ---

// Takes what was typed so far into the key queue (keyQueueAdd), without
// waiting.
void frontTakeInput();
// A flush: forgets a key begun and not yet whole (a pending Esc, a dead
// key's state).
void frontForgetPartialKey();
// Sleeps until a key comes (only when forKeys: a key does not end a wait
// for the clock alone), the system wakes the wait (a signal, a break), or
// `microseconds` have passed (-1: no limit). A key, a break or the clock
// found on waking is taken by the next read.
void frontSleep(bool forKeys, std::int64_t microseconds);
