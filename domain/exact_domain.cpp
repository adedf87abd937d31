#include "domain/exact_domain.h"

#include "domain/section_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double steelModulus = 200000;  // Es [MPa]
// The same design strengths as the twelve nodes.
constexpr double cylinderOverCube = 0.83;
constexpr double concreteSafety = 0.625;  // 1 / 1.6
constexpr double steelSafety = 0.8695652173913044;  // 1 / 1.15
constexpr double newtonsToKilonewtons = 0.001;
constexpr double newtonMillimetresToKilonewtonMetres = 0.000001;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

enum class Pivot { a, b, c };

/// Branch k's pivot and whether its compressed zone is at the top.
constexpr Pivot branchPivot[ExactDomain::branchCount] = {Pivot::a, Pivot::b, Pivot::c, Pivot::c, Pivot::b, Pivot::a};

struct EdgeStrains {
  double compressed;  ///< strain at the more compressed edge (compression positive)
  double other;
};

/// The plane of a pivot at parameter t: A from uniform tension to εcu at the
/// edge with the bar at −εsu, B on to zero at the far edge, C on to uniform εc2.
EdgeStrains pivotPlane(const ExactDomain& d, Pivot pivot, double t, double barRatio) {
  const double ecu = d.ultimateStrain, esu = d.steelLimit;
  switch (pivot) {
  case Pivot::a: {
    // Without steel nothing acts until the edge is compressed: start there, so
    // that the branch leaves the origin at once.
    const double start = d.topArea == 0 && d.bottomArea == 0 ? 0 : -esu;
    double edge = start + t * (ecu - start);
    return {edge, edge + (-esu - edge) * barRatio};
  }
  case Pivot::b: {
    // By the depth of the compressed zone, from where pivot A leaves it to the
    // whole section: evenly spread even when that start lies at the very edge.
    const double h = d.height;
    const double start = h * ecu / ((ecu + esu) * barRatio);
    const double depth = start + t * (h - start);
    return {ecu, ecu * (1 - h / depth)};
  }
  case Pivot::c: {
    double farEdge = t * concretePeakStrain;
    double edge = concretePeakStrain - (farEdge - concretePeakStrain) * d.pivotRatio;
    return {edge, farEdge};
  }
  }
  return {notANumber, notANumber};
}

/// Concrete force and first moment about the top edge over [ya, yb], where
/// the strain is e(y) = e0 + slope * y and one law of the stress holds.
struct Integral {
  double force = 0;   ///< ∫σ b dy [N], compression positive
  double moment = 0;  ///< ∫σ b y dy [N*mm]
};

void addSegment(const ExactDomain& d, double e0, double slope, double ya, double yb, Integral& sum) {
  if (!(yb > ya)) return;
  const double half = (yb - ya) * 0.5, middle = (ya + yb) * 0.5;
  const double strain = e0 + slope * middle;
  if (strain <= 0) return;  // no tension in the concrete
  const double length = 2 * half;
  if (strain >= concretePeakStrain) {
    double force = d.fcd * length;
    sum.force += force;
    sum.moment += force * middle;
    return;
  }
  // σ = fcd (2u − u²), u linear in y: integrated about the segment's middle,
  // so nothing is divided by a small slope.
  const double u = strain / concretePeakStrain, du = slope / concretePeakStrain;
  const double cubic = 2 * half * half * half / 3;
  const double force = d.fcd * (length * (2 * u - u * u) - du * du * cubic);
  sum.force += force;
  sum.moment += middle * force + d.fcd * 2 * du * (1 - u) * cubic;
}

double steelStress(const ExactDomain& d, double strain) {
  return std::clamp(steelModulus * strain, -d.fyd, d.fyd);
}

/// The sine of the angle from the unit direction S to P: zero on the line
/// through S, of the same size near the origin as far from it.
double across(double sn, double sm, const DomainNode& p) {
  double size = std::fabs(p.axialForce) + std::fabs(p.moment);  // as good as the length, and cheaper
  return size > 0 ? (sn * p.moment - sm * p.axialForce) / size : 0;
}

