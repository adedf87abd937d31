// The preparation of a section as drawn: its N limits, its symmetry, and the
// surface of its ultimate planes on a grid.
#include "domain/biaxial_planes.h"

#include "base/portable_math.h"
#include "base/root_finding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

/// The convex hull of points, counterclockwise (Andrew's monotone chain).
std::vector<Point> convexHull(std::vector<Point> points) {
  std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (points.size() < 3) return points;
  std::vector<Point> hull(2 * points.size());
  size_t k = 0;
  auto turn = [](Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  for (size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}

/// The grid's meridians: evenly spread, and the directions where the most
/// compressed corner of the concrete or the bar farthest on the tension
/// side changes (at right angles to an edge of either's convex hull, for
/// edges of a tenth of its perimeter or more: a many-sided polygon's
/// creases are slight), so that each cell of the grid is smooth in θ.
/// Sorted, from 0 to 2π.
std::vector<double> gridMeridiansOf(const BiaxialDomain& d) {
  std::vector<double> creases;
  auto addCreases = [&](const std::vector<Point>& points, double turn) {
    const std::vector<Point> hull = convexHull(points);
    if (hull.size() < 2) return;
    double perimeter = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
      const Point a = hull[i], b = hull[(i + 1) % hull.size()];
      perimeter += portableHypot(b.x - a.x, b.y - a.y);
    }
    for (size_t i = 0; i < hull.size(); ++i) {
      const Point a = hull[i], b = hull[(i + 1) % hull.size()];
      if (portableHypot(b.x - a.x, b.y - a.y) < 0.1 * perimeter) continue;
      // The edge's outward normal (the hull runs counterclockwise), turned by `turn`.
      creases.push_back(std::remainder(portableAtan2(-(b.x - a.x), b.y - a.y) + turn, 2 * std::numbers::pi));
    }
  };
  std::vector<Point> corners, bars;
  for (const ConcreteShape& shape : d.geometry.shapes) corners.insert(corners.end(), shape.outline.begin(), shape.outline.end());
  for (const Bar& bar : d.geometry.bars) bars.push_back(bar.at);
  addCreases(corners, 0);
  addCreases(bars, std::numbers::pi);  // the farthest bar lies against the compressed side
  std::vector<double> meridians;
  for (double& c : creases) {
    if (c < 0) c += 2 * std::numbers::pi;
    meridians.push_back(c);
  }
  for (int k = 0; k < gridMeridians; ++k) {
    const double even = (k + 0.5) * gridStep;
    bool near = false;
    for (double c : creases) near = near || std::fabs(std::remainder(even - c, 2 * std::numbers::pi)) < gridStep / 4;
    if (!near) meridians.push_back(even);
  }
  std::sort(meridians.begin(), meridians.end());
  meridians.erase(std::unique(meridians.begin(), meridians.end(), [](double a, double b) { return b - a < 1e-9; }),
                  meridians.end());
  if (meridians.size() > 1 && meridians.back() - meridians.front() > 2 * std::numbers::pi - 1e-9) meridians.pop_back();
  return meridians;
}

}  // namespace

namespace {

/// Whether the section turned by `angle` about the reference point is
/// itself: its outlines' and holes' vertices and its bars (with their areas)
/// the same sets to a part in 1e12 of its size (a circle's vertices come
/// from cos and sin), and two planes of strain and their turned ones giving
/// the same N and turned moments (which the edges joining the vertices
/// decide). A section of more than a few hundred points is taken as it comes.
bool isTurnedIntoItself(const BiaxialDomain& d, double angle) {
  const double c = portableCos(angle), s = portableSin(angle);
  double extent = 0;
  std::vector<std::array<double, 3>> outlines, holes, bars;
  for (const ConcreteShape& shape : d.geometry.shapes) {
    for (Point p : shape.outline) outlines.push_back({p.x, p.y, 0}), extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    for (const Ring& hole : shape.holes)
      for (Point p : hole) holes.push_back({p.x, p.y, 0});
  }
  for (const Bar& b : d.geometry.bars) bars.push_back({b.at.x, b.at.y, b.area});
  const double tolerance = 1e-12 * extent;
  auto symmetric = [&](const std::vector<std::array<double, 3>>& points) {
    if (points.size() > 512) return false;
    std::vector<bool> taken(points.size());
    for (const auto& p : points) {
      const double x = c * p[0] - s * p[1], y = s * p[0] + c * p[1];
      bool found = false;
      for (size_t i = 0; i < points.size() && !found; ++i) {
        const auto& q = points[i];
        found = !taken[i] && std::fabs(x - q[0]) <= tolerance && std::fabs(y - q[1]) <= tolerance &&
                std::fabs(p[2] - q[2]) <= 1e-12 * std::fabs(p[2]);
        if (found) taken[i] = true;
      }
      if (!found) return false;
    }
    return true;
  };
  if (!symmetric(outlines) || !symmetric(holes) || !symmetric(bars)) return false;
  for (const PlaneStrain plane : {PlaneStrain{0.001, 3e-6, 7e-6}, PlaneStrain{-0.002, -5e-6, 2e-6}}) {
    const SectionForces f = forcesOf(d, plane);
    const SectionForces g = forcesOf(d, {plane.at, c * plane.slopeX - s * plane.slopeY, s * plane.slopeX + c * plane.slopeY});
    const double scale = 1e-12 * (std::fabs(f.axialForce) + std::fabs(f.momentX) + std::fabs(f.momentY));
    if (!(std::fabs(f.axialForce - g.axialForce) <= scale && std::fabs(c * f.momentX - s * f.momentY - g.momentX) <= scale &&
          std::fabs(s * f.momentX + c * f.momentY - g.momentY) <= scale))
      return false;
  }
  return true;
}

/// The most times a turn the section is turned into itself, of 16, 8, 4 and 2 (1: never).
int symmetryOrderOf(const BiaxialDomain& d) {
  for (int order : {16, 8, 4, 2})
    if (isTurnedIntoItself(d, 2 * std::numbers::pi / order)) return order;
  return 1;
}

}  // namespace

