#pragma once
// A root of a continuous function between two points where it has opposite
// signs: Brent's method (inverse quadratic interpolation where it helps,
// bisection where it does not), so that a kink costs a few steps and a flat
// stretch never stalls it.

#include <cmath>
#include <limits>
#include <utility>

/// The point where f changes sign in [a, b] (f(a) = fa and f(b) = fb of
/// opposite signs or zero), to within `tolerance` in x or where |f| <=
/// `small`; at most 200 evaluations.
template <typename F>
double findRoot(F&& f, double a, double b, double fa, double fb, double tolerance, double small) {
  if (fa == 0) return a;
  if (fb == 0) return b;
  if (std::fabs(fa) < std::fabs(fb)) std::swap(a, b), std::swap(fa, fb);
  double c = a, fc = fa, d = b - a, e = d;
  for (int i = 0; i < 200; ++i) {
    if (std::fabs(fb) <= small) return b;
    if ((fb < 0) == (fc < 0)) c = a, fc = fa, d = e = b - a;
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b, fa = fb;
      b = c, fb = fc;
      c = a, fc = fa;
    }
    const double reach = 2 * std::numeric_limits<double>::epsilon() * std::fabs(b) + tolerance / 2;
    const double half = (c - b) / 2;
    if (std::fabs(half) <= reach) return b;
    if (std::fabs(e) >= reach && std::fabs(fa) > std::fabs(fb)) {
      // Interpolation: the secant, or the inverse quadratic through three points.
      const double s = fb / fa;
      double p, q;
      if (a == c) {
        p = 2 * half * s;
        q = 1 - s;
      } else {
        const double r = fb / fc, t = fa / fc;
        p = s * (2 * half * t * (t - r) - (b - a) * (r - 1));
        q = (t - 1) * (r - 1) * (s - 1);
      }
      if (p > 0) q = -q;
      else p = -p;
      if (2 * p < std::min(3 * half * q - std::fabs(reach * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = half;
        e = d;
      }
    } else {
      d = half;
      e = d;
    }
    a = b, fa = fb;
    b += std::fabs(d) > reach ? d : (half > 0 ? reach : -reach);
    fb = f(b);
  }
  return b;
}