/// A root of f in [a, b], f(a) and f(b) of opposite signs: regula falsi with
/// the Anderson-Björck correction, which keeps both ends moving, also where
/// the root sits on a kink (a bar that just yields).
template <typename F>
double findRoot(F f, double a, double b, double fa, double fb, double tolerance) {
  double c = a;
  for (int i = 0; i < 100; ++i) {
    c = (fa * b - fb * a) / (fa - fb);
    if (!(c > std::min(a, b) && c < std::max(a, b))) c = (a + b) * 0.5;
    double fc = f(c);
    if (std::fabs(fc) <= tolerance || std::fabs(b - a) < 1e-13) return c;
    if ((fc > 0) == (fb > 0)) {
      double m = 1 - fc / fb;
      fa *= m > 0 ? m : 0.5;
      b = c;
      fb = fc;
    } else {
      double m = 1 - fc / fa;
      fb *= m > 0 ? m : 0.5;
      a = c;
      fa = fc;
    }
  }
  return c;
}

/// The parameter in [a, b] where g is least (golden section; g may have kinks).
template <typename G>
double minimise(G g, double a, double b) {
  constexpr double r = 0.6180339887498949;
  double x1 = b - r * (b - a), x2 = a + r * (b - a);
  double g1 = g(x1), g2 = g(x2);
  // 26 steps take a sample interval below 1e-6 of itself: N is flat at an
  // inner minimum, and even at a kink the error stays below 1e-6 of the range.
  for (int i = 0; i < 26; ++i) {
    if (g1 <= g2) {
      b = x2;
      x2 = x1;
      g2 = g1;
      x1 = b - r * (b - a);
      g1 = g(x1);
    } else {
      a = x1;
      x1 = x2;
      g1 = g2;
      x2 = a + r * (b - a);
      g2 = g(x2);
    }
  }
  return g1 <= g2 ? x1 : x2;
}

std::string shown(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

constexpr int samples = ExactDomain::samplesPerBranch;

/// The sine below which a point counts as on a ray.
constexpr double sampleOnRay = 1e-14;

double sampleParameter(int i) { return static_cast<double>(i) / samples; }

}  // namespace

SectionCheck checkSectionSoundness(const SectionData& s) {
  const struct {
    const char* name;
    double value;
  } values[] = {
      {"b", s.width}, {"h", s.height}, {"c_top", s.topCover}, {"c_bot", s.bottomCover},
      {"A_top", s.topSteelArea}, {"A_bot", s.bottomSteelArea}, {"fyk", s.steelYieldStrength},
      {"Rck", s.concreteCubeStrength}, {"N_Ed", s.designAxialForce}, {"M_Ed", s.designMoment},
      {"eps_cu", s.concreteUltimateStrain}, {"eps_su", s.steelUltimateStrain}, {"kc", s.concreteStrengthFactor},
  };
  auto unsound = [](std::string problem) { return SectionCheck{SectionSoundness::unsound, std::move(problem)}; };
  for (const auto& v : values)
    if (!std::isfinite(v.value)) return unsound(std::string("valore non finito: ") + v.name + " = " + shown(v.value));
  const struct {
    const char* name;
    double value;
  } positive[] = {{"b", s.width}, {"h", s.height}, {"fyk", s.steelYieldStrength},
                  {"Rck", s.concreteCubeStrength}, {"kc", s.concreteStrengthFactor},
                  {"eps_su", s.steelUltimateStrain}};
  for (const auto& v : positive)
    if (!(v.value > 0)) return unsound(std::string(v.name) + " = " + shown(v.value) + " deve essere maggiore di 0");
  const struct {
    const char* name;
    double value;
  } notNegative[] = {{"c_top", s.topCover}, {"c_bot", s.bottomCover}, {"A_top", s.topSteelArea},
                     {"A_bot", s.bottomSteelArea}};
  for (const auto& v : notNegative)
    if (v.value < 0) return unsound(std::string(v.name) + " = " + shown(v.value) + " non pu\xc3\xb2 essere negativo");
  if (!(s.topCover + s.bottomCover < s.height))
    return unsound("c_top + c_bot = " + shown(s.topCover + s.bottomCover) + " deve essere minore di h = " +
                   shown(s.height));
  if (!(s.concreteUltimateStrain < 0))
    return unsound("eps_cu = " + shown(s.concreteUltimateStrain) + " deve essere negativo");
  if (-s.concreteUltimateStrain < concretePeakStrain)
    return unsound("eps_cu = " + shown(s.concreteUltimateStrain) + ": |eps_cu| deve essere almeno 0.002");
  return {};
}