namespace {

/// The least of f over [a, b] by golden sections, to `tolerance`.
template <typename F>
double leastAlong(F&& f, double a, double b, double tolerance, double& at) {
  constexpr double golden = 0.6180339887498949;
  double x1 = b - golden * (b - a), x2 = a + golden * (b - a), f1 = f(x1), f2 = f(x2);
  while (b - a > tolerance) {
    if (f1 <= f2) b = x2, x2 = x1, f2 = f1, x1 = b - golden * (b - a), f1 = f(x1);
    else a = x1, x1 = x2, f1 = f2, x2 = a + golden * (b - a), f2 = f(x2);
  }
  at = f1 <= f2 ? x1 : x2;
  return std::min(f1, f2);
}

/// NRd,min where a steeper plane of pivot C compresses the bars more than
/// uniform εc2: every direction's C planes sampled, then the least refined
/// along t and the meridian in turn (N is smooth there but for creases,
/// which the alternation steps over).
BiaxialDomain::Tip leastAxialForce(const BiaxialDomain& d) {
  auto axial = [&](double theta, double t) { return forcesOf(d, meridianPlane(d, theta, t)).axialForce; };
  // From the least sample short of uniform compression: that one is the same on every meridian.
  double bestTheta = 0, bestT = 3, best = std::numeric_limits<double>::infinity();
  // Closer near uniform compression, where the least often lies.
  constexpr double along[] = {2, 2.125, 2.25, 2.375, 2.5, 2.625, 2.75, 2.875, 2.95, 2.99, 2.998, 2.9995};
  constexpr int meridians = 32;
  for (int k = 0; k < meridians; ++k)
    for (double t : along) {
      const double theta = 2 * std::numbers::pi * k / meridians;
      const double n = axial(theta, t);
      if (n < best) best = n, bestTheta = theta, bestT = t;
    }
  // The least N seen and its plane: the tip.
  double leastTheta = bestTheta, leastT = bestT;
  auto take = [&](double n, double theta, double t) {
    if (n < best) best = n, leastTheta = theta, leastT = t;
  };
  double thetaReach = 2 * std::numbers::pi / meridians, tReach = 0.125;
  for (int round = 0; round < 6; ++round, thetaReach /= 4, tReach /= 4) {
    double at = bestT;
    const double alongT = leastAlong([&](double t) { return axial(bestTheta, t); }, std::max(2.0, bestT - tReach),
                                     std::min(3.0, bestT + tReach), 1e-9, at);
    take(alongT, bestTheta, at);
    bestT = at;
    at = bestTheta;
    const double alongTheta =
        leastAlong([&](double theta) { return axial(theta, bestT); }, bestTheta - thetaReach, bestTheta + thetaReach, 1e-9, at);
    take(alongTheta, at, bestT);
    bestTheta = at;
  }
  take(axial(0, 3), 0, 3);
  return {leastTheta, leastT, forcesOf(d, meridianPlane(d, leastTheta, leastT))};
}

}  // namespace

