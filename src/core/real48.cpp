// Real48 encoding and decoding, and rounding a double to Real48 precision.
#include "core/real48.h"

#include <cmath>

namespace {

constexpr int exponentBias = 129;
constexpr std::uint64_t hiddenBit = std::uint64_t{1} << 39;
constexpr std::uint64_t fractionMask = hiddenBit - 1;
constexpr std::uint8_t signBit = 0x80;

struct Real48Parts {
  bool negative = false;
  int exponent = 0;            // biased; 0 for the value 0
  std::uint64_t mantissa = 0;  // 40 bits with the hidden bit, when exponent > 0
};

// Splits |value| into a 40-bit mantissa rounded to the nearest and a biased
// exponent, which may fall outside 1..255 for values out of range.
Real48Parts splitReal48(double value) {
  Real48Parts parts;
  parts.negative = std::signbit(value);
  double magnitude = std::fabs(value);
  if (magnitude == 0 || !std::isfinite(magnitude)) {
    if (std::isinf(magnitude)) parts.exponent = 256;
    return parts;
  }
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);  // fraction in [0.5, 1)
  // ldexp is exact here; nearbyint rounds to nearest, ties to even.
  auto mantissa = static_cast<std::uint64_t>(std::nearbyint(std::ldexp(fraction, 40)));
  if (mantissa == (hiddenBit << 1)) {
    mantissa = hiddenBit;
    ++exponent;
  }
  parts.exponent = exponent + exponentBias - 1;
  parts.mantissa = mantissa;
  return parts;
}

}  // namespace

double decodeReal48(const Real48Bytes& bytes) {
  if (bytes[0] == 0) return 0;
  std::uint64_t fraction = 0;
  for (std::size_t i = 5; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  bool negative = (bytes[5] & signBit) != 0;
  fraction &= fractionMask;
  double magnitude =
      std::ldexp(static_cast<double>(fraction | hiddenBit), bytes[0] - exponentBias - 39);
  return negative ? -magnitude : magnitude;
}

Real48Bytes encodeReal48(double value) {
  Real48Bytes bytes{};
  Real48Parts parts = splitReal48(value);
  if (parts.exponent <= 0) return bytes;
  if (parts.exponent > 255) {
    parts.exponent = 255;
    parts.mantissa = (hiddenBit << 1) - 1;
  }
  std::uint64_t fraction = parts.mantissa & fractionMask;
  bytes[0] = static_cast<std::uint8_t>(parts.exponent);
  for (std::size_t i = 1; i <= 5; ++i) {
    bytes[i] = static_cast<std::uint8_t>(fraction & 0xFF);
    fraction >>= 8;
  }
  if (parts.negative) bytes[5] |= signBit;
  return bytes;
}

bool fitsReal48(double value) {
  if (value == 0) return true;
  int exponent = splitReal48(value).exponent;
  return exponent >= 1 && exponent <= 255;
}

double roundReal48(double value) {
  return decodeReal48(encodeReal48(value));
}
