// Capturing what the real speaker service plays, without a sound card.
//
// ALSA is pointed (ALSA_CONFIG_PATH, set before the first ALSA call) at a
// configuration whose default device converts to 48 kHz stereo S32 and hands
// the frames to the `file` plugin over a `null` device. The file is a named
// pipe of 4096 bytes that this side reads at exactly the pace of a real
// device, 384000 bytes a second, so the player is held to real time. Every
// read is logged with its time, so a frame's arrival is known to within the
// pipe's 10.7 ms.
//
// Used by the real audio path test and the speaker latency benchmark.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capture {

constexpr int frameRate = 48000;
constexpr int frameBytes = 8;  // two channels of S32
constexpr int pipeBytes = 4096;
// One tick of the old machine's timer, 65536 / 1193182 s, in frames: what
// the game's notes and beeps last a whole number of.
constexpr double tickFrames = 65536.0 / 1193182.0 * frameRate;

inline std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Arrival {
  std::int64_t frames;  // frames read so far, this read included
  std::int64_t ns;      // steady-clock time of the read
};

struct AudioCapture {
  std::filesystem::path dir;
  int fd = -1;
  std::thread reader;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::int32_t> left;  // the left channel of every frame read
  std::vector<Arrival> arrivals;
};

inline void readPaced(AudioCapture& capture) {
  std::vector<char> buffer(pipeBytes);
  std::vector<char> pending;  // bytes of a frame split across reads
  std::int64_t start = 0;
  std::int64_t bytesRead = 0;
  while (!capture.stop.load()) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    const std::int64_t now = steadyNs();
    std::int64_t allowed = pipeBytes;
    if (start == 0) {
      pollfd ready{capture.fd, POLLIN, 0};
      if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) continue;
      start = now;  // the device starts playing with the first data
      continue;
    }
    allowed = (now - start) * (frameRate * frameBytes) / 1'000'000'000 - bytesRead;
    if (allowed <= 0) continue;
    const ssize_t got = read(capture.fd, buffer.data(),
                             static_cast<std::size_t>(std::min<std::int64_t>(allowed, pipeBytes)));
    if (got <= 0) continue;
    bytesRead += got;
    pending.insert(pending.end(), buffer.begin(), buffer.begin() + got);
    std::lock_guard lock(capture.mutex);
    std::size_t used = 0;
    for (; used + frameBytes <= pending.size(); used += frameBytes) {
      std::int32_t sample;
      std::memcpy(&sample, pending.data() + used, sizeof sample);
      capture.left.push_back(sample);
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    capture.arrivals.push_back({static_cast<std::int64_t>(capture.left.size()), now});
  }
}

// Writes the configuration, makes the pipe and starts reading it. Must run
// before the first ALSA call of the process. False if the pipe cannot be made.
inline bool startCapture(AudioCapture& capture) {
  std::string pattern = (std::filesystem::temp_directory_path() / "velox-audio-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return false;
  capture.dir = pattern;
  const std::filesystem::path fifo = capture.dir / "capture.raw";
  const std::filesystem::path config = capture.dir / "asound.conf";
  if (mkfifo(fifo.c_str(), 0600) != 0) return false;
  std::ofstream(config) << "pcm.!default { type plug; slave { pcm \"capfile\"; format S32_LE; "
                           "channels 2; rate 48000 } }\n"
                        << "pcm.capfile { type file; slave.pcm { type null }; file \""
                        << fifo.string() << "\"; format \"raw\" }\n";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  // The reader opens first, or the player's open would wait for one forever.
  capture.fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (capture.fd < 0) return false;
  fcntl(capture.fd, F_SETPIPE_SZ, pipeBytes);
  capture.reader = std::thread(readPaced, std::ref(capture));
  return true;
}

// Call after the player has closed the device.
inline void stopCapture(AudioCapture& capture) {
  capture.stop.store(true);
  if (capture.reader.joinable()) capture.reader.join();
  if (capture.fd >= 0) close(capture.fd);
  capture.fd = -1;
  std::error_code ignored;
  std::filesystem::remove_all(capture.dir, ignored);
}

// Waits until the player has handed over its first frames (a device that
// plays, silence included); false when timeoutMs passes first.
inline bool waitForFrames(AudioCapture& capture, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(capture.mutex);
      if (!capture.left.empty()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The steady-clock time at which a frame was read from the pipe.
inline std::int64_t arrivalNs(AudioCapture& capture, std::int64_t frame) {
  std::lock_guard lock(capture.mutex);
  for (const Arrival& arrival : capture.arrivals) {
    if (arrival.frames > frame) return arrival.ns;
  }
  return -1;
}

// A stretch of sound in the capture: frames [begin, end).
struct Sound {
  std::int64_t begin;
  std::int64_t end;
};

// The sounds from frame `from` on: runs of non-zero samples, split where at
// least minGap zero samples lie between.
inline std::vector<Sound> findSounds(const std::vector<std::int32_t>& samples, std::int64_t from,
                                     std::int64_t minGap) {
  std::vector<Sound> sounds;
  std::int64_t lastLoud = -1;
  for (auto i = from; i < static_cast<std::int64_t>(samples.size()); ++i) {
    if (samples[static_cast<std::size_t>(i)] == 0) continue;
    if (sounds.empty() || i - lastLoud > minGap) sounds.push_back({i, i + 1});
    sounds.back().end = i + 1;
    lastLoud = i;
  }
  return sounds;
}

// Waits until `count` sounds have been heard, the last of them followed by
// minGap frames of silence, so it has played out; false when timeoutMs
// passes first.
inline bool waitForSounds(AudioCapture& capture, std::size_t count, std::int64_t minGap,
                          int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(capture.mutex);
      const std::vector<Sound> sounds = findSounds(capture.left, 0, minGap);
      if (sounds.size() >= count &&
          static_cast<std::int64_t>(capture.left.size()) - sounds[count - 1].end > minGap) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Frequency from the rising edges between two frames, each edge placed by
// linear interpolation across zero.
inline double risingEdgeHz(const std::vector<std::int32_t>& samples, std::int64_t begin,
                           std::int64_t end) {
  double first = -1;
  double last = -1;
  int edges = 0;
  for (auto i = begin + 1; i < end; ++i) {
    const double before = samples[static_cast<std::size_t>(i - 1)];
    const double now = samples[static_cast<std::size_t>(i)];
    if (before < 0 && now >= 0) {
      const double at = static_cast<double>(i - 1) + before / (before - now);
      if (first < 0) first = at;
      last = at;
      ++edges;
    }
  }
  if (edges < 2) return 0;
  return (edges - 1) * frameRate / (last - first);
}

}  // namespace capture
