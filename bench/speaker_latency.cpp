// Speaker latency: from the gate opening in the program to the first sounding
// sample at the device, through the paced capture of the real audio path
// (ALSA's file plugin over a null device, read at real-time pace). Also how
// far each beep's length in the capture is from the time the program held it.
//
// Goal: at most 20 ms, so a miss beep is heard with the key. Prints figures;
// the time measured never makes it fail.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/capture.h"
#include "platform/speaker_service.h"

namespace {

constexpr int beeps = 40;
constexpr auto beepLength = std::chrono::microseconds(109'850);  // two ticks, a miss beep

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void printFigures(const char* what, std::vector<double> values, const char* goal) {
  std::sort(values.begin(), values.end());
  std::printf("%-44s min %6.2f  median %6.2f  max %6.2f ms%s\n", what, values.front(),
              median(values), values.back(), goal);
}

}  // namespace

int main() {
  capture::AudioCapture audio;
  if (!capture::startCapture(audio)) {
    std::printf("speaker latency: could not set up the capture pipe\n");
    return 1;
  }
  speakerOpen();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  std::vector<std::int64_t> gateOn;
  std::vector<std::int64_t> held;
  speakerSetDivisor(1024);
  for (int i = 0; i < beeps; ++i) {
    // A different phase against the audio period each time.
    std::this_thread::sleep_for(std::chrono::microseconds(60'000 + 337 * i));
    const std::int64_t on = capture::steadyNs();
    speakerSetGate(true);
    std::this_thread::sleep_for(beepLength);
    const std::int64_t off = capture::steadyNs();
    speakerSetGate(false);
    gateOn.push_back(on);
    held.push_back(off - on);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  speakerClose();
  capture::stopCapture(audio);

  const auto sounds = capture::findSounds(audio.left, 0, capture::frameRate / 100);
  if (sounds.size() != gateOn.size()) {
    std::printf("speaker latency: %zu beeps played, %zu heard in the capture\n", gateOn.size(),
                sounds.size());
    return 1;
  }
  std::vector<double> latency;
  std::vector<double> lengthError;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    latency.push_back(static_cast<double>(capture::arrivalNs(audio, sounds[i].begin) - gateOn[i]) /
                      1e6);
    const double heard =
        static_cast<double>(sounds[i].end - sounds[i].begin) * 1000.0 / capture::frameRate;
    lengthError.push_back(heard - static_cast<double>(held[i]) / 1e6);
  }
  std::printf("speaker: %d beeps of 1165.2 Hz through the paced capture\n", beeps);
  printFigures("gate open to first sounding sample", latency, "  (goal <= 20 ms)");
  std::printf("  (of which the capture's own 4096-byte pipe holds %.1f ms)\n",
              capture::pipeBytes * 1000.0 / (capture::frameRate * capture::frameBytes));
  printFigures("beep length heard minus held (incl. 2 ms fade)", lengthError, "");
  return 0;
}
