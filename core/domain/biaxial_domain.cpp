#include "domain/biaxial_domain.h"

#include "base/portable_math.h"
#include "base/root_finding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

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

namespace {

/// Whether the section turned half a turn about the reference point is
/// itself: its outlines' and holes' vertices and its bars (with their areas)
/// the same sets to a part in 1e12 of its size (a circle's vertices come
/// from cos and sin), and two planes of strain
/// and their turned ones giving the same N and opposite moments (which the
/// edges joining the vertices decide).
bool isPointSymmetric(const BiaxialDomain& d) {
  double extent = 0;
  std::vector<std::array<double, 3>> outlines, holes, bars;
  for (const ConcreteShape& s : d.geometry.shapes) {
    for (Point p : s.outline) outlines.push_back({p.x, p.y, 0}), extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    for (const Ring& hole : s.holes)
      for (Point p : hole) holes.push_back({p.x, p.y, 0});
  }
  for (const Bar& b : d.geometry.bars) bars.push_back({b.at.x, b.at.y, b.area});
  const double tolerance = 1e-12 * extent;
  // Each point matched with one turned point; a section of more than a few
  // hundred points is taken as it comes.
  auto symmetric = [&](const std::vector<std::array<double, 3>>& points) {
    if (points.size() > 512) return false;
    std::vector<bool> taken(points.size());
    for (const auto& p : points) {
      bool found = false;
      for (size_t i = 0; i < points.size() && !found; ++i) {
        const auto& q = points[i];
        found = !taken[i] && std::fabs(p[0] + q[0]) <= tolerance && std::fabs(p[1] + q[1]) <= tolerance &&
                std::fabs(p[2] - q[2]) <= 1e-12 * std::fabs(p[2]);
        if (found) taken[i] = true;
      }
      if (!found) return false;
    }
    return true;
  };
  if (!symmetric(outlines) || !symmetric(holes) || !symmetric(bars)) return false;
  for (const PlaneStrain plane : {PlaneStrain{0.001, 3e-6, 7e-6}, PlaneStrain{-0.002, -5e-6, 2e-6}}) {
    const SectionForces f = forcesOf(d, plane), g = forcesOf(d, {plane.at, -plane.slopeX, -plane.slopeY});
    const double scale = 1e-12 * (std::fabs(f.axialForce) + std::fabs(f.momentX) + std::fabs(f.momentY));
    if (!(std::fabs(f.axialForce - g.axialForce) <= scale && std::fabs(f.momentX + g.momentX) <= scale &&
          std::fabs(f.momentY + g.momentY) <= scale))
      return false;
  }
  return true;
}

}  // namespace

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
  d.pointSymmetric = isPointSymmetric(d);
  // Every bar at the steel's limit: the most tension any plane gives.
  d.axialMax = d.anySteel ? forcesOf(d, {-material.steelLimit, 0, 0}).axialForce : 0;
  d.axialTension = forcesOf(d, meridianPlane(d, 0, 0)).axialForce;
  d.axialCompression = forcesOf(d, {material.peakStrain, 0, 0}).axialForce;
  d.axialMin = d.axialCompression;
  // Uniform εc2 puts the concrete at fcd everywhere; it is the least N of all
  // when every bar is at its most there too: a horizontal steel that yields
  // by εc2. Else (a hardening steel, or bars that do not yield at εc2) a
  // steeper plane of pivot C may compress the bars more: every direction's
  // are sampled.
  const bool barsAtTheirMost =
      material.hardening == 0 && bilinearSteelStress(material.fyd, 0, material.peakStrain) >= material.fyd;
  if (d.anySteel && !barsAtTheirMost)
    for (int k = 0; k < 64; ++k)
      for (int i = 0; i < 16; ++i)
        d.axialMin = std::min(d.axialMin, forcesOf(d, meridianPlane(d, 2 * std::numbers::pi * k / 64, 2 + i / 16.0)).axialForce);
  // A bound on |M|: every part at its largest stress, at its distance from the reference point.
  double concreteArm = 0, steelMoment = 0;
  for (const ConcreteShape& s : d.geometry.shapes)
    for (Point p : s.outline) concreteArm = std::max(concreteArm, portableHypot(p.x, p.y));
  const double steelStress = bilinearSteelStress(material.fyd, material.hardening, std::max(material.steelLimit, material.ultimateStrain));
  for (const Bar& b : d.geometry.bars) steelMoment += std::fabs(steelStress) * b.area * portableHypot(b.at.x, b.at.y);
  const double largestMoment =
      (material.fcd * concreteAreaAndCentroid(d.geometry).area * concreteArm + steelMoment) * 1e-6;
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
  for (double e : strains)
    if (e > start && e < ecu) d.samples[d.sampleCount++] = (e - start) / (ecu - start);
  for (double t : {1.0, 1.25, 1.5, 1.75, 2.0, 2.35, 2.7, 2.9, 2.97, 3.0}) d.samples[d.sampleCount++] = t;
  return d;
}

