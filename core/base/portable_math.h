#pragma once
// Functions whose results must be the same bits on every platform the core
// runs on (the programs and the page). The C library's hypot differs between
// implementations in the last place; +, −, ×, ÷ and sqrt never do.

#include <algorithm>
#include <cmath>

/// √(x² + y²) from IEEE operations alone, without overflow or underflow:
/// the larger magnitude is taken out first. Infinite when either is.
inline double portableHypot(double x, double y) {
  x = std::fabs(x);
  y = std::fabs(y);
  const double larger = std::max(x, y), smaller = std::min(x, y);
  if (std::isinf(larger)) return larger;
  if (!(larger > 0)) return larger + smaller;  // 0, or NaN when either is
  const double ratio = smaller / larger;
  return larger * std::sqrt(1 + ratio * ratio);
}
