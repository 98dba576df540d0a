// The platform's side of the contract suite: short procedures over the
// platform headers alone, each one behaviour that every implementation
// owes. They are built once with each implementation: in the test process
// with the simulation, and as a program of their own (probe_main.cpp) with
// the terminal and with the Windows console.
//
// A probe stops at named stages while the suite's driver does its part
// (types keys, sends a break, looks at the screen), and notes what it found
// as figures for the suite to check: the readings of the implementation's
// own clock, and how many reads a wait took, which is how often it woke.
#pragma once

#include <string_view>

struct ProbeRunner {
  // Waits until the driver has done what this stage asks for. The probe
  // reads nothing of the platform meanwhile.
  virtual void stage(std::string_view name) = 0;
  // One figure found, by name.
  virtual void note(std::string_view name, long value) = 0;

 protected:
  ~ProbeRunner() = default;
};

using Probe = void (*)(ProbeRunner&);

// The probe of that name, or nullptr.
Probe findProbe(std::string_view name);

// How many waits the clock probes make, and how many ticks the waits for
// the clock alone in the other probes last.
constexpr int probeTickWaits = 8;
constexpr int probeSecondWaits = 2;
constexpr int probeQuietTicks = 4;
