#include "domain/biaxial_domain.h"

#include "base/portable_math.h"
#include "base/root_finding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

/// The section's extent across a direction: its most compressed concrete
/// fibre, its least, and the bar farthest on the tension side.
struct Extent {
  double top = 0, bottom = 0, bar = 0;
};

Extent extentAlong(const BiaxialDomain& d, double ux, double uy) {
  Extent e{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           std::numeric_limits<double>::infinity()};
  for (const ConcreteShape& s : d.geometry.shapes)
    for (Point p : s.outline) {
      const double along = p.x * ux + p.y * uy;
      e.top = std::max(e.top, along);
      e.bottom = std::min(e.bottom, along);
    }
  for (const Bar& b : d.geometry.bars) e.bar = std::min(e.bar, b.at.x * ux + b.at.y * uy);
  return e;
}

SectionForces forcesOf(const BiaxialDomain& d, const PlaneStrain& plane) {
  return integratePlane(d.geometry, {0, 0}, d.material, plane);
}

}  // namespace

namespace {

/// One direction's meridian: its direction and the section's extent across it, worked out once.
struct Meridian {
  double ux, uy;
  Extent extent;
};

Meridian meridianAt(const BiaxialDomain& d, double theta) {
  const double ux = std::cos(theta), uy = std::sin(theta);
  return {ux, uy, extentAlong(d, ux, uy)};
}

PlaneStrain planeOn(const BiaxialDomain& d, const Meridian& meridian, double along) {
  const double ux = meridian.ux, uy = meridian.uy;
  const Extent& e = meridian.extent;
  const double h = e.top - e.bottom;
  const double ecu = d.material.ultimateStrain, esu = d.material.steelLimit, ec2 = d.material.peakStrain;
  // The bar at the limit lies this far below the compressed fibre; one at the fibre itself stands for
  // the limit of ever steeper planes.
  const double barDepth = d.anySteel ? std::max(e.top - e.bar, 1e-6 * h) : 1e-6 * h;
  double compressed = 0, other = 0;  // the strains at the top and the bottom fibre
  if (along < 1) {
    const double start = d.anySteel ? -esu : 0, t = std::max(along, 0.0);
    compressed = start + t * (ecu - start);
    other = compressed + (-esu - compressed) * h / barDepth;
  } else if (along < 2) {
    const double t = along - 1;
    const double start = d.anySteel ? barDepth * ecu / (ecu + esu) : 0;
    const double depth = start + t * (h - start);
    compressed = ecu;
    other = ecu * (1 - h / depth);
    if (!(depth > 0) || !std::isfinite(other)) compressed = other = 0;
  } else {
    const double t = std::min(along - 2, 1.0);
    const double pivotDepth = (1 - ec2 / ecu) * h;
    other = t * ec2;
    compressed = ec2 - (other - ec2) * pivotDepth / (h - pivotDepth);
  }
  const double slope = (compressed - other) / h;
  return {other + slope * (0 - e.bottom), slope * ux, slope * uy};
}

}  // namespace

PlaneStrain meridianPlane(const BiaxialDomain& d, double theta, double along) {
  return planeOn(d, meridianAt(d, theta), along);
}

BiaxialDomain prepareBiaxialDomain(const SectionGeometry& geometry, Point reference, const MaterialModel& material) {
  BiaxialDomain d;
  d.geometry = geometry;
  for (ConcreteShape& s : d.geometry.shapes) {
    for (Point& p : s.outline) p = {p.x - reference.x, p.y - reference.y};
    for (Ring& hole : s.holes)
      for (Point& p : hole) p = {p.x - reference.x, p.y - reference.y};
  }
  for (Bar& b : d.geometry.bars) b.at = {b.at.x - reference.x, b.at.y - reference.y};
  d.material = material;
  d.anySteel = !d.geometry.bars.empty();
  // Every bar at the steel's limit: the most tension any plane gives.
  d.axialMax = d.anySteel ? forcesOf(d, {-material.steelLimit, 0, 0}).axialForce : 0;
  d.axialTension = forcesOf(d, meridianPlane(d, 0, 0)).axialForce;
  d.axialCompression = forcesOf(d, {material.peakStrain, 0, 0}).axialForce;
  // Uniform εc2 puts everything at its most but for bars that do not yield
  // there or a steel that hardens: the pivot C planes of every direction are sampled too.
  d.axialMin = forcesOf(d, {material.peakStrain, 0, 0}).axialForce;
  double largestMoment = 0;
  for (int k = 0; k < 64; ++k) {
    const double theta = 2 * std::numbers::pi * k / 64;
    for (int i = 0; i <= 24; ++i) {
      const SectionForces f = forcesOf(d, meridianPlane(d, theta, 3.0 * i / 24));
      d.axialMin = std::min(d.axialMin, f.axialForce);
      largestMoment = std::max(largestMoment, portableHypot(f.momentX, f.momentY));
    }
  }
  d.size = std::max({d.axialMax - d.axialMin, largestMoment, 1e-300});
  return d;
}

