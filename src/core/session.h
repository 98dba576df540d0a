// The session: the program-wide state of one run.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"

struct SessionState {
  bool soundOn = false;
  std::uint8_t savedVideoMode = 0;
  std::int16_t nameArgCount = 0;
  std::string enteredName;  // at most 255 characters, before normalisation
  bool gpMode = false;
  MemberRecord player;
  bool playerFound = false;
  // Record numbers and counts are 64-bit: every record a file can hold is
  // addressed, and no count wraps.
  std::int64_t playerIndex = 0;
  std::int64_t memberCount = 0;
};
extern SessionState session;
void resetSession();
