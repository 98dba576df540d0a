// Number formatting for the screens and reports. Reals round to the nearest
// with an exact tie away from zero, as the game always has: the digits are
// taken exactly and rounded here, since the C library rounds ties to even.
#include "console/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

std::string padLeft(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

// Enough decimals to write |value| exactly (a double has at most 1074
// fractional binary digits, each needing one decimal digit).
int exactDecimals(double magnitude) {
  if (magnitude == 0) return 0;
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  return std::clamp(53 - exponent, 0, 1074);
}

}  // namespace

std::string roundUpDigits(std::string digits) {
  for (auto i = digits.size(); i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

std::string formatInt(std::int64_t value, int width) {
  return padLeft(std::to_string(value), width);
}

std::string formatReal(double value, int width, int decimals) {
  if (!std::isfinite(value))
    return padLeft(std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf", width);
  const auto kept = static_cast<std::size_t>(std::max(decimals, 0));
  double magnitude = std::fabs(value);
  int precision = std::max(static_cast<int>(kept) + 1, exactDecimals(magnitude));
  std::string exact(400 + static_cast<std::size_t>(precision), '\0');
  auto result = std::to_chars(exact.data(), exact.data() + exact.size(), magnitude,
                              std::chars_format::fixed, precision);
  exact.resize(static_cast<std::size_t>(result.ptr - exact.data()));
  // Keep `decimals` digits after the point; the next digit decides.
  std::size_t point = exact.find('.');
  std::size_t keep = point + (kept > 0 ? kept + 1 : 0);
  bool roundUp = exact[point + kept + 1] >= '5';
  std::string digits = exact.substr(0, keep);
  if (roundUp) digits = roundUpDigits(digits);
  return padLeft(value < 0 ? "-" + digits : digits, width);
}
