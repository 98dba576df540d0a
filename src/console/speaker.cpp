// The speaker as the program drives it (see speaker.h). The platform service
// takes the place of the timer and gate ports.
#include "console/speaker.h"

#include "platform/speaker_service.h"

void speakerTone(std::uint16_t divisor) {
  speakerSetDivisor(divisor);
}

void speakerOn() {
  speakerSetGate(true);
}

void speakerOff() {
  speakerSetGate(false);
}
