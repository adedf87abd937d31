#pragma once
// Functions whose results must be the same bits on every platform the core
// runs on (the programs and the page). The C library's hypot differs between
// implementations in the last place; +, −, ×, ÷ and sqrt never do.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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

/// ln 2 in two parts: the first has its low bits zero, so that k·ln2High is
/// exact for every exponent k of a double.
inline constexpr double ln2High = 0.693147180369123816490, ln2Low = 1.90821492927058770002e-10;

/// e^t from IEEE operations alone: t = k·ln 2 + r with |r| ≤ ln 2 / 2 (ln 2
/// in two parts, so that r is exact), e^r by its Taylor polynomial of degree
/// 13 (the coefficients 1/j! as constants), then 2^k.
inline double portableExp(double t) {
  if (std::isnan(t)) return t;
  if (t > 709.8) return HUGE_VAL;
  if (t < -745.2) return 0;
  // k = t/ln 2 rounded to the nearest integer: 1.5·2^52 added and taken away.
  constexpr double shifter = 6755399441055744.0;
  const double k = (t * 1.44269504088896338700 + shifter) - shifter;
  const double r = (t - k * ln2High) - k * ln2Low;
  // Estrin's scheme: pairs, then pairs of pairs, so that the products do
  // not wait on each other one by one.
  constexpr double c[] = {1.0, 1.0, 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040,
                          1.0 / 40320, 1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800,
                          1.0 / 479001600, 1.0 / 6227020800};
  const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  const double p01 = c[0] + c[1] * r, p23 = c[2] + c[3] * r, p45 = c[4] + c[5] * r, p67 = c[6] + c[7] * r;
  const double p89 = c[8] + c[9] * r, p1011 = c[10] + c[11] * r, p1213 = c[12] + c[13] * r;
  const double q0 = p01 + p23 * r2, q1 = p45 + p67 * r2, q2 = p89 + p1011 * r2;
  const double sum = (q0 + q1 * r4) + (q2 + p1213 * r4) * r8;
  // ×2^k by the exponent's bits, in two steps where 2^k alone is out of range.
  const int64_t power = static_cast<int64_t>(k);
  const int64_t half = power / 2;
  const double first = std::bit_cast<double>(static_cast<uint64_t>(half + 1023) << 52);
  const double second = std::bit_cast<double>(static_cast<uint64_t>(power - half + 1023) << 52);
  return sum * first * second;
}

/// ln x for x > 0 from IEEE operations alone: x = m·2^e with m in
/// [√½, √2), ln m = 2·atanh(s), s = (m − 1)/(m + 1), by its series to s^19
/// (|s| < 0.172: the rest is below 1e-17 of it).
inline double portableLog(double x) {
  if (std::isnan(x) || x < 0) return NAN;
  if (x == 0) return -HUGE_VAL;
  if (std::isinf(x)) return x;
  // x = m·2^e, m in [1, 2), from the bits (a subnormal x scaled up first).
  int e = 0;
  if (x < 2.2250738585072014e-308) x *= 18014398509481984.0, e = -54;  // 2^54
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  e += static_cast<int>(bits >> 52) - 1023;
  double m = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
  if (m > 1.41421356237309504880) m *= 0.5, ++e;
  const double s = (m - 1) / (m + 1), s2 = s * s;
  // 1/3 + s²/5 + … + s¹⁶/19 by Estrin's scheme, as for the exponential.
  constexpr double c[] = {1.0 / 3, 1.0 / 5, 1.0 / 7, 1.0 / 9, 1.0 / 11, 1.0 / 13, 1.0 / 15, 1.0 / 17, 1.0 / 19};
  const double s4 = s2 * s2, s8 = s4 * s4;
  const double p01 = c[0] + c[1] * s2, p23 = c[2] + c[3] * s2, p45 = c[4] + c[5] * s2, p67 = c[6] + c[7] * s2;
  const double series = (p01 + p23 * s4) + ((p45 + p67 * s4) + c[8] * s8) * s8;
  // 2s + 2s·s²·(1/3 + …): the leading term kept apart, for accuracy.
  const double twiceS = 2 * s;
  return e * ln2High + (twiceS + (twiceS * s2 * series + e * ln2Low));
}

/// x^y for x ≥ 0 (a strain ratio, a strength) the same on every platform:
/// the C library's pow differs between implementations, and with the
/// processor (fused multiply-add or not), in the last place.
inline double portablePow(double x, double y) {
  if (y == 0) return 1;
  if (x == 1) return 1;
  if (x == 0) return y > 0 ? 0 : HUGE_VAL;
  return portableExp(y * portableLog(x));
}
