// The simulated speaker: every divisor and gate change the program makes is
// logged with its virtual time, for the tests to compare with the timelines
// of the tunes and effects. Logging takes no virtual time.
#include <cstdint>
#include <vector>

#include "platform/front/sim/sim.h"
#include "platform/front/sim/sim_speaker.h"
#include "platform/speaker_service.h"

namespace {

struct SimSpeaker {
  std::vector<SimSpeakerEvent> log;
  bool opened = false;
  bool gate = false;
  std::uint16_t divisor = 0;
};
SimSpeaker simSpeaker;

}  // namespace

void simResetSpeaker() {
  simSpeaker = {};
}

const std::vector<SimSpeakerEvent>& simSpeakerLog() {
  return simSpeaker.log;
}

bool simSpeakerOpened() {
  return simSpeaker.opened;
}

void speakerOpen() {
  simSpeaker.opened = true;
}

void speakerSetDivisor(std::uint16_t divisor) {
  simSpeaker.divisor = divisor;
  simSpeaker.log.push_back({simNow(), false, simSpeaker.gate, divisor});
}

void speakerSetGate(bool on) {
  simSpeaker.gate = on;
  simSpeaker.log.push_back({simNow(), true, on, simSpeaker.divisor});
}

void speakerClose() {
  simSpeaker.opened = false;
}
