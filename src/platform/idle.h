// The idle rule that keeps busy-poll loops cheap.
//
// The program waits by looping over reads of the keyboard and the clock, as
// the old machine did. Each read tells this module what kind it was and
// whether it found something new (a key, a different tick value, a different
// second). When a kind is read a second time and nothing new has been found
// since it was first read, the loop has gone round once in vain: the platform
// then sleeps until the next event that any of the kinds read can bring (the
// next tick boundary, the next change of the second, a key), whichever comes
// first. A loop that reads only the keyboard sleeps until a key comes.
#pragma once

enum IdleKind : unsigned {
  idleKey = 1,
  idleTicks = 2,
  idleSeconds = 4,
  idleDate = 0,  // never makes a loop sleep
};

// Notes one read. Returns true when it slept: the caller then reads once
// more (and notes that read too), so what ended the sleep is returned at once.
bool idleNoteRead(unsigned kind, bool foundNew);

// One read of a service under the idle rule: `read(foundNew)` reads and says
// whether it found something new. Every keyboard and clock read goes
// through here.
template <typename Read>
auto idleRead(unsigned kind, Read read) {
  bool foundNew = false;
  auto value = read(foundNew);
  if (idleNoteRead(kind, foundNew)) {
    value = read(foundNew);
    idleNoteRead(kind, foundNew);
  }
  return value;
}

// A keyboard read under the idle rule: take() gives the next key byte, or
// -1 when none is waiting; a key is something new.
template <typename Take>
int idleReadKey(Take take) {
  return idleRead(idleKey, [&take](bool& foundNew) {
    const int key = take();
    foundNew = key >= 0;
    return key;
  });
}

// A timed wait begins: its first reading is taken without sleeping, however
// the loop before it had been reading, so the wait never starts late.
// Called by delayTicks, waitNextSecond and the tune player's timer, and by
// simReset, so a new simulated run starts with no loop gone round in vain.
void idleBeginWait();

// Implemented by each front end: sleep until the next event of the kinds in
// the mask (idleKey: a key; idleTicks: the next tick boundary; idleSeconds:
// the next change of the second), or a break that can be acted on. A key
// waiting ends only a wait whose mask has idleKey, and a break held back by a
// locked step (processHoldSignals) ends none: either would otherwise end the
// wait at once at every turn of a loop that cannot take it. It may end early
// (the loop then goes round once more) but never after the event. Called
// only by idleNoteRead.
void idleWait(unsigned kindsRead);