BiaxialDomain prepareBiaxialDomain(const SectionGeometry& geometry, Point reference, const MaterialModel& material) {
  BiaxialDomain d;
  d.geometry = geometry;
  d.reference = reference;
  for (ConcreteShape& s : d.geometry.shapes) {
    for (Point& p : s.outline) p = {p.x - reference.x, p.y - reference.y};
    for (Ring& hole : s.holes)
      for (Point& p : hole) p = {p.x - reference.x, p.y - reference.y};
  }
  for (Bar& b : d.geometry.bars) b.at = {b.at.x - reference.x, b.at.y - reference.y};
  d.material = material;
  d.anySteel = !d.geometry.bars.empty();
  d.symmetryOrder = symmetryOrderOf(d);
  // Every bar at the steel's limit: the most tension any plane gives.
  d.tipMax = {0, 0, d.anySteel ? forcesOf(d, {-material.steelLimit, 0, 0}) : SectionForces{}};
  d.axialMax = d.tipMax.forces.axialForce;
  d.tipMin = {0, 3, forcesOf(d, {material.peakStrain, 0, 0})};
  d.axialMin = d.tipMin.forces.axialForce;
  d.uniformAxial = d.axialMin;
  // Uniform εc2 puts the concrete at fcd everywhere; it is the least N of all
  // when every bar is at its most there too: a horizontal steel that yields
  // by εc2. Else (a hardening steel, or bars that do not yield at εc2) a
  // steeper plane of pivot C may compress the bars more: every direction's
  // are sampled.
  const bool barsAtTheirMost =
      material.hardening == 0 && bilinearSteelStress(material.fyd, 0, material.peakStrain) >= material.fyd;
  if (d.anySteel && !barsAtTheirMost) {
    const BiaxialDomain::Tip least = leastAxialForce(d);
    if (least.forces.axialForce < d.axialMin) d.tipMin = least, d.axialMin = least.forces.axialForce;
  }
  // A bound on |M|: every part at its largest stress, at its distance from the reference point.
  double concreteArm = 0, steelMoment = 0;
  for (const ConcreteShape& s : d.geometry.shapes)
    for (Point p : s.outline) concreteArm = std::max(concreteArm, portableHypot(p.x, p.y));
  const double steelStress = bilinearSteelStress(material.fyd, material.hardening, std::max(material.steelLimit, material.ultimateStrain));
  for (const Bar& b : d.geometry.bars) steelMoment += std::fabs(steelStress) * b.area * portableHypot(b.at.x, b.at.y);
  const double largestMoment =
      (material.fcd * concreteAreaAndCentroid(d.geometry).area * concreteArm + steelMoment) * 1e-6;
  d.momentBound = largestMoment;
  d.size = std::max({d.axialMax - d.axialMin, largestMoment, 1e-300});
  // Where each meridian is sampled. Pivot A by the compressed fibre's strain
  // where the forces change: bars leaving their yield next to it, then the
  // concrete; before, a horizontal steel keeps every plane alike. B by the
  // compressed zone's depth. C closer near uniform compression, where the
  // curve turns sharply.
  const double ecu = material.ultimateStrain, start = d.anySteel ? -material.steelLimit : 0;
  const double yield = std::max(material.fyd / steelModulus, 0.1 * ecu);
  const double strains[] = {material.hardening > 0 ? (start - yield) / 2 : start, -yield, 0, ecu / 3, 2 * ecu / 3};
  d.sampleCount = 0;
  d.samples[d.sampleCount++] = 0;
  // Without steel no force acts before the compressed zone opens with pivot B.
  for (double e : strains)
    if (d.anySteel && e > start && e < ecu) d.samples[d.sampleCount++] = (e - start) / (ecu - start);
  d.samples[d.sampleCount++] = 1;
  // Without steel (or with one that never gives out) pivot B starts with no
  // compressed zone at all: the domain is a cone there, the forces growing
  // with the square of the zone's depth: closer rows.
  if (!d.anySteel || material.steelLimit > 100 * ecu)
    for (double t : {1.004, 1.016, 1.0625}) d.samples[d.sampleCount++] = t;
  for (double t : {1.25, 1.5, 1.75, 2.0, 2.35, 2.7, 2.9, 2.97, 3.0}) d.samples[d.sampleCount++] = t;
  // The surface of ultimate planes on a grid of meridians and those samples:
  // every plane's outline is drawn on it, then its crossings found to rounding.
  const int count = d.sampleCount;
  d.meridians = gridMeridiansOf(d);
  const int meridians = static_cast<int>(d.meridians.size());
  d.grid.resize(meridians * count);
  for (int k = 0; k < meridians; ++k) {
    const Meridian meridian = meridianAt(d, d.meridians[k]);
    // In a section turned into itself by a part of a turn, a meridian that
    // far from one worked out already: the same N, the moments turned with it.
    int earlier = -1;
    double turn = 0;
    for (int m = 0; m < k && earlier < 0 && d.symmetryOrder > 1; ++m) {
      const double parts = (d.meridians[k] - d.meridians[m]) * d.symmetryOrder / (2 * std::numbers::pi);
      if (std::fabs(parts - std::round(parts)) < 1e-9) earlier = m, turn = d.meridians[k] - d.meridians[m];
    }
    // Half a turn exactly: the moments' signs changed, no rounding.
    const bool half = std::fabs(turn - std::numbers::pi) < 1e-9;
    const double c = half ? -1 : portableCos(turn), sn = half ? 0 : portableSin(turn);
    for (int j = 0; j < count; ++j) {
      SectionForces& f = d.grid[k * count + j];
      const bool uniform = d.samples[j] == 0 || d.samples[j] == 3;  // every meridian alike
      if (k > 0 && uniform) {
        f = d.grid[j];
      } else if (earlier >= 0) {
        const SectionForces& g = d.grid[earlier * count + j];
        f = {g.axialForce, c * g.momentX - sn * g.momentY, sn * g.momentX + c * g.momentY};
      } else {
        f = forcesOf(d, planeOn(d, meridian, d.samples[j]));
      }
    }
  }
  return d;
}
