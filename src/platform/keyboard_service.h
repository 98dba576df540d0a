// Keyboard service: DOS console input (int 21h, 06h, 0Ch).
//
// Keys arrive as the old keyboard service gave them: printable characters as
// their code page 437 byte, Enter 13, Backspace 8, Tab 9, Esc 27, Ctrl-A..Z as
// 1..26 (Ctrl-C 3), and cursor and function keys as 0 followed by their PC
// scan code (Up 72, Down 80, Left 75, Right 77, Home 71, End 79, PgUp 73,
// PgDn 81, Ins 82, Del 83, F1-F10 59-68); the 0 and its scan code are
// always taken in together. A key the front end acts on itself (where the
// system stops programs from the keyboard, the stop key) never arrives.
#pragma once

// The next byte waiting, or -1 when none is waiting. Acts on a break first
// (processPollSignals) and shows the cells (video.h). Never waits for a key
// (the idle rule, idleRead in idle.h, may let a loop that finds nothing
// sleep). Called by pollKey and every other keyboard read of the console
// layer.
int keyboardRead();

// Throws away every byte waiting: those the platform has taken in and those
// typed and not yet taken in (still in the terminal's, the console's or the
// window's input). The next key read is one typed after the flush. Called
// by flushKeys.
void keyboardFlush();