namespace {

/// The slice of the domain by the half-planes through the N axis along α and
/// along α + π: the points of the boundary whose moment is parallel to α. For
/// each t, the meridian whose moment has no part across α, found near the
/// direction a quarter turn ahead of α (where a moment along α compresses).
struct SliceCurve {
  double ax = 1, ay = 0;  ///< α's unit vector
  double around = 0;      ///< the meridian of a moment along α in a section without coupling
  double sign = 1;        ///< −1 for the curve along α + π (its moments still read along α)
};

SliceCurve sliceCurveAlong(double alpha, double sign) {
  const double turned = sign > 0 ? alpha : alpha + std::numbers::pi;
  return {std::cos(alpha), std::sin(alpha), turned + std::numbers::pi / 2, sign};
}

/// A point of a slice's curve: its meridian, N, the moment along α, and the
/// moment across α (of the curve's own sense: negative on the near side of
/// the meridian sought, zero on the curve).
struct SlicePoint {
  double t = 0, theta = 0;
  double n = 0, r = 0;
  double across = 0;
  bool flat = false;  ///< in a flat patch, where the meridian does not matter
};

/// The point of the other curve half a turn away, in a section that is its own half turn.
SlicePoint turnedHalfway(const SlicePoint& p) {
  SlicePoint q = p;
  q.theta += std::numbers::pi;
  q.r = -p.r;
  return q;
}

SlicePoint pointOn(const BiaxialDomain& d, const SliceCurve& c, double theta, double t) {
  const SectionForces f = forcesOf(d, planeOn(d, meridianAt(d, theta), t));
  return {t, theta, f.axialForce, c.ax * f.momentX + c.ay * f.momentY,
          c.sign * (c.ax * f.momentY - c.ay * f.momentX)};
}

/// The meridians of a curve: within a quarter turn less a margin either side
/// of `around` (beyond, the moment would turn back towards α from the other side).
double lowestMeridian(const SliceCurve& c) { return c.around - 0.49 * std::numbers::pi; }
double highestMeridian(const SliceCurve& c) { return c.around + 0.49 * std::numbers::pi; }

/// How far the moment is turned off the curve's direction or its opposite
/// [rad]: nearly how far the meridian is off the curve's, as the moment
/// turns with the meridian.
double turnOff(const SliceCurve& c, const SlicePoint& p) {
  const double along = c.sign * p.r;
  return along != 0 ? std::atan(p.across / along) : 0;
}

/// The curve's point at t: its meridian bracketed from `guess` outwards,
/// then to `tolerance` [rad]. Where the moment never
/// lies along α (next to a uniform strain, where the moments hardly turn),
/// the end of the meridians it turns towards.
SlicePoint slicePointAt(const BiaxialDomain& d, const SliceCurve& c, double t, double guess, double tolerance) {
  const double lowest = lowestMeridian(c), highest = highestMeridian(c);
  SlicePoint a = pointOn(d, c, std::clamp(guess, lowest, highest), t);
  if (!(t > 0 && t < 3) || a.across == 0) return a;  // a uniform strain: every meridian alike
  // The moment turns with the meridian, about as fast: secant steps on the
  // angle it is off (from a rate of 1) until one passes the curve, or
  // steps growing fourfold where they do not near it.
  double turnA = turnOff(c, a), rate = 1, step = 0;
  if (std::fabs(turnA) <= tolerance) return a;
  SlicePoint b = a;
  for (int i = 0; (b.across < 0) == (a.across < 0); ++i) {
    a = b;
    const double toward = a.across < 0 ? 1 : -1;
    step = i < 4 ? std::clamp(std::fabs(turnA / rate), 1e-4, 0.5) : 4 * step;
    const double theta = std::clamp(a.theta + toward * step, lowest, highest);
    if (theta == a.theta) return a;  // no change of sign in the window: its end
    b = pointOn(d, c, theta, t);
    // A flat patch (every bar yielded, the concrete in tension): every meridian gives the same point.
    if (b.n == a.n && b.r == a.r && b.across == a.across) {
      a.flat = true;
      return a;
    }
    const double turnB = turnOff(c, b), learnt = (turnB - turnA) / (b.theta - a.theta);
    if (learnt > 0.05 && learnt < 20) rate = learnt;  // else a jump of the turn, or a crease
    if ((b.across < 0) != (a.across < 0) && std::fabs(turnB) <= tolerance) return b;
    turnA = turnB;
  }
  // Done where the moment is within the tolerance of α (to rounding for the tightest).
  const double small = std::max(1e-15 * d.size, tolerance * std::min(std::fabs(a.r), std::fabs(b.r)));
  // The points Brent's method tries, kept so that the one it settles on need not be worked out again.
  SlicePoint tried[4] = {a, b, a, b};
  int next = 2;
  auto across = [&](double theta) {
    SlicePoint& slot = tried[next++ % 4];
    slot = pointOn(d, c, theta, t);
    return slot.across;
  };
  const double theta = findRoot(across, a.theta, b.theta, a.across, b.across, tolerance, small);
  for (const SlicePoint& p : tried)
    if (p.theta == theta) return p;
  return pointOn(d, c, theta, t);
}

/// The loop around the slice: the curve along α from uniform tension to
/// uniform compression, then the curve along α + π back (both in N and the
/// moment along α; they meet at the two uniform strains).
struct SliceLoop {
  SliceCurve curves[2];
  int count = 0;
  SlicePoint points[2][maxSliceSamples];
};

SliceLoop traceSlice(const BiaxialDomain& d, double alpha) {
  SliceLoop loop{{sliceCurveAlong(alpha, 1), sliceCurveAlong(alpha, -1)}, d.sampleCount, {}};
  for (int side = 0; side < 2; ++side) {
    const SliceCurve& c = loop.curves[side];
    if (side == 1 && d.pointSymmetric) {
      for (int k = 0; k < loop.count; ++k) loop.points[1][k] = turnedHalfway(loop.points[0][k]);
      break;
    }
    // From the last two samples' meridians, on as they went; along α + π, from
    // the meridian half a turn from the curve along α's (a section with a
    // centre of symmetry has it there): a step or two brackets the next.
    const SlicePoint* last[2] = {};
    for (int k = 0; k < loop.count; ++k) {
      const double t = d.samples[k];
      const SlicePoint& opposite = loop.points[0][k];
      double guess = c.around;
      if (side == 1 && !opposite.flat) guess = opposite.theta + std::numbers::pi;
      else if (last[0]) guess = last[0]->theta;
      if (last[1] && (side == 0 || opposite.flat))
        guess += (last[0]->theta - last[1]->theta) * (t - last[0]->t) / (last[0]->t - last[1]->t);
      SlicePoint& p = loop.points[side][k];
      p = slicePointAt(d, c, t, guess, 1e-3);
      if (!p.flat && t > 0 && t < 3) last[1] = last[0], last[0] = &p;
    }
  }
  return loop;
}

/// Newton's method on the meridian and t together, from between two samples
/// (the Jacobian by differences once, then kept): the point where the moment
/// lies along α and g vanishes, to rounding. False where it does not settle
/// within the samples' stretch of t (a crease, a flat patch).
template <typename G>
bool solveCrossing(const BiaxialDomain& d, const SliceCurve& c, const SlicePoint& a, const SlicePoint& b, double ga,
                   double gb, G& g, bool onCurve, SlicePoint& found) {
  const double share = ga / (ga - gb);
  double theta = a.theta + share * (b.theta - a.theta), t = a.t + share * (b.t - a.t);
  const double lowest = lowestMeridian(c), highest = highestMeridian(c);
  // A second try starts on the curve (where the samples' meridians are far apart).
  SlicePoint p = onCurve ? slicePointAt(d, c, t, theta, 1e-3) : pointOn(d, c, theta, t);
  theta = p.theta;
  double r1 = p.across, r2 = g(p);
  // The Jacobian by differences, inwards from t within the stretch (the pivots' branches meet at samples).
  const double dTheta = 1e-7, dT = (t - a.t < b.t - t ? 1 : -1) * 1e-7 * (b.t - a.t);
  const SlicePoint pTheta = pointOn(d, c, theta + dTheta, t), pT = pointOn(d, c, theta, t + dT);
  double j11 = (pTheta.across - r1) / dTheta, j12 = (pT.across - r1) / dT;
  double j21 = (g(pTheta) - r2) / dTheta, j22 = (g(pT) - r2) / dT;
  const double small = 1e-15 * d.size;
  for (int i = 0; i < 24; ++i) {
    if (std::fabs(r1) <= small && std::fabs(r2) <= small) {
      found = p;
      return true;
    }
    const double determinant = j11 * j22 - j12 * j21;
    if (!(std::fabs(determinant) > 0) || !std::isfinite(determinant)) return false;
    const double stepTheta = -(j22 * r1 - j12 * r2) / determinant, stepT = -(j11 * r2 - j21 * r1) / determinant;
    theta += stepTheta, t += stepT;
    if (!(t >= a.t && t <= b.t && theta >= lowest && theta <= highest)) return false;
    p = pointOn(d, c, theta, t);
    // Broyden's update: the Jacobian corrected by what the step found.
    const double value = g(p), change1 = p.across - r1, change2 = value - r2;
    r1 = p.across, r2 = value;
    const double length = stepTheta * stepTheta + stepT * stepT;
    if (length > 0) {
      const double miss1 = (change1 - j11 * stepTheta - j12 * stepT) / length;
      const double miss2 = (change2 - j21 * stepTheta - j22 * stepT) / length;
      j11 += miss1 * stepTheta, j12 += miss1 * stepT;
      j21 += miss2 * stepTheta, j22 += miss2 * stepT;
    }
    if (std::fabs(stepTheta) <= 1e-14 && std::fabs(stepT) <= 1e-14) {
      found = p;
      return true;
    }
  }
  return false;
}

/// The point between two samples of a curve where g changes sign, to rounding.
template <typename G>
SlicePoint refineCrossing(const BiaxialDomain& d, const SliceCurve& c, const SlicePoint& a, const SlicePoint& b, G&& g) {
  SlicePoint found = a;
  if (solveCrossing(d, c, a, b, g(a), g(b), g, false, found) || solveCrossing(d, c, a, b, g(a), g(b), g, true, found))
    return found;
  // Else bracketed: Brent's method on t, the meridian found to rounding at each.
  auto at = [&](double t) {
    const double share = (t - a.t) / (b.t - a.t);
    found = slicePointAt(d, c, t, a.theta + share * (b.theta - a.theta), 1e-15);
    return g(found);
  };
  const double ga = at(a.t);
  const SlicePoint start = found;
  const double gb = at(b.t);
  if ((ga < 0) == (gb < 0)) return std::fabs(ga) < std::fabs(gb) ? start : found;
  const double t = findRoot(at, a.t, b.t, ga, gb, 1e-15, 1e-15 * d.size);
  if (found.t != t) at(t);
  return found;
}

/// Every point of the loop where g changes sign, with the sense of the change
/// along the loop (+1 from negative to not).
template <typename G, typename Take>
void visitLoopCrossings(const BiaxialDomain& d, const SliceLoop& loop, G&& g, Take&& take) {
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k + 1 < loop.count; ++k) {
      const SlicePoint& a = loop.points[side][k];
      const SlicePoint& b = loop.points[side][k + 1];
      const bool belowA = g(a) < 0, belowB = g(b) < 0;
      if (belowA == belowB) continue;
      // The curve along α + π is run backwards.
      const int sense = (belowA ? 1 : -1) * (side == 0 ? 1 : -1);
      if (side == 1 && d.pointSymmetric) {
        // Found on the curve along α, as the section is its own half turn.
        auto turned = [&](const SlicePoint& p) { return g(turnedHalfway(p)); };
        const SlicePoint& a0 = loop.points[0][k];
        const SlicePoint& b0 = loop.points[0][k + 1];
        take(turnedHalfway(refineCrossing(d, loop.curves[0], a0, b0, turned)), sense);
      } else {
        take(refineCrossing(d, loop.curves[side], a, b, g), sense);
      }
    }
}

