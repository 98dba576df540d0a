// The part of the files service that makes no system call of its own, linked
// with either implementation: the wait for a lock over fileTryLock and the
// signals held back while a step holds it, the rewrite of a whole file over
// fileWriteTemporary and fileReplace (or in place where the folder allows
// no new file), and the report of the last failure.
#include "platform/file_steps.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

int fileLockWaitMilliseconds = 5000;

namespace {
// The handles holding the lock of a step, during which signals are held.
std::vector<int> stepHandles;
std::string lastFailure;

void stepBegins(int handle) {
  if (std::find(stepHandles.begin(), stepHandles.end(), handle) != stepHandles.end()) return;
  stepHandles.push_back(handle);
  processHoldSignals();
}
}  // namespace

void fileStepEnds(int handle) {
  if (std::erase(stepHandles, handle) > 0) processReleaseSignals();
}

int fileLock(int handle, FileLock kind, FileOffset start, ByteCount length) {
  // Other holders keep their locks for one short step; a short sleep between
  // tries keeps the wait cheap, and a deadline keeps a stuck holder from
  // hanging the game.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(fileLockWaitMilliseconds);
  std::chrono::milliseconds pause{1};
  for (;;) {
    processPollSignals();  // a break while waiting ends the game at once
    bool taken = false;
    if (int error = fileTryLock(handle, kind, start, length, taken); error != 0) return error;
    if (taken) {
      stepBegins(handle);
      return 0;
    }
    if (Clock::now() >= deadline) {
      fileNoteFailure(fileNameOf(handle), "Locked by another player for too long");
      return fileErrorLockViolation;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(16)) pause *= 2;
  }
}

namespace {
// The old file written over with the bytes, then cut to their length, under
// an exclusive lock of the whole file (or the caller's own lock, on `held`).
// Only a full disk or a fault can leave it part written, which is why this
// is the way only where the folder allows no other.
int writeInPlace(const char* name, std::string_view bytes, int held) {
  int handle = held;
  if (handle < 0) {
    if (int error = fileOpen(name, handle); error != 0) return error;
  }
  const FileOffset whole{0};
  const ByteCount toAnyEnd{0};
  int error = held >= 0 ? 0 : fileLock(handle, FileLock::exclusive, whole, toAnyEnd);
  if (error == 0) error = fileSeek(handle, 0);
  if (error == 0) error = fileWrite(handle, bytes.data(), bytes.size());
  if (error == 0) error = fileTruncate(handle, static_cast<std::int64_t>(bytes.size()));
  if (error == 0) error = fileFlush(handle);
  if (held < 0) {
    const std::string reason = lastFailure;
    fileClose(handle);  // the lock goes with it
    if (error != 0) lastFailure = reason;
  }
  return error;
}
}  // namespace

int fileWriteWhole(const char* name, std::string_view bytes, int held) {
  std::string temporary;
  int error = fileWriteTemporary(name, bytes, temporary);
  if (error == 0) {
    error = fileReplace(temporary.c_str(), name);
    if (error != 0) {
      // The report names the failed replacement, not the removal after it.
      const bool refused = fileFolderRefused();
      const std::string reason = lastFailure;
      fileRemove(temporary.c_str());
      lastFailure = reason;
      if (refused && fileIsPlain(name)) return writeInPlace(name, bytes, held);
    }
    return error;
  }
  if (fileFolderRefused() && fileIsPlain(name)) return writeInPlace(name, bytes, held);
  return error;
}

std::string fileFailureText() {
  return lastFailure;
}

void fileNoteFailure(std::string_view name, std::string_view reason) {
  lastFailure = std::string(name) + ": " + std::string(reason);
}
