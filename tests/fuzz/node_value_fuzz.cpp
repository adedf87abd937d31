// Any double through the value format: at least 20 characters, and a finite
// value below 10^250 reads back within 0.000502 plus one unit of its 17th
// significant digit. A dropped 4 that counts as 9 rounds up by more than
// half a unit: by 0.502 units at most, when only "98" or "99" follows it
// (596.8534999999996 gives 596.854, 0.0005000000004 away). The fast path
// equals the exact expansion's text.
#include "output/node_value_format.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size != sizeof(double)) return -1;
  double value;
  std::memcpy(&value, data, sizeof value);
  std::string text = formatNodeValue(value);
  if (text.size() < 20) std::abort();
  // The fast path gives the exact expansion's text, byte for byte.
  if (text != formatNodeValueExactly(value)) std::abort();
  if (!std::isfinite(value) || std::fabs(value) >= 1e250) return 0;
  if (text.find('E') != std::string::npos) std::abort();
  double back = std::strtod(text.c_str(), nullptr);
  double unit17 = value == 0 ? 0 : std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 16);
  double allowed = 0.000502 + unit17;
  // The read-back itself rounds to a double: allow its own half unit.
  allowed += std::fabs(back) * 1.2e-16;
  if (std::fabs(back - value) > allowed) std::abort();
  if (std::signbit(value) != (text.find('-') != std::string::npos)) std::abort();
  return 0;
}
