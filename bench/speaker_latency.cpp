// Speaker latency: from the gate opening in the program to the first sounding
// sample at the device, through the paced capture of the real audio path
// (ALSA's file plugin over a null device, read at real-time pace). Also how
// far each beep's length in the capture is from the time the program held it.
//
// The floor, in a process of its own with a capture of its own (this binary
// with --floor): the smallest program that plays the same beeps straight
// into ALSA with a buffer as short as the speaker's, writing silence between
// them. The goal is a ratio to it. Prints the table; the time measured never
// makes it fail.
#include <alsa/asoundlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture.h"
#include "goal_table.h"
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

// The silence before beep i: a different phase against the audio period
// each time.
std::chrono::nanoseconds gapBefore(int i) {
  return std::chrono::microseconds(60'000 + 337 * i);
}

// When beep i begins, counted from the start of the first silence.
std::int64_t beepStartNs(int i) {
  std::chrono::nanoseconds at = gapBefore(0);
  for (int j = 1; j <= i; ++j) at += beepLength + gapBefore(j);
  return at.count();
}

// The latencies heard: the capture's first sound of each beep against the
// moment it was asked for. Empty when the beeps heard are not the beeps made.
std::vector<double> heardLatencies(capture::AudioCapture& audio,
                                   const std::vector<std::int64_t>& asked) {
  const auto sounds = capture::findSounds(audio.left, 0, capture::frameRate / 100);
  std::vector<double> latency;
  if (sounds.size() != asked.size()) {
    std::printf("speaker latency: %zu beeps played, %zu heard in the capture\n", asked.size(),
                sounds.size());
    return latency;
  }
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    latency.push_back(static_cast<double>(capture::arrivalNs(audio, sounds[i].begin) - asked[i]) /
                      1e6);
  }
  return latency;
}

// The floor program: ALSA's own buffer of 5 ms, a period's frames written at
// a time, each a square wave at 1165 Hz while a beep is due and silence
// otherwise. Prints the median latency.
int runFloor() {
  capture::AudioCapture audio;
  if (!capture::startCapture(audio)) return 1;
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0 ||
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 48000, 1,
                         5000) < 0) {
    return 1;
  }
  constexpr snd_pcm_sframes_t period = 80;
  constexpr int halfCycle = 48000 / 1165 / 2;
  std::vector<std::int16_t> frames(period);
  std::vector<std::int64_t> asked;
  const std::int64_t start = capture::steadyNs() + 200'000'000;
  const std::int64_t beepNs = std::chrono::nanoseconds(beepLength).count();
  long phase = 0;
  int beep = 0;
  while (beep < beeps || capture::steadyNs() < start + beepStartNs(beeps - 1) + 300'000'000) {
    const std::int64_t now = capture::steadyNs() - start;
    if (beep < beeps && now >= beepStartNs(beep) && static_cast<int>(asked.size()) == beep) {
      asked.push_back(start + beepStartNs(beep));
    }
    const bool sounding = beep < beeps && (static_cast<int>(asked.size()) > beep);
    if (sounding && now >= beepStartNs(beep) + beepNs) ++beep;
    for (auto& sample : frames) {
      sample = sounding ? static_cast<std::int16_t>((phase++ / halfCycle) % 2 ? 8000 : -8000) : 0;
    }
    if (snd_pcm_writei(pcm, frames.data(), period) < 0) snd_pcm_prepare(pcm);
  }
  snd_pcm_close(pcm);
  capture::stopCapture(audio);
  const std::vector<double> latency = heardLatencies(audio, asked);
  if (latency.empty()) return 1;
  std::printf("%.3f\n", median(latency));
  return 0;
}

// Runs this binary with --floor and reads its median; -1 when it failed.
double floorMedianMs() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return -1;
  self[length] = 0;
  const std::string command = std::string("'") + self + "' --floor";
  FILE* floorRun = popen(command.c_str(), "r");
  if (floorRun == nullptr) return -1;
  double ms = -1;
  if (std::fscanf(floorRun, "%lf", &ms) != 1) ms = -1;
  return pclose(floorRun) == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--floor") == 0) return runFloor();
  const double floorMs = floorMedianMs();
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
    std::this_thread::sleep_for(gapBefore(i));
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

  const std::vector<double> latency = heardLatencies(audio, gateOn);
  if (latency.empty()) return 1;
  const auto sounds = capture::findSounds(audio.left, 0, capture::frameRate / 100);
  std::vector<double> lengthError;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const double heard =
        static_cast<double>(sounds[i].end - sounds[i].begin) * 1000.0 / capture::frameRate;
    lengthError.push_back(heard - static_cast<double>(held[i]) / 1e6);
  }
  std::printf("speaker: %d beeps of 1165.2 Hz through the paced capture\n", beeps);
  goals::printHeader();
  goals::printRow(
      {"gate open to first sounding sample, median", median(latency), floorMs, 2, "ms", "%.2f"});
  printFigures("  gate open to first sounding sample", latency, "");
  std::printf("  (of which the capture's own 4096-byte pipe holds %.1f ms)\n",
              capture::pipeBytes * 1000.0 / (capture::frameRate * capture::frameBytes));
  std::printf("  floor: the same beeps written straight into ALSA with a 5 ms buffer\n");
  printFigures("  beep length heard minus held (incl. 2 ms fade)", lengthError, "");
  return 0;
}