DirectionalMoments momentsOnSlice(const BiaxialDomain& d, const SliceLoop& loop, double n) {
  DirectionalMoments m;
  if (!(n >= d.axialMin && n <= d.axialMax)) return m;
  m.lowest = std::numeric_limits<double>::infinity();
  m.highest = -m.lowest;
  visitLoopCrossings(d, loop, [&](const SlicePoint& p) { return p.n - n; }, [&](const SlicePoint& p, int) {
    m.exists = true;
    m.lowest = std::min(m.lowest, p.r);
    m.highest = std::max(m.highest, p.r);
  });
  if (!m.exists) m.lowest = m.highest = 0;
  return m;
}

double utilisationOnSlice(const BiaxialDomain& d, const SliceLoop& loop, double n, double moment) {
  // The ray's direction made a unit vector, so that huge and tiny actions compare alike.
  const double length = portableHypot(n, moment);
  const double un = n / length, um = moment / length;
  struct Crossing {
    double reach;
    int sense;
  };
  std::vector<Crossing> crossings;
  int total = 0;
  visitLoopCrossings(d, loop, [&](const SlicePoint& p) { return un * p.r - um * p.n; },
                     [&](const SlicePoint& p, int sense) {
                       const double reach = un * p.n + um * p.r;
                       if (!(reach > 0)) return;  // on the line through the origin, but behind it
                       crossings.push_back({reach, sense});
                       total += sense;
                     });
  // The loop winds `total` times around the origin, and each crossing takes
  // its sense off: the ray is outside from the first crossing after which it
  // winds no more.
  std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.reach < b.reach; });
  int winding = total;
  for (const Crossing& c : crossings) {
    winding -= c.sense;
    if (winding == 0) return length / c.reach;
  }
  return std::numeric_limits<double>::infinity();
}

double directionOf(double mx, double my) {
  return mx != 0 || my != 0 ? std::atan2(my, mx) : 0;
}

}  // namespace

DirectionalMoments momentsAlong(const BiaxialDomain& d, double n, double alpha) {
  if (!(n >= d.axialMin && n <= d.axialMax)) return {};
  return momentsOnSlice(d, traceSlice(d, alpha), n);
}

double biaxialUtilisation(const BiaxialDomain& d, double n, double mx, double my) {
  return checkBiaxially(d, n, mx, my).utilisation;
}

BiaxialCheck checkBiaxially(const BiaxialDomain& d, double n, double mx, double my) {
  BiaxialCheck c;
  if (!std::isfinite(n) || !std::isfinite(mx) || !std::isfinite(my)) {
    c.utilisation = std::numeric_limits<double>::quiet_NaN();
    return c;
  }
  const double moment = portableHypot(mx, my);
  const SliceLoop loop = traceSlice(d, directionOf(mx, my));
  c.moments = momentsOnSlice(d, loop, n);
  c.utilisation = n == 0 && moment == 0 ? 0 : utilisationOnSlice(d, loop, n, moment);
  return c;
}