DomainNode evaluatePlane(const ExactDomain& d, double topStrain, double bottomStrain) {
  const double h = d.height;
  const double delta = bottomStrain - topStrain;
  const double slope = delta * d.inverseHeight;
  // Where the law of the concrete changes: zero strain and the peak strain.
  double cuts[4] = {0, h, h, h};
  int count = 1;
  if (delta != 0) {
    const double depthPerStrain = h / delta;
    for (double target : {0.0, concretePeakStrain}) {
      double y = (target - topStrain) * depthPerStrain;
      if (y > 0 && y < h && count < 3) cuts[count++] = y;
    }
  }
  if (count == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
  cuts[count++] = h;
  Integral concrete;
  for (int i = 0; i + 1 < count; ++i) addSegment(d, topStrain, slope, cuts[i], cuts[i + 1], concrete);

  const double halfH = h * 0.5;
  // Forces tension positive, moments about mid-depth, positive with the bottom in tension.
  const double top = -steelStress(d, topStrain + slope * d.topDepth) * d.topArea;
  const double bottom = -steelStress(d, topStrain + slope * d.bottomDepth) * d.bottomArea;
  const double concreteForce = -concrete.force * d.width;
  const double concreteMoment = -(concrete.moment - halfH * concrete.force) * d.width;
  DomainNode p;
  p.axialForce = (top + bottom + concreteForce) * newtonsToKilonewtons;
  p.moment = (top * (d.topDepth - halfH) + bottom * (d.bottomDepth - halfH) + concreteMoment) *
             newtonMillimetresToKilonewtonMetres;
  return p;
}

DomainNode pointOnBoundary(const ExactDomain& d, int branch, double t) {
  if (branch < 3) {
    EdgeStrains e = pivotPlane(d, branchPivot[branch], t, d.compressedTopBarRatio);
    return evaluatePlane(d, e.compressed, e.other);
  }
  // The compressed zone at the bottom: the mirror, run backwards to close the loop.
  EdgeStrains e = pivotPlane(d, branchPivot[branch], 1 - t, d.compressedBottomBarRatio);
  return evaluatePlane(d, e.other, e.compressed);
}

ExactDomain prepareExactDomain(const SectionData& s) {
  ExactDomain d;
  d.width = s.width;
  d.height = s.height;
  d.topDepth = s.topCover;
  d.bottomDepth = s.height - s.bottomCover;
  d.topArea = s.topSteelArea;
  d.bottomArea = s.bottomSteelArea;
  d.fcd = cylinderOverCube * s.concreteCubeStrength * s.concreteStrengthFactor * concreteSafety;
  d.fyd = s.steelYieldStrength * steelSafety;
  d.ultimateStrain = -s.concreteUltimateStrain;
  d.steelLimit = s.steelUltimateStrain;
  d.pivotDepth = (1 - concretePeakStrain / d.ultimateStrain) * s.height;
  d.inverseHeight = 1 / s.height;
  // Pivot A turns about the bar on the tension side; where that side has no
  // steel, about the other bar, the only one whose strain is limited. A bar
  // at the compressed edge itself stands for the limit of ever steeper planes.
  const bool topSteel = s.topSteelArea > 0, bottomSteel = s.bottomSteelArea > 0;
  const double fromTop = bottomSteel || !topSteel ? d.bottomDepth : d.topDepth;
  const double fromBottom = topSteel || !bottomSteel ? s.height - d.topDepth : s.height - d.bottomDepth;
  // Without any steel nothing limits the planes' slope: the zone starts at the edge.
  const double nearest = 1e-6 * s.height;
  d.compressedTopBarRatio = s.height / (topSteel || bottomSteel ? std::max(fromTop, nearest) : nearest);
  d.compressedBottomBarRatio = s.height / (topSteel || bottomSteel ? std::max(fromBottom, nearest) : nearest);
  d.pivotRatio = d.pivotDepth / (s.height - d.pivotDepth);
  for (int k = 0; k < ExactDomain::branchCount; ++k)
    for (int i = 0; i <= samples; ++i) {
      d.samples[k][i] = pointOnBoundary(d, k, sampleParameter(i));
      d.sampleAxial[static_cast<size_t>(k * (samples + 1) + i)] = d.samples[k][i].axialForce;
      d.sampleMoment[static_cast<size_t>(k * (samples + 1) + i)] = d.samples[k][i].moment;
      d.sampleOnRayTolerance[static_cast<size_t>(k * (samples + 1) + i)] =
          sampleOnRay * (std::fabs(d.samples[k][i].axialForce) + std::fabs(d.samples[k][i].moment));
    }

  // Both bars at −εsu is the most tension any plane gives: uniform tension.
  d.atAxialMax = d.samples[0][0];
  d.axialMax = d.atAxialMax.axialForce;
  // N falls monotonically along pivots A and B, so the least N lies on the C
  // branches. Uniform εc2 puts the concrete at fcd and, when fyd <= Es·εc2,
  // both bars at fyd: nothing carries more. With a stronger steel a slightly
  // rotated plane can carry more, so the C branches are searched.
  d.atAxialMin = d.samples[2][samples];
  if (d.fyd > steelModulus * concretePeakStrain) {
    int bestBranch = 2, bestIndex = samples;
    for (int k : {2, 3})
      for (int i = 0; i <= samples; ++i)
        if (d.samples[k][i].axialForce < d.samples[bestBranch][bestIndex].axialForce) bestBranch = k, bestIndex = i;
    auto refine = [&](int k, double a, double b) {
      auto n = [&](double t) { return pointOnBoundary(d, k, t).axialForce; };
      const double t = minimise(n, a, b);
      DomainNode p = pointOnBoundary(d, k, t);
      if (p.axialForce >= d.atAxialMin.axialForce) return;
      d.atAxialMin = p;
      d.axialMinBranch = k;
      d.axialMinParameter = t;
    };
    d.atAxialMin = d.samples[bestBranch][bestIndex];
    d.axialMinBranch = bestBranch;
    d.axialMinParameter = sampleParameter(bestIndex);
    // Both neighbouring sample intervals; at the junction of C and C', one on each side.
    if (bestBranch == 2 && bestIndex == samples) {
      refine(2, sampleParameter(samples - 1), 1);
      refine(3, 0, sampleParameter(1));
    } else if (bestBranch == 3 && bestIndex == 0) {
      refine(2, sampleParameter(samples - 1), 1);
      refine(3, 0, sampleParameter(1));
    } else {
      refine(bestBranch, sampleParameter(std::max(bestIndex - 1, 0)), sampleParameter(std::min(bestIndex + 1, samples)));
    }
  }
  d.axialMin = d.atAxialMin.axialForce;
  return d;
}

MomentRange momentRangeAt(const ExactDomain& d, double n) {
  MomentRange range;
  if (!(n >= d.axialMin && n <= d.axialMax)) return range;
  const double spread = d.axialMax - d.axialMin;
  // Far below the 1e-6 the results need, and a few steps less than machine precision.
  const double tolerance = 1e-11 * spread;
  auto take = [&](double m) {
    if (!range.exists) range.lowest = range.highest = m;
    range.lowest = std::min(range.lowest, m);
    range.highest = std::max(range.highest, m);
    range.exists = true;
  };
  // At a limit, within rounding, the one M there is both.
  if (d.axialMax - n <= 1e-12 * spread) take(d.atAxialMax.moment);
  if (n - d.axialMin <= 1e-12 * spread) take(d.atAxialMin.moment);
  for (int k = 0; k < ExactDomain::branchCount; ++k) {
    auto g = [&](double t) { return pointOnBoundary(d, k, t).axialForce - n; };
    const auto& branch = d.samples[k];
    // N is monotonic along A and B: one bracket each; C is searched sample by sample.
    const bool monotonic = branchPivot[k] != Pivot::c;
    const int step = monotonic ? samples : 1;
    for (int i = 0; i < samples; i += step) {
      double ta = sampleParameter(i), tb = sampleParameter(i + step);
      double ga = branch[i].axialForce - n, gb = branch[i + step].axialForce - n;
      // A sample on the line counts once; the next interval or branch takes an end on it.
      if (std::fabs(ga) <= tolerance) take(branch[i].moment);
      if (std::fabs(ga) <= tolerance || std::fabs(gb) <= tolerance) continue;
      // Near NRd,min the line can cross twice between two samples: split at the least N.
      const double tMin = d.axialMinParameter;
      if (k == d.axialMinBranch && tMin > ta && tMin < tb) {
        const double gMin = d.atAxialMin.axialForce - n;
        if ((ga < 0) != (gMin < 0)) take(pointOnBoundary(d, k, findRoot(g, ta, tMin, ga, gMin, tolerance)).moment);
        if ((gMin < 0) != (gb < 0)) take(pointOnBoundary(d, k, findRoot(g, tMin, tb, gMin, gb, tolerance)).moment);
        continue;
      }
      if ((ga < 0) == (gb < 0)) continue;
      take(pointOnBoundary(d, k, findRoot(g, ta, tb, ga, gb, tolerance)).moment);
    }
  }
  return range;
}

namespace {

/// Where the ray leaves when the samples saw no crossing: it touches the
/// boundary without crossing it between two samples (a ray tangent to the
/// line). A fine scan finds the crossing, or the point that comes nearest.
double leaveByFineScan(const ExactDomain& d, double sn, double sm, double rootTolerance) {
  constexpr int fine = 256;
  double nearest = std::numeric_limits<double>::infinity();
  double closestSine = std::numeric_limits<double>::infinity(), closestAlong = nearest;
  for (int k = 0; k < ExactDomain::branchCount; ++k) {
    auto f = [&](double t) { return across(sn, sm, pointOnBoundary(d, k, t)); };
    DomainNode p = pointOnBoundary(d, k, 0);
    double fp = across(sn, sm, p);
    for (int i = 1; i <= fine; ++i) {
      const double ta = static_cast<double>(i - 1) / fine, tb = static_cast<double>(i) / fine;
      DomainNode q = pointOnBoundary(d, k, tb);
      const double fq = across(sn, sm, q);
      const double along = q.axialForce * sn + q.moment * sm;
      if (along > 0 && std::fabs(fq) < closestSine) closestSine = std::fabs(fq), closestAlong = along;
      if ((fp < 0) != (fq < 0) && fp != 0 && fq != 0) {
        DomainNode r = pointOnBoundary(d, k, findRoot(f, ta, tb, fp, fq, rootTolerance));
        const double rAlong = r.axialForce * sn + r.moment * sm;
        if (rAlong > 0) nearest = std::min(nearest, rAlong);
      }
      p = q;
      fp = fq;
    }
  }
  return nearest < std::numeric_limits<double>::infinity() ? nearest : closestAlong;
}

}  // namespace

double radialUtilisation(const ExactDomain& d, double n, double m, double precision) {
  if (!std::isfinite(n) || !std::isfinite(m)) return notANumber;
  if (n == 0 && m == 0) return 0;
  // Scale S to a unit direction, so that huge or tiny actions compare alike.
  const double length = std::hypot(n, m);
  const double sn = n / length, sm = m / length;
  constexpr double tolerance = sampleOnRay;
  const double rootTolerance = precision;
  // Beyond uniform tension N exceeds NRd,max: a ray through it leaves there. With
  // steel in one layer only, the boundary runs along that very ray, where the
  // crossings below would be any of its points.
  const DomainNode& tension = d.atAxialMax;
  if (std::fabs(across(sn, sm, tension)) <= tolerance && tension.axialForce * sn + tension.moment * sm > 0)
    return length / std::hypot(tension.axialForce, tension.moment);
  double nearest = std::numeric_limits<double>::infinity();
  auto along = [&](const DomainNode& p) { return p.axialForce * sn + p.moment * sm; };
  // The samples are told apart by side (their cross products, without the
  // division) in one pass over flat arrays, into bit masks: most intervals
  // are then left without a look.
  constexpr int count = ExactDomain::sampleCount;
  static_assert(count <= 64);
  uint64_t negative = 0, onRayMask = 0;
  for (int i = 0; i < count; ++i) {
    const double side = sn * d.sampleMoment[i] - sm * d.sampleAxial[i];
    negative |= static_cast<uint64_t>(side < 0) << i;
    onRayMask |= static_cast<uint64_t>(std::fabs(side) <= d.sampleOnRayTolerance[i]) << i;
  }
  // Interval i runs from sample i to sample i + 1 within a branch.
  uint64_t intervals = 0;
  for (int k = 0; k < ExactDomain::branchCount; ++k) intervals |= ((uint64_t{1} << samples) - 1) << (k * (samples + 1));
  uint64_t candidates = ((negative ^ (negative >> 1)) | onRayMask | (onRayMask >> 1)) & intervals;
  for (; candidates != 0; candidates &= candidates - 1) {
    const int index = __builtin_ctzll(candidates);
    const int k = index / (samples + 1), i = index % (samples + 1);
    const auto& branch = d.samples[k];
    auto f = [&](double t) { return across(sn, sm, pointOnBoundary(d, k, t)); };
    const DomainNode &p = branch[i], &q = branch[i + 1];
    const bool aOnRay = (onRayMask >> index) & 1, bOnRay = (onRayMask >> (index + 1)) & 1;
    // A crossing between two samples behind the origin is the ray's opposite half.
    if (along(p) < 0 && along(q) < 0) continue;
    double ta = sampleParameter(i), tb = sampleParameter(i + 1);
    // The root finder works on the sine, like f.
    double ga = across(sn, sm, p), gb = across(sn, sm, q);
    if (aOnRay) {
      if (along(p) > 0) {
        nearest = std::min(nearest, along(p));
        continue;
      }
      // The origin itself (a section without steel) or the opposite half: look just past it.
      ta += 1e-6 * (tb - ta);
      ga = f(ta);
    }
    if (bOnRay) {
      // An end on the ray belongs to the next interval or branch; the origin, look just before it.
      if (along(q) > 0) continue;
      tb -= 1e-6 * (tb - ta);
      gb = f(tb);
    }
    if ((ga < 0) == (gb < 0)) continue;
    DomainNode r = pointOnBoundary(d, k, findRoot(f, ta, tb, ga, gb, rootTolerance));
    if (along(r) > 0) nearest = std::min(nearest, along(r));
  }
  if (nearest == std::numeric_limits<double>::infinity()) nearest = leaveByFineScan(d, sn, sm, rootTolerance);
  return length / nearest;
}

std::vector<DomainNode> exactBoundary(const ExactDomain& d, int count) {
  // Evenly along the line as drawn, not along the planes' parameter: where
  // both bars yield, a long stretch of planes gives one point. The samples'
  // chords, in units of each axis' range, tell how far each stretch goes.
  double nSpan = d.axialMax - d.axialMin, mSpan = 0;
  for (const auto& branch : d.samples)
    for (const DomainNode& p : branch) mSpan = std::max(mSpan, std::fabs(p.moment));
  if (!(nSpan > 0)) nSpan = 1;
  if (!(mSpan > 0)) mSpan = 1;
  double lengths[ExactDomain::branchCount][samples] = {};
  double total = 0;
  for (int k = 0; k < ExactDomain::branchCount; ++k)
    for (int i = 0; i < samples; ++i) {
      const DomainNode &p = d.samples[k][i], &q = d.samples[k][i + 1];
      double length = std::hypot((q.axialForce - p.axialForce) / nSpan, (q.moment - p.moment) / mSpan);
      lengths[k][i] = std::isfinite(length) ? length : 0;
      total += lengths[k][i];
    }
  std::vector<DomainNode> points;
  points.reserve(static_cast<size_t>(count + ExactDomain::branchCount));
  for (int k = 0; k < ExactDomain::branchCount; ++k) {
    double branchLength = 0;
    for (double length : lengths[k]) branchLength += length;
    const int share = total > 0 ? static_cast<int>(std::ceil(count * branchLength / total)) : count / 6 + 1;
    for (int j = 0; j < std::max(share, 1); ++j) {
      // The parameter where the chords reach this point's share of the branch.
      double target = branchLength * j / std::max(share, 1), t = 0;
      for (int i = 0; i < samples; ++i) {
        if (target <= lengths[k][i] || i == samples - 1) {
          double fraction = lengths[k][i] > 0 ? std::min(target / lengths[k][i], 1.0) : 0;
          t = (i + fraction) / samples;
          break;
        }
        target -= lengths[k][i];
      }
      points.push_back(pointOnBoundary(d, k, t));
    }
  }
  return points;
}

ExactCheck checkExactly(const ExactDomain& d, double nEd, double mEd) {
  ExactCheck check;
  check.axialMin = d.axialMin;
  check.axialMax = d.axialMax;
  check.moments = momentRangeAt(d, nEd);
  check.utilisation = radialUtilisation(d, nEd, mEd);
  return check;
}