namespace {

/// The moment where the meridian at theta has axial force n: N falls along
/// the meridian from uniform tension to uniform compression.
SectionForces atAxialForce(const BiaxialDomain& d, double theta, double n) {
  const Meridian meridian = meridianAt(d, theta);
  auto excess = [&](double along) { return forcesOf(d, planeOn(d, meridian, along)).axialForce - n; };
  // The ends of every meridian are uniform tension and uniform εc2, whatever the direction.
  const double top = d.axialTension - n, bottom = d.axialCompression - n;
  // N to a part in 1e15 of the domain's size: MRd then to rounding.
  const double along = findRoot(excess, 0, 3, top, bottom, 1e-15, 1e-15 * d.size);
  return forcesOf(d, planeOn(d, meridian, along));
}

/// The largest moment along the direction alpha at axial force n: the
/// meridian whose moment at n points along alpha.
double momentToward(const BiaxialDomain& d, double n, double alpha) {
  const double ax = std::cos(alpha), ay = std::sin(alpha);
  // A moment along alpha compresses the side a quarter turn ahead of it.
  const double around = alpha + std::numbers::pi / 2;
  auto across = [&](double theta) {
    const SectionForces f = atAxialForce(d, theta, n);
    return ax * f.momentY - ay * f.momentX;
  };
  const double low = around - 0.49 * std::numbers::pi, high = around + 0.49 * std::numbers::pi;
  const double theta = findRoot(across, low, high, across(low), across(high), 1e-15, 1e-15 * d.size);
  const SectionForces f = atAxialForce(d, theta, n);
  return ax * f.momentX + ay * f.momentY;
}

}  // namespace

double biaxialUtilisation(const BiaxialDomain& d, double n, double mx, double my) {
  if (!std::isfinite(n) || !std::isfinite(mx) || !std::isfinite(my)) return std::numeric_limits<double>::quiet_NaN();
  const double moment = portableHypot(mx, my);
  if (n == 0 && moment == 0) return 0;
  // The moment keeps its direction along the ray; at zero moment, +Mx's.
  const double alpha = moment > 0 ? std::atan2(my, mx) : 0;
  // How far inside λ·S lies: the least of its margins to MRd+ and MRd−
  // along α (negative outside; −Inf beyond the N range).
  auto margin = [&](double scale) {
    const DirectionalMoments m = momentsAlong(d, scale * n, alpha);
    if (!m.exists) return -std::numeric_limits<double>::infinity();
    return std::min(m.highest - scale * moment, scale * moment - m.lowest);
  };
  // Beyond this the ray is past NRd or past every moment the domain has.
  double reach = std::numeric_limits<double>::infinity();
  if (n > 0) reach = d.axialMax / n;
  if (n < 0) reach = d.axialMin / n;
  if (moment > 0) reach = std::min(reach, 2 * d.size / moment);
  // Steps from the origin to the first point outside, then its crossing:
  // halved where the margin is not finite (past NRd), else by Brent's method.
  constexpr int steps = 16;
  double in = 0, out = reach * (1 + 1e-9);
  double marginIn = margin(0), marginOut = -std::numeric_limits<double>::infinity();
  for (int k = 1; k <= steps; ++k) {
    const double scale = out * k / steps;
    const double m = margin(scale);
    if (!(m >= 0)) {
      out = scale, marginOut = m;
      break;
    }
    in = scale, marginIn = m;
  }
  while (!std::isfinite(marginOut) && out - in > 1e-15 * out) {
    const double middle = (in + out) / 2;
    const double m = margin(middle);
    if (m >= 0) in = middle, marginIn = m;
    else out = middle, marginOut = m;
  }
  if (std::isfinite(marginOut) && std::isfinite(marginIn)) {
    // To rounding: either side of the boundary, within the tie tolerance.
    in = findRoot(margin, in, out, marginIn, marginOut, 1e-16 * out, 1e-15 * d.size);
  }
  return in > 0 ? 1 / in : std::numeric_limits<double>::infinity();
}

DirectionalMoments momentsAlong(const BiaxialDomain& d, double n, double alpha) {
  DirectionalMoments m;
  if (!(n >= d.axialMin && n <= d.axialMax)) return m;
  m.exists = true;
  m.highest = momentToward(d, n, alpha);
  m.lowest = -momentToward(d, n, alpha + std::numbers::pi);
  return m;
}
