#include "domain/plane_integration.h"

#include "base/portable_math.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double newtonsToKilonewtons = 0.001;
constexpr double newtonMillimetresToKilonewtonMetres = 0.000001;

/// ∫ t^k σ(t) dt for k = 0, 1, 2 over one piece of an edge, t from the
/// piece's middle: the stress there follows one law.
struct PieceIntegrals {
  double f0 = 0, f1 = 0, f2 = 0;
};

/// w^p for 0 <= w <= 1: by products where p is a small whole number (the
/// parabola's n = 2 and the powers above it), else by the portable power.
double powerOf(double w, double p) {
  if (p == 2) return w * w;
  if (p == 3) return w * w * w;
  return portablePow(w, p);
}

/// ∫ t^k w^n dt over [−half, half], w = wm + slope·t, 0 <= w <= 1 on it: by
/// the power law's antiderivatives, or by the binomial series where w
/// changes little along the piece and those would divide by a small slope.
void powerIntegrals(double n, double wm, double slope, double half, double (&out)[3]) {
  out[0] = out[1] = out[2] = 0;
  if (n == 2) {
    // The parabola itself: w² = wm² + 2·wm·slope·t + slope²·t², a polynomial integrated term by term.
    const double h2 = half * half, even0 = 2 * half, even2 = 2 * half * h2 / 3, even4 = 2 * half * h2 * h2 / 5;
    const double a = wm * wm, b = 2 * wm * slope, c = slope * slope;
    out[0] = a * even0 + c * even2;
    out[1] = b * even2;
    out[2] = a * even2 + c * even4;
    return;
  }
  const double spread = std::fabs(slope * half);
  if (spread <= 0.25 * wm) {
    // w^n = wm^n·Σ C(n, j)·(slope·t/wm)^j; ∫ t^(k+j) over the piece is 0 for an odd power.
    const double ratio = slope / wm, base = powerOf(wm, n);
    double coefficient = 1;  // C(n, j)·ratio^j
    double halfPower = half;  // half^(j + 1)
    for (int j = 0; j < 80; ++j) {
      double largest = 0;
      double power = halfPower;  // half^(j + k + 1)
      for (int k = 0; k < 3; ++k, power *= half) {
        if ((j + k) % 2) continue;
        const double term = coefficient * 2 * power / (j + k + 1);
        out[k] += term;
        largest = std::max(largest, std::fabs(term));
      }
      if (j > 2 && largest <= 1e-18 * std::fabs(out[0])) break;
      coefficient *= (n - j) / (j + 1) * ratio;
      halfPower *= half;
    }
    for (double& v : out) v *= base;
    return;
  }
  // t = (w − wm)/slope: ∫ (w − wm)^k w^n dw / slope^(k+1), by the antiderivatives w^(n+j+1)/(n+j+1).
  auto snapped = [](double w) { return w < 1e-14 ? 0.0 : std::fabs(w - 1) < 1e-14 ? 1.0 : w; };
  const double wa = snapped(wm - slope * half), wb = snapped(wm + slope * half);
  // w^(n+1), w^(n+2), w^(n+3): one power at each end, then products.
  const double pa = powerOf(wa, n + 1), pb = powerOf(wb, n + 1);
  const double a[3] = {(pb - pa) / (n + 1), (pb * wb - pa * wa) / (n + 2), (pb * wb * wb - pa * wa * wa) / (n + 3)};
  const double inverse = 1 / slope;
  out[0] = a[0] * inverse;
  out[1] = (a[1] - wm * a[0]) * inverse * inverse;
  out[2] = (a[2] - 2 * wm * a[1] + wm * wm * a[0]) * inverse * inverse * inverse;
}

/// The concrete's stress integrated over a piece [dm − half, dm + half] of
/// the distance along the strain's gradient, where the strain is
/// strain0 + gradient·d and follows one law of the stress.
PieceIntegrals integratePiece(const MaterialModel& m, double strainAtMiddle, double gradient, double half) {
  PieceIntegrals p;
  if (!(half > 0) || strainAtMiddle <= 0) return p;  // no tension in the concrete
  const double length = 2 * half, cubic = 2 * half * half * half / 3;
  if (strainAtMiddle >= m.peakStrain) {
    p.f0 = m.fcd * length;
    p.f2 = m.fcd * cubic;
    return p;
  }
  // σ = fcd·(1 − w^n), w = 1 − ε/εc2.
  const double wm = 1 - strainAtMiddle / m.peakStrain, slope = -gradient / m.peakStrain;
  double power[3];
  powerIntegrals(m.exponent, wm, slope, half, power);
  p.f0 = m.fcd * (length - power[0]);
  p.f1 = -m.fcd * power[1];
  p.f2 = m.fcd * (cubic - power[2]);
  return p;
}

/// ∫∫ σ, ∫∫ σ·d and ∫∫ σ·s over a region, in the frame of the strain's
/// gradient (d along it, s across it).
struct RegionIntegrals {
  double force = 0, alongGradient = 0, across = 0;
};

