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

/// sin and cos of r in [−π/4, π/4] by their minimax polynomials (the
/// classic kernels' coefficients); cos keeps 1 − r²/2 apart for accuracy.
inline double sineNearZero(double r) {
  const double z = r * r;
  const double p = -1.66666666666666324348e-01 +
                   z * (8.33333333332248946124e-03 +
                        z * (-1.98412698298579493134e-04 +
                             z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
  return r + r * z * p;
}
inline double cosineNearZero(double r) {
  const double z = r * r;
  const double p = z * (4.16666666666666019037e-02 +
                        z * (-1.38888888888741095749e-03 +
                             z * (2.48015872894767294178e-05 +
                                  z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
  const double half = 0.5 * z, w = 1 - half;
  return w + (((1 - w) - half) + z * p);
}

/// x less the nearest multiple k of π/2, and k mod 4: π/2 in three parts
/// whose first two have their low bits zero, so that k·part is exact for
/// |k| < 2^20 (angles of a few turns); beyond, the same bits on every
/// platform, if not the last place.
inline double quarterTurnsOff(double x, int& quarter) {
  const double k = std::nearbyint(x * 6.36619772367581382433e-01);
  const double r = ((x - k * 1.57079632673412561417e+00) - k * 6.07710050630396597660e-11) - k * 2.02226624871116645580e-21;
  const double turns = k - 4 * std::floor(k / 4);
  quarter = static_cast<int>(turns);
  return r;
}

/// cos x and sin x together, from one reduction (a direction's unit vector).
inline void portableCosSin(double x, double& c, double& s) {
  if (!std::isfinite(x)) {
    c = s = NAN;
    return;
  }
  int quarter = 0;
  const double r = std::fabs(x) <= 7.85398163397448278999e-01 ? x : quarterTurnsOff(x, quarter);
  const double cr = cosineNearZero(r), sr = sineNearZero(r);
  switch (quarter) {
  case 0: c = cr, s = sr; break;
  case 1: c = -sr, s = cr; break;
  case 2: c = -cr, s = -sr; break;
  default: c = sr, s = -cr; break;
  }
}

/// sin x and cos x the same on every platform (the C libraries differ in
/// the last place): NaN for a NaN or an infinite x.
inline double portableSin(double x) {
  double c = 0, s = 0;
  portableCosSin(x, c, s);
  return s;
}
inline double portableCos(double x) {
  double c = 0, s = 0;
  portableCosSin(x, c, s);
  return c;
}

/// atan x: |x| reduced about 0, 1/2, 1, 3/2 or ∞ (atan of each in two
/// parts), then the odd minimax polynomial (the classic coefficients).
inline double portableAtan(double x) {
  if (std::isnan(x)) return x;
  constexpr double high[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
                             1.57079632679489655800e+00};
  constexpr double low[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
                            6.12323399573676603587e-17};
  constexpr double a[] = {3.33333333333329318027e-01, -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                          -1.11111104054623557880e-01, 9.09088713343650656196e-02, -7.69187620504482999495e-02,
                          6.66107313738753120669e-02, -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                          -3.65315727442169155270e-02, 1.62858201153657823623e-02};
  const bool negative = std::signbit(x);
  double t = std::fabs(x);
  if (t >= 7.3786976294838206464e19) return negative ? -(high[3] + low[3]) : high[3] + low[3];  // 2^66
  int part = -1;
  if (t >= 0.4375) {
    if (t < 1.1875) {
      if (t < 0.6875) part = 0, t = (2 * t - 1) / (2 + t);
      else part = 1, t = (t - 1) / (t + 1);
    } else if (t < 2.4375) {
      part = 2, t = (t - 1.5) / (1 + 1.5 * t);
    } else {
      part = 3, t = -1 / t;
    }
  }
  const double z = t * t, w = z * z;
  const double s1 = z * (a[0] + w * (a[2] + w * (a[4] + w * (a[6] + w * (a[8] + w * a[10])))));
  const double s2 = w * (a[1] + w * (a[3] + w * (a[5] + w * (a[7] + w * a[9]))));
  if (part < 0) return negative ? -(t - t * (s1 + s2)) : t - t * (s1 + s2);
  const double result = high[part] - ((t * (s1 + s2) - low[part]) - t);
  return negative ? -result : result;
}

/// atan2(y, x), the angle of (x, y) from +x in (−π, π], the same on every
/// platform; zeros and infinities as the C library takes them.
inline double portableAtan2(double y, double x) {
  constexpr double pi = 3.1415926535897931160e+00, piLow = 1.2246467991473531772e-16;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (y == 0) return std::signbit(x) ? std::copysign(pi, y) : y;
  if (x == 0) return std::copysign(pi / 2, y);
  if (std::isinf(x)) {
    if (std::isinf(y)) return std::copysign(std::signbit(x) ? 3 * pi / 4 : pi / 4, y);
    return std::signbit(x) ? std::copysign(pi, y) : std::copysign(0.0, y);
  }
  if (std::isinf(y)) return std::copysign(pi / 2, y);
  const double ratio = std::fabs(y / x);
  // |y/x| too large or too small to matter against π/2 or π.
  double z = ratio > 1.8014398509481984e16 ? pi / 2 + 0.5 * piLow
             : (std::signbit(x) && ratio < 1.8e-16) ? 0.0
                                                     : portableAtan(ratio);
  if (!std::signbit(x)) return std::copysign(z, y);
  return std::copysign(pi - (z - piLow), y);
}
