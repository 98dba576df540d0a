// What a front end needs to give its screen back from a fatal signal's
// handler or a crash filter, where nothing may be allocated or waited for:
// the bytes to write and the modes to set, copied in ready whenever they
// change, and taken at most once.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

template <typename Modes>
struct GiveBack {
  char bytes[512];
  std::size_t length = 0;
  Modes found{};
  std::atomic<bool> armed{false};  // the front end owns the screen
};

// Disarmed while the bytes and modes change, so a handler never sees them
// half copied; bytes beyond the buffer are left out.
template <typename Modes>
void giveBackPrepare(GiveBack<Modes>& giveBack, std::string_view bytes, const Modes& found) {
  giveBack.armed.store(false);
  giveBack.length = std::min(bytes.size(), sizeof giveBack.bytes);
  std::memcpy(giveBack.bytes, bytes.data(), giveBack.length);
  giveBack.found = found;
  giveBack.armed.store(true);
}

template <typename Modes>
void giveBackDisarm(GiveBack<Modes>& giveBack) {
  giveBack.armed.store(false);
}

// True once after a prepare: the caller then writes the bytes and sets the
// modes. Lock-free, so a signal handler may call it.
template <typename Modes>
bool giveBackTake(GiveBack<Modes>& giveBack) {
  static_assert(std::atomic<bool>::is_always_lock_free);
  return giveBack.armed.exchange(false);
}

template <typename Modes>
std::string_view giveBackBytes(const GiveBack<Modes>& giveBack) {
  return {giveBack.bytes, giveBack.length};
}
