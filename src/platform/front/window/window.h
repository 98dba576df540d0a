// What the files of the window front end share among themselves. Nothing
// outside src/platform/front/window includes this but its tests.
//
// The screen (window_screen.cpp) owns the SDL window and draws the cells
// through the rasteriser (raster.h); the events (window_events.cpp) turn key
// and window events into key bytes; the clock (window_clock.cpp) waits for
// SDL events under the idle rule; the process (window_process.cpp) notes the
// signals and the window's close and acts on them at the next read.
#pragma once

#include <cstdint>

// window_screen.cpp
// Opens the window the first time (the program's first output or its screen
// being set). Ends the program with 1 and a line on standard error when no
// window can be opened.
void windowOpen();
bool windowIsOpen();
// Draws the cells, the cursor and the blink phases when any of them changed
// since the last frame, or everything when the window asked for it.
void windowPresent();
// The window asked for a whole frame (shown, resized, exposed).
void windowNeedsRedraw();
// Alt+Enter: full screen and back.
void windowToggleFullScreen();
// The next moment (SDL_GetTicks milliseconds) at which a blink or cursor
// phase changes what the window shows, or -1 when nothing blinks.
std::int64_t windowNextPhaseChangeMs();
// Closes the window and SDL's video. Safe when nothing was opened.
void windowClose();
// True when the program wrote last lines to the window after its screen was
// given back (the usage text, a run-time error report): they stay until a
// key or the window's close.
bool windowHasLastLines();

// window_events.cpp
// Takes every SDL event waiting: key events
// become key bytes, the window's close a break.
void windowTakeEvents();
// Waits at most timeoutMs (-1: for ever) for an event, then takes it and
// every other one waiting.
void windowWaitEvents(std::int64_t timeoutMs);
bool windowKeysReady();
// Waits for a key press or the window's close, for the last lines.
void windowWaitForKeyOrClose();

// window_process.cpp
// The window was closed: the next read ends the program as SIGHUP does.
void windowNoteClose();
bool windowBreakPending();
