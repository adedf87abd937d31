/*
 * Turns a neutral-axis direction and a parameter into a strain plane, and a strain plane into
 * forces. The meridian carries the section's extent across its direction, so many parameters can
 * be tried on it without walking the outlines again. Each plane is fixed by its strains at the top
 * and bottom fibres, compression positive.
 */
#include "domain/biaxial_planes.h"

#include "base/portable_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

Extent extentAlong(const BiaxialDomain& d, double ux, double uy) {
  Extent e{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           std::numeric_limits<double>::infinity()};
  for (const ConcreteShape& s : d.geometry.shapes)
    for (Point p : s.outline) {
      const double along = p.x * ux + p.y * uy;
      e.top = std::max(e.top, along);
      e.bottom = std::min(e.bottom, along);
    }
  // Without bars `e.bar` stays infinite, so it may be read only where `anySteel` holds.
  for (const Bar& b : d.geometry.bars) e.bar = std::min(e.bar, b.at.x * ux + b.at.y * uy);
  return e;
}

}  // namespace

SectionForces forcesOf(const BiaxialDomain& d, const PlaneStrain& plane) {
  // The geometry is already about the reference point, hence the zero origin.
  return integratePlane(d.geometry, {0, 0}, d.material, plane);
}

Meridian meridianAt(const BiaxialDomain& d, double theta) {
  double ux = 0, uy = 0;
  portableCosSin(theta, ux, uy);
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
    // The line through the top fibre and −esu at the bar, extended to the full height.
    other = compressed + (-esu - compressed) * h / barDepth;
  } else if (along < 2) {
    const double t = along - 1;
    const double start = d.anySteel ? barDepth * ecu / (ecu + esu) : 0;
    const double depth = start + t * (h - start);
    compressed = ecu;
    other = ecu * (1 - h / depth);
    // Without steel pivot B starts at depth 0, where h / depth is infinite: the unstrained plane
    // stands in.
    if (!(depth > 0) || !std::isfinite(other)) compressed = other = 0;
  } else {
    const double t = std::min(along - 2, 1.0);
    // Pivot C keeps εc2 at this depth; with 0.002 and 0.0035 it is 3/7 h, and t = 0 gives 0.0035
    // at the top, joining B.
    const double pivotDepth = (1 - ec2 / ecu) * h;
    other = t * ec2;
    compressed = ec2 - (other - ec2) * pivotDepth / (h - pivotDepth);
  }
  const double slope = (compressed - other) / h;
  return {other + slope * (0 - e.bottom), slope * ux, slope * uy};
}

PlaneStrain meridianPlane(const BiaxialDomain& d, double theta, double along) {
  return planeOn(d, meridianAt(d, theta), along);
}