/// A ring's share by Green's theorem: ∫∫ f dA = ∮ s·f(d) dd and the like, each
/// edge cut where the law of the stress changes, taken with the ring's
/// orientation (a hole's is turned against its outline's).
void addRing(const Ring& ring, Point reference, double sign, const MaterialModel& m, double strain0, double gradient,
             double ux, double uy, RegionIntegrals& sum) {
  const double cuts[2] = {-strain0 / gradient, (m.peakStrain - strain0) / gradient};
  // The frame (s, d) turns the plane over: a ring counterclockwise in x, y runs clockwise in it.
  const double orientation = twiceSignedArea(ring) > 0 ? -1 : 1;
  const double weight = sign * orientation;
  auto addEdge = [&](double s0, double d0, double s1, double d1) {
    // Wholly in tension or along the neutral axis: no share.
    if (strain0 + gradient * std::max(d0, d1) <= 0 || d0 == d1) return;
    const double slope = (s1 - s0) / (d1 - d0);
    double ends[4] = {std::min(d0, d1), 0, 0, std::max(d0, d1)};
    int count = 1;
    for (double cut : cuts)
      if (cut > ends[0] && cut < ends[3]) ends[count++] = cut;
    if (count == 3 && ends[2] < ends[1]) std::swap(ends[1], ends[2]);
    ends[count++] = ends[3];
    // Integrated from the lower d to the higher; the edge's own direction sets the sign.
    const double edgeWeight = d1 > d0 ? weight : -weight;
    for (int k = 0; k + 1 < count; ++k) {
      const double half = (ends[k + 1] - ends[k]) / 2, dm = (ends[k] + ends[k + 1]) / 2;
      const PieceIntegrals p = integratePiece(m, strain0 + gradient * dm, gradient, half);
      if (p.f0 == 0 && p.f1 == 0 && p.f2 == 0) continue;
      const double sm = s0 + slope * (dm - d0);
      sum.force += edgeWeight * (sm * p.f0 + slope * p.f1);
      sum.alongGradient += edgeWeight * (sm * dm * p.f0 + (sm + slope * dm) * p.f1 + slope * p.f2);
      sum.across += edgeWeight * (sm * sm * p.f0 + 2 * sm * slope * p.f1 + slope * slope * p.f2) / 2;
    }
  };
  // Each vertex turned into the frame once, and carried on as the next edge's start.
  const double lastX = ring.back().x - reference.x, lastY = ring.back().y - reference.y;
  double s0 = -lastX * uy + lastY * ux, d0 = lastX * ux + lastY * uy;
  for (const Point& vertex : ring) {
    const double x = vertex.x - reference.x, y = vertex.y - reference.y;
    const double s1 = -x * uy + y * ux, d1 = x * ux + y * uy;
    addEdge(s0, d0, s1, d1);
    s0 = s1, d0 = d1;
  }
}

}  // namespace

SectionForces integratePlane(const SectionGeometry& g, Point reference, const MaterialModel& m, const PlaneStrain& plane) {
  // The concrete, from the reference point; C its compression, Cx and Cy its first moments.
  double compression = 0, momentOfX = 0, momentOfY = 0;
  const double gradient = portableHypot(plane.slopeX, plane.slopeY);
  auto shifted = [&](const Ring& ring) {
    Ring out(ring);
    for (Point& p : out) p = {p.x - reference.x, p.y - reference.y};
    return out;
  };
  if (!(gradient > 0)) {
    // A uniform strain: a uniform stress over the gross area.
    SectionGeometry moved = g;
    for (ConcreteShape& s : moved.shapes) {
      s.outline = shifted(s.outline);
      for (Ring& hole : s.holes) hole = shifted(hole);
    }
    const AreaAndCentroid gross = concreteAreaAndCentroid(moved);
    const double stress = concreteStress(m, plane.at);
    compression = stress * gross.area;
    momentOfX = compression * gross.centroid.x;
    momentOfY = compression * gross.centroid.y;
  } else {
    const double ux = plane.slopeX / gradient, uy = plane.slopeY / gradient;
    RegionIntegrals sum;
    // The rings as they are, their points taken from the reference as they are read: no copies.
    for (const ConcreteShape& s : g.shapes) {
      addRing(s.outline, reference, 1, m, plane.at, gradient, ux, uy, sum);
      for (const Ring& hole : s.holes) addRing(hole, reference, -1, m, plane.at, gradient, ux, uy, sum);
    }
    compression = sum.force;
    // x = −s·uy + d·ux, y = s·ux + d·uy.
    momentOfX = -uy * sum.across + ux * sum.alongGradient;
    momentOfY = ux * sum.across + uy * sum.alongGradient;
  }
  for (const Bar& bar : g.bars) {
    const double x = bar.at.x - reference.x, y = bar.at.y - reference.y;
    // Inline: every plane of every search and picture comes here, once a bar.
    const double force = bilinearSteelStress(m.fyd, m.hardening, plane.at + plane.slopeX * x + plane.slopeY * y) * bar.area;
    compression += force;
    momentOfX += force * x;
    momentOfY += force * y;
  }
  SectionForces f;
  f.axialForce = -compression * newtonsToKilonewtons;
  f.momentX = momentOfY * newtonMillimetresToKilonewtonMetres;   // compression above the reference: positive
  f.momentY = -momentOfX * newtonMillimetresToKilonewtonMetres;  // compression at +x: the −x fibres stretch
  return f;
}
