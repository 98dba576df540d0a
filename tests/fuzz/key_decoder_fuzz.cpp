// Fuzz target: the keyboard decoder.
//
// The input is pairs of bytes: a gap in milliseconds (0 to 39, so some gaps
// pass the Esc delay and some do not) and the byte the terminal sends after
// it. The keys that come out must be what the keyboard service gives: a 0
// only as the first of a cursor or function key's two codes; and
// once the delay has passed with nothing more, nothing is left waiting. Only
// the decoder's procedures are used, never its fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/keydecoder.h"

namespace {

void checkKeys(const std::string& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    fuzz::check(i + 1 < keys.size() && keys[i + 1] != 0, "a 0 is followed by its scan code");
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  keyDecoderReset(decoder);
  std::string keys;
  std::int64_t now = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    now += data[i] % 40;
    // The terminal keyboard expires what waits before it reads again.
    if (data[i] >= 40) keyDecoderExpire(decoder, now, keys);
    keyDecoderFeed(decoder, data[i + 1], now, keys);
  }
  const std::int64_t deadline = keyDecoderDeadline(decoder);
  if (deadline >= 0) keyDecoderExpire(decoder, deadline, keys);
  fuzz::check(keyDecoderDeadline(decoder) < 0, "nothing waits once the delay has passed");
  checkKeys(keys);
  return 0;
}
