#include "domain/exact_domain.h"

#include "base/portable_math.h"
#include "domain/section_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The same design strengths as the twelve nodes.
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
EdgeStrains pivotPlane(const ExactDomain& domain, Pivot pivot, double t, double barRatio) {
  const double ecu = domain.ultimateStrain, esu = domain.steelLimit;
  switch (pivot) {
  case Pivot::a: {
    // Without steel nothing acts until the edge is compressed: start there, so
    // that the branch leaves the origin at once.
    const double start = domain.topArea == 0 && domain.bottomArea == 0 ? 0 : -esu;
    double edge = start + t * (ecu - start);
    return {edge, edge + (-esu - edge) * barRatio};
  }
  case Pivot::b: {
    // By the depth of the compressed zone, from where pivot A leaves it to the
    // whole section: evenly spread even when that start lies at the very edge.
    // Without steel nothing limits the slope: the zone grows from nothing at
    // the origin, whatever εsu (law b's is huge), so that no gap is left there.
    const double h = domain.height;
    const bool anySteel = domain.topArea > 0 || domain.bottomArea > 0;
    const double start = anySteel ? h * ecu / ((ecu + esu) * barRatio) : 0;
    const double depth = start + t * (h - start);
    const double other = ecu * (1 - h / depth);
    if (!(depth > 0) || !std::isfinite(other)) return {0, 0};  // no zone: no strain, the origin
    return {ecu, other};
  }
  case Pivot::c: {
    double farEdge = t * domain.peakStrain;
    double edge = domain.peakStrain - (farEdge - domain.peakStrain) * domain.pivotRatio;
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

/// The parabola σ = fcd·(1 − v^n), v = 1 − ε/εc2 linear in y, integrated in
/// closed form over the segment of half-length `half` about `middle`
/// (0 <= v <= 1 on it): ∫v^n and ∫s·v^n (s from the middle) by the power
/// law's antiderivatives, or by the binomial series where v changes little
/// along the segment and those would divide by a small slope.
void addPowerSegment(const ExactDomain& domain, double strain, double slope, double half, double middle,
                     Integral& sum) {
  const double n = domain.exponent;
  // Products by reciprocals worked out once: this runs for every segment of
  // every plane under a code's concrete.
  const double vm = 1 - strain * domain.inversePeakStrain, dv = -slope * domain.inversePeakStrain;
  double powerIntegral = 0, momentIntegral = 0;  // ∫v^n ds and ∫s·v^n ds over [−half, half]
  const double spread = std::fabs(dv * half);
  if (spread <= 0.25 * vm) {
    // v^n = vm^n·Σ C(n, k)·(dv·s/vm)^k: even terms for the first, odd for the second.
    const double ratio = dv / vm, base = portablePow(vm, n);
    double coefficient = 1, power = half;  // C(n, k)·ratio^k and half^(k+1)
    for (int k = 0; k < 60; ++k) {
      const double term = coefficient * power;
      if (k % 2 == 0) powerIntegral += 2 * term / (k + 1);
      else momentIntegral += 2 * term * half / (k + 2);
      if (std::fabs(term) <= 1e-18 * std::fabs(powerIntegral)) break;
      coefficient *= (n - k) / (k + 1) * ratio;
      power *= half;
    }
    powerIntegral *= base;
    momentIntegral *= base;
  } else {
    // An end at the zero strain or at the peak strain (where evaluatePlane
    // cuts) has v = 1 or 0 but for rounding: taken as such, its power needs
    // no work and is exact.
    auto snapped = [](double v) { return v < 1e-14 ? 0.0 : std::fabs(v - 1) < 1e-14 ? 1.0 : v; };
    const double a = snapped(vm - dv * half), b = snapped(vm + dv * half);
    const double a1 = portablePow(a, n + 1), b1 = portablePow(b, n + 1);
    const double inverseSlope = 1 / dv, first = (b1 - a1) * domain.inverseExponentPlusOne;
    powerIntegral = first * inverseSlope;
    momentIntegral = ((b1 * b - a1 * a) * domain.inverseExponentPlusTwo - vm * first) * (inverseSlope * inverseSlope);
  }
  const double force = domain.fcd * (2 * half - powerIntegral);
  sum.force += force;
  sum.moment += middle * force - domain.fcd * momentIntegral;
}

void addSegment(const ExactDomain& domain, double e0, double slope, double ya, double yb, Integral& sum) {
  if (!(yb > ya)) return;
  const double half = (yb - ya) * 0.5, middle = (ya + yb) * 0.5;
  const double strain = e0 + slope * middle;
  if (strain <= 0) return;  // no tension in the concrete
  const double length = 2 * half;
  if (strain >= domain.peakStrain) {
    double force = domain.fcd * length;
    sum.force += force;
    sum.moment += force * middle;
    return;
  }
  if (domain.exponent != 2) {
    addPowerSegment(domain, strain, slope, half, middle, sum);
    return;
  }
  // σ = fcd (2u − u²), u linear in y: integrated about the segment's middle,
  // so nothing is divided by a small slope.
  const double u = strain / domain.peakStrain, du = slope / domain.peakStrain;
  const double cubic = 2 * half * half * half / 3;
  const double force = domain.fcd * (length * (2 * u - u * u) - du * du * cubic);
  sum.force += force;
  sum.moment += middle * force + domain.fcd * 2 * du * (1 - u) * cubic;
}

double steelStress(const ExactDomain& domain, double strain) {
  return bilinearSteelStress(domain.fyd, domain.hardening, strain);
}

/// A point of a branch with its signed distance from the line searched.
struct Probe {
  double t = 0;
  DomainNode p;
  double f = 0;
};

/// A line of the N-M plane as the points where a·N + b·M = c, (a, b) a unit
/// normal: the distance of a point from it is then a·N + b·M − c.
struct Line {
  double axialWeight = 0, momentWeight = 0, offset = 0;
};

double distanceFrom(const Line& line, const DomainNode& p) {
  return line.axialWeight * p.axialForce + line.momentWeight * p.moment - line.offset;
}

double separation(const DomainNode& p, const DomainNode& q) {
  return std::fabs(q.axialForce - p.axialForce) + std::fabs(q.moment - p.moment);
}

Probe probeBranch(const ExactDomain& domain, const Line& line, int branch, double t) {
  Probe probe{t, pointOnBoundary(domain, branch, t), 0};
  probe.f = distanceFrom(line, probe.p);
  return probe;
}

/// The crossing of the line between probes a and b on either side of it:
/// Brent's method (interpolation where it helps, bisection where it does
/// not, so that a kink where a bar yields costs a few steps, not a slow
/// crawl), until the point is within `tolerance` of the crossing whatever the
/// angle between line and boundary: where the boundary runs almost along the
/// line, a tiny distance still means a long way.
Probe findCrossing(const ExactDomain& domain, const Line& line, int branch, Probe a, Probe b, double tolerance) {
  if (std::fabs(a.f) < std::fabs(b.f)) std::swap(a, b);
  Probe c = a;
  double before = 0;  // the step before the last
  bool bisected = true;
  for (int i = 0; i < 200; ++i) {
    double t;
    if (a.f != c.f && b.f != c.f)  // inverse quadratic interpolation
      t = a.t * b.f * c.f / ((a.f - b.f) * (a.f - c.f)) + b.t * a.f * c.f / ((b.f - a.f) * (b.f - c.f)) +
          c.t * a.f * b.f / ((c.f - a.f) * (c.f - b.f));
    else  // secant
      t = b.t - b.f * (b.t - a.t) / (b.f - a.f);
    const double low = std::min((3 * a.t + b.t) * 0.25, b.t), high = std::max((3 * a.t + b.t) * 0.25, b.t);
    const double resolution = 4 * std::numeric_limits<double>::epsilon();
    const bool bisect = !(t > low && t < high) || (bisected && std::fabs(t - b.t) >= std::fabs(b.t - c.t) * 0.5) ||
                        (!bisected && std::fabs(t - b.t) >= std::fabs(c.t - before) * 0.5) ||
                        (bisected && std::fabs(b.t - c.t) < resolution) || (!bisected && std::fabs(c.t - before) < resolution);
    if (bisect) t = (a.t + b.t) * 0.5;
    bisected = bisect;
    if (!(t != a.t && t != b.t)) break;  // the bracket is down to adjacent doubles
    Probe s = probeBranch(domain, line, branch, t);
    if (s.f == 0) return s;
    // The bracket's drop per length: the sine of its angle with the line.
    const double sine = std::fabs(b.f - a.f) / std::max(separation(a.p, b.p), tolerance);
    if (std::fabs(s.f) <= tolerance * sine) return s;
    before = c.t;
    c = b;
    if ((a.f < 0) != (s.f < 0)) b = s;
    else a = s;
    if (std::fabs(a.f) < std::fabs(b.f)) std::swap(a, b);
  }
  return b;
}

/// Whether an arc whose ends lie at distances a and b (>= 0) on the same
/// side of the line stays off it, given that it strays from its chord by at
/// most spread/4 (a parabola's widest for a middle that strays spread/4), and
/// near its ends by no more than 2·spread per unit of v (the fraction along
/// it): an arc can leave its chord steeply where it turns at an end (next to
/// NRd,min, where bars stop yielding), and a parabola's envelope, flat at the
/// ends, let a ray's exit and return there slip through. The envelope is a
/// trapezoid with its corners at v = 1/8 and 7/8, so the least of
/// (1 − v)·a + v·b minus it is at a corner.
bool staysOff(double a, double b, double spread) {
  if (!(spread < std::numeric_limits<double>::infinity())) return false;  // nothing known of the arc
  return std::min(7 * a + b, a + 7 * b) > 2 * spread;
}

/// How far m lies off the line through a and b.
double strayFromChord(const DomainNode& a, const DomainNode& b, const DomainNode& m) {
  const double cn = b.axialForce - a.axialForce, cm = b.moment - a.moment;
  // Not hypot: this runs for every interval of every search, and no value here overflows.
  const double length = std::sqrt(cn * cn + cm * cm);
  if (!(length > 0)) return std::fabs(m.axialForce - a.axialForce) + std::fabs(m.moment - a.moment);
  return std::fabs(cn * (m.moment - a.moment) - cm * (m.axialForce - a.axialForce)) / length;
}

/// Calls visit(point, branch, parameter) for every place where a branch meets the line: a
/// crossing between two probes, a probe within `tolerance` of the line, and
/// an arc that shrinks below `tolerance` next to it (its nearer end). An arc
/// between two probes on the same side is halved until its ends lie farther
/// from the line than it strays from its chord (measured at its middle, with
/// a margin of two for kinks); N is monotonic between two search samples, so
/// an arc never doubles back further than that.
template <typename Visit>
void visitCrossings(const ExactDomain& domain, const Line& line, double tolerance, Visit&& visit,
                    const Line* ahead = nullptr) {
  // Halvings per search at most, far above what a ray through a sample takes.
  int budget = 4000;
  // `middle` and its `stray` off the chord, when prepare worked them out;
  // else the stray of the arc this one is half of.
  auto search = [&](auto&& self, int k, const Probe& a, const Probe& b, const DomainNode* knownMiddle,
                    double stray) -> void {
    const bool aOn = std::fabs(a.f) <= tolerance, bOn = std::fabs(b.f) <= tolerance;
    if (!aOn && !bOn && (a.f < 0) != (b.f < 0)) {
      const Probe crossing = findCrossing(domain, line, k, a, b, tolerance);
      visit(crossing.p, k, crossing.t);
      return;
    }
    // The envelope's spread is four times the stray at the middle (a
    // parabola's), twice that for kinks: 8 × stray. An arc not yet looked at
    // is half of one that strayed by `stray`, and half an arc strays at most
    // twice as far from its own chord: 16 × stray.
    if (!knownMiddle && !aOn && !bOn && staysOff(std::fabs(a.f), std::fabs(b.f), 16 * stray)) return;
    const double chord = separation(a.p, b.p);
    if (chord <= tolerance || budget <= 0) {
      if (!aOn && !bOn && std::min(std::fabs(a.f), std::fabs(b.f)) <= chord) {
        const Probe& nearer = std::fabs(a.f) <= std::fabs(b.f) ? a : b;
        visit(nearer.p, k, nearer.t);
      }
      return;
    }
    Probe middle{(a.t + b.t) * 0.5, {}, 0};
    if (!(middle.t > a.t && middle.t < b.t)) return;
    if (knownMiddle) {
      middle.p = *knownMiddle;
    } else {
      --budget;
      middle.p = pointOnBoundary(domain, k, middle.t);
      stray = strayFromChord(a.p, b.p, middle.p);
    }
    middle.f = distanceFrom(line, middle.p);
    const bool middleOn = std::fabs(middle.f) <= tolerance;
    if (middleOn) visit(middle.p, k, middle.t);
    // A stretch that lies along the line: its ends have been visited.
    if (aOn && bOn && middleOn) return;
    const bool sameSide = !middleOn && (aOn || (a.f < 0) == (middle.f < 0)) && (bOn || (b.f < 0) == (middle.f < 0));
    // Its middle is known: four times its stray, twice that for kinks.
    if (sameSide && staysOff(std::fabs(a.f), std::fabs(b.f), 8 * stray)) return;
    self(self, k, a, middle, nullptr, stray);
    self(self, k, middle, b, nullptr, stray);
  };
  // Every sample's distance in one pass over flat arrays, and which
  // intervals need a look, in loops the compiler vectorises: most intervals
  // lie far off the line, told apart by the stray worked out once, and are
  // left without a look at their middle.
  constexpr int capacity = ExactDomain::maxSearchSamples;
  const int count = domain.searchCount;
  // Only crossings where `ahead` is positive are wanted: an interval whose
  // arc stays where it is negative is left alone (a ray's other half).
  // (Without one, `behind` is −1 everywhere: nothing is away.)
  const Line behind = ahead ? Line{-ahead->axialWeight, -ahead->momentWeight, -ahead->offset} : Line{0, 0, 1};
  double f[capacity];
  bool near[capacity];
  double fa = distanceFrom(line, DomainNode{domain.searchAxial[0], domain.searchMoment[0]});
  double ga = distanceFrom(behind, DomainNode{domain.searchAxial[0], domain.searchMoment[0]});
  f[0] = fa;
  for (int i = 0; i + 1 < count; ++i) {
    const DomainNode next{domain.searchAxial[i + 1], domain.searchMoment[i + 1]};
    const double fb = distanceFrom(line, next), gb = distanceFrom(behind, next);
    f[i + 1] = fb;
    // The middle's stray with a margin of two for kinks: an interval farther off needs no look.
    const double stray = 2 * domain.middleStray[i];
    const bool close = std::min(std::fabs(fa), std::fabs(fb)) <= std::max(stray, tolerance);
    const bool away = std::min(ga, gb) > stray + tolerance;
    near[i] = (((fa < 0) != (fb < 0)) | close) & !away;
    fa = fb;
    ga = gb;
  }
  for (int i = 0; i < count; ++i)
    if (std::fabs(f[i]) <= tolerance) {
      int k = 0;
      while (k + 1 < ExactDomain::branchCount && domain.branchFirst[k + 1] <= i) ++k;
      visit(DomainNode{domain.searchAxial[i], domain.searchMoment[i]}, k, domain.searchParameter[i]);
    }
  for (int i = 0; i + 1 < count; ++i) {
    if (!near[i] || !(domain.searchIntervals >> i & 1)) continue;
    const Probe from{domain.searchParameter[i], {domain.searchAxial[i], domain.searchMoment[i]}, f[i]};
    const Probe to{domain.searchParameter[i + 1], {domain.searchAxial[i + 1], domain.searchMoment[i + 1]}, f[i + 1]};
    const DomainNode middle{domain.middleAxial[i], domain.middleMoment[i]};
    search(search, domain.searchBranch[i], from, to, &middle, domain.middleStray[i]);
  }
}

/// The parameter in [a, b] where g is least (golden section): N is convex
/// along a branch of pivot C, kinks and all, so the least of its samples
/// brackets its minimum.
template <typename G>
double minimise(G g, double a, double b) {
  constexpr double r = 0.6180339887498949;
  double x1 = b - r * (b - a), x2 = a + r * (b - a);
  double g1 = g(x1), g2 = g(x2);
  // 40 steps take a sample interval to 4e-9 of itself: below 1e-6 of the N
  // range even where the minimum sits on a kink (a bar leaving yield).
  for (int i = 0; i < 40; ++i) {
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

/// The shortest text that reads back to the value, as the user typed it.
std::string shown(double v) {
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

constexpr int samples = ExactDomain::samplesPerBranch;

double sampleParameter(int i) { return static_cast<double>(i) / samples; }

}  // namespace

SectionCheck checkSectionSoundness(const SectionData& s, unsigned read) {
  auto unsound = [](std::string problem, std::vector<std::string> columns) {
    return SectionCheck{SectionSoundness::unsound, std::move(problem), std::move(columns)};
  };
  // The plot's scales (no column) play no part in the check.
  for (int k = 0; k < sectionFieldCount; ++k) {
    const SectionField& field = sectionFields[k];
    if (!field.column || !(read >> k & 1u)) continue;
    const double v = s.*field.member;
    if (!std::isfinite(v)) return unsound(std::string("valore non finito: ") + field.column + " = " + shown(v), {field.column});
    if (!(v >= field.lowest && v <= field.highest))
      return unsound(std::string(field.column) + " = " + shown(v) + " fuori dall'intervallo ammesso: da " +
                         shown(field.lowest) + " a " + shown(field.highest) + (*field.unit ? " " : "") + field.unit,
                     {field.column});
  }
  // The rectangle's relations, where its numbers were read (a drawn section has none).
  const auto wasRead = [&](double SectionData::*member) {
    for (int k = 0; k < sectionFieldCount; ++k)
      if (sectionFields[k].member == member) return (read >> k & 1u) != 0;
    return false;
  };
  if (!wasRead(&SectionData::height)) return {};
  if (!(s.topCover + s.bottomCover < s.height))
    return unsound("c_top + c_bot = " + shown(s.topCover + s.bottomCover) + " deve essere minore di h = " +
                       shown(s.height),
                   {"c_top", "c_bot"});
  if (!(s.topSteelArea + s.bottomSteelArea <= s.width * s.height))
    return unsound("A_top + A_bot = " + shown(s.topSteelArea + s.bottomSteelArea) +
                       " non pu\xc3\xb2 superare l'area della sezione b\xc2\xb7h = " + shown(s.width * s.height),
                   {"A_top", "A_bot"});
  return {};
}

DomainNode evaluatePlane(const ExactDomain& domain, double topStrain, double bottomStrain) {
  const double h = domain.height;
  const double delta = bottomStrain - topStrain;
  const double slope = delta * domain.inverseHeight;
  // Where the law of the concrete changes: zero strain and the peak strain.
  double cuts[4] = {0, h, h, h};
  int count = 1;
  if (delta != 0) {
    const double depthPerStrain = h / delta;
    for (double target : {0.0, domain.peakStrain}) {
      double y = (target - topStrain) * depthPerStrain;
      if (y > 0 && y < h && count < 3) cuts[count++] = y;
    }
  }
  if (count == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
  cuts[count++] = h;
  Integral concrete;
  for (int i = 0; i + 1 < count; ++i) addSegment(domain, topStrain, slope, cuts[i], cuts[i + 1], concrete);

  const double halfH = h * 0.5;
  // Forces tension positive, moments about mid-depth, positive with the bottom in tension.
  const double top = -steelStress(domain, topStrain + slope * domain.topDepth) * domain.topArea;
  const double bottom = -steelStress(domain, topStrain + slope * domain.bottomDepth) * domain.bottomArea;
  const double concreteForce = -concrete.force * domain.width;
  const double concreteMoment = -(concrete.moment - halfH * concrete.force) * domain.width;
  DomainNode p;
  p.axialForce = (top + bottom + concreteForce) * newtonsToKilonewtons;
  p.moment = (top * (domain.topDepth - halfH) + bottom * (domain.bottomDepth - halfH) + concreteMoment) *
             newtonMillimetresToKilonewtonMetres;
  return p;
}

namespace {

/// The top and bottom strains (compression positive) of a branch's plane at t.
struct TopAndBottom {
  double top, bottom;
};

TopAndBottom branchPlane(const ExactDomain& domain, int branch, double t) {
  if (branch < 3) {
    EdgeStrains e = pivotPlane(domain, branchPivot[branch], t, domain.compressedTopBarRatio);
    return {e.compressed, e.other};
  }
  // The compressed zone at the bottom: the mirror, run backwards to close the loop.
  EdgeStrains e = pivotPlane(domain, branchPivot[branch], 1 - t, domain.compressedBottomBarRatio);
  return {e.other, e.compressed};
}

}  // namespace

DomainNode pointOnBoundary(const ExactDomain& domain, int branch, double t) {
  const TopAndBottom plane = branchPlane(domain, branch, t);
  return evaluatePlane(domain, plane.top, plane.bottom);
}

ExactDomain prepareExactDomain(const SectionData& s) { return prepareExactDomain(s, fileMaterial(s)); }

ExactDomain prepareExactDomain(const SectionData& s, const MaterialModel& material) {
  ExactDomain domain;
  domain.width = s.width;
  domain.height = s.height;
  domain.topDepth = s.topCover;
  domain.bottomDepth = s.height - s.bottomCover;
  domain.topArea = s.topSteelArea;
  domain.bottomArea = s.bottomSteelArea;
  domain.fcd = material.fcd;
  domain.fyd = material.fyd;
  domain.peakStrain = material.peakStrain;
  domain.exponent = material.exponent;
  domain.inversePeakStrain = 1 / material.peakStrain;
  domain.inverseExponentPlusOne = 1 / (material.exponent + 1);
  domain.inverseExponentPlusTwo = 1 / (material.exponent + 2);
  domain.hardening = material.hardening;
  domain.ultimateStrain = material.ultimateStrain;
  domain.steelLimit = material.steelLimit;
  domain.pivotDepth = (1 - domain.peakStrain / domain.ultimateStrain) * s.height;
  domain.inverseHeight = 1 / s.height;
  // Pivot A turns about the bar on the tension side; where that side has no
  // steel, about the other bar, the only one whose strain is limited. A bar
  // at the compressed edge itself stands for the limit of ever steeper planes.
  const bool topSteel = s.topSteelArea > 0, bottomSteel = s.bottomSteelArea > 0;
  const double fromTop = bottomSteel || !topSteel ? domain.bottomDepth : domain.topDepth;
  const double fromBottom = topSteel || !bottomSteel ? s.height - domain.topDepth : s.height - domain.bottomDepth;
  // Without any steel nothing limits the planes' slope: the zone starts at the edge.
  const double nearest = 1e-6 * s.height;
  domain.compressedTopBarRatio = s.height / (topSteel || bottomSteel ? std::max(fromTop, nearest) : nearest);
  domain.compressedBottomBarRatio = s.height / (topSteel || bottomSteel ? std::max(fromBottom, nearest) : nearest);
  domain.pivotRatio = domain.pivotDepth / (s.height - domain.pivotDepth);
  for (int k = 0; k < ExactDomain::branchCount; ++k)
    for (int i = 0; i <= samples; ++i) domain.samples[k][i] = pointOnBoundary(domain, k, sampleParameter(i));

  // Both bars at −εsu is the most tension any plane gives: uniform tension.
  domain.atAxialMax = domain.samples[0][0];
  domain.axialMax = domain.atAxialMax.axialForce;
  // N falls monotonically along pivots A and B, so the least N lies on the C
  // branches. Uniform εc2 puts the concrete at fcd and, when fyd <= Es·εc2,
  // both bars at fyd: nothing carries more, and N falls all along C. With a
  // stronger steel a rotated plane can carry more: each C branch has its own
  // least N, found from its own least sample.
  domain.atAxialMin = domain.samples[2][samples];
  double branchMinimum[ExactDomain::branchCount];
  std::fill(std::begin(branchMinimum), std::end(branchMinimum), notANumber);
  // A steel that hardens carries more on a rotated plane too.
  if (domain.fyd > steelModulus * domain.peakStrain || domain.hardening > 0) {
    for (int k : {2, 3}) {
      int best = 0;
      for (int i = 1; i <= samples; ++i)
        if (domain.samples[k][i].axialForce < domain.samples[k][best].axialForce) best = i;
      auto n = [&](double t) { return pointOnBoundary(domain, k, t).axialForce; };
      const double low = sampleParameter(std::max(best - 1, 0)), high = sampleParameter(std::min(best + 1, samples));
      // N is convex along the branch: where its least sample is an end of it
      // and N grows just inside that end (within what the search would
      // reach), the end is the least, and no search is needed.
      if (best == 0 || best == samples) {
        const double step = 4e-9 * (high - low);
        if (n(best == 0 ? low + step : high - step) >= domain.samples[k][best].axialForce) {
          if (domain.samples[k][best].axialForce < domain.atAxialMin.axialForce) domain.atAxialMin = domain.samples[k][best];
          continue;
        }
      }
      const double t = minimise(n, low, high);
      DomainNode p = pointOnBoundary(domain, k, t);
      if (domain.samples[k][best].axialForce <= p.axialForce) p = domain.samples[k][best];
      else branchMinimum[k] = t;
      if (p.axialForce < domain.atAxialMin.axialForce) domain.atAxialMin = p;
    }
  }
  domain.axialMin = domain.atAxialMin.axialForce;

  int count = 0;
  // Without steel no plane has a pivot A: its branches shrink to a speck at
  // the origin, where rounding alone would cross them. B starts there.
  const bool anySteel = topSteel || bottomSteel;
  for (int k = 0; k < ExactDomain::branchCount; ++k) {
    domain.branchFirst[k] = count;
    if (!anySteel && branchPivot[k] == Pivot::a) continue;
    auto add = [&](double t, const DomainNode& p) {
      domain.searchParameter[count] = t;
      domain.searchAxial[count] = p.axialForce;
      domain.searchMoment[count] = p.moment;
      ++count;
    };
    // Next to uniform compression a C branch turns sharply where bars stop
    // yielding, and a ray's exit and return there can hide in one interval:
    // two more samples close to that end.
    double extra[3] = {branchMinimum[k], notANumber, notANumber};
    if (k == 2) extra[1] = 1 - 1.0 / 16, extra[2] = 1 - 1.0 / 64;
    if (k == 3) extra[1] = 1.0 / 64, extra[2] = 1.0 / 16;
    std::sort(std::begin(extra), std::end(extra), [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    for (int i = 0; i <= samples; ++i) {
      const double t = sampleParameter(i);
      for (double e : extra)
        if (i > 0 && e > sampleParameter(i - 1) && e < t && e != domain.searchParameter[count - 1])
          add(e, pointOnBoundary(domain, k, e));
      add(t, domain.samples[k][i]);
    }
    // Each interval's middle, for the searches to judge how much it bends.
    for (int i = domain.branchFirst[k]; i + 1 < count; ++i) {
      domain.searchBranch[i] = static_cast<signed char>(k);
      domain.searchIntervals |= uint64_t{1} << i;
      DomainNode middle = pointOnBoundary(domain, k, (domain.searchParameter[i] + domain.searchParameter[i + 1]) * 0.5);
      domain.middleAxial[i] = middle.axialForce;
      domain.middleMoment[i] = middle.moment;
      domain.middleStray[i] = strayFromChord({domain.searchAxial[i], domain.searchMoment[i]},
                                        {domain.searchAxial[i + 1], domain.searchMoment[i + 1]}, middle);
    }
  }
  domain.branchFirst[ExactDomain::branchCount] = domain.searchCount = count;
  double mostMoment = 0;
  for (int i = 0; i < count; ++i) mostMoment = std::max(mostMoment, std::fabs(domain.searchMoment[i]));
  domain.largestMoment = mostMoment;
  domain.size = std::max(domain.axialMax - domain.axialMin, mostMoment);
  return domain;
}

namespace {

double axialTieOf(const ExactDomain& domain) {
  return boundaryTie * std::max(std::fabs(domain.axialMin), std::fabs(domain.axialMax));
}

}  // namespace

MomentRange momentRangeAt(const ExactDomain& domain, double n) {
  MomentRange range;
  const double tie = axialTieOf(domain);
  if (n > domain.axialMax && n <= domain.axialMax + tie) n = domain.axialMax;
  if (n < domain.axialMin && n >= domain.axialMin - tie) n = domain.axialMin;
  if (!(n >= domain.axialMin && n <= domain.axialMax)) return range;
  auto take = [&](const DomainNode& p, int = 0, double = 0) {
    if (!range.exists) range.lowest = range.highest = p.moment;
    range.lowest = std::min(range.lowest, p.moment);
    range.highest = std::max(range.highest, p.moment);
    range.exists = true;
  };
  // At a limit the one M there is both, whatever the search makes of a line
  // that only touches the boundary.
  if (n == domain.axialMax) take(domain.atAxialMax);
  if (n == domain.axialMin) take(domain.atAxialMin);
  // To machine precision, not just the 1e-6 asked: a point on MRd± as
  // printed must get η 1 within a few units in the last place.
  visitCrossings(domain, Line{1, 0, n}, 1e-15 * domain.size, take);
  return range;
}

StrainPlane failurePlaneAt(const ExactDomain& domain, double n, bool highest) {
  StrainPlane plane;
  if (!(n >= domain.axialMin && n <= domain.axialMax)) return plane;
  double best = 0;
  int bestBranch = 0;
  double bestParameter = 0;
  visitCrossings(domain, Line{1, 0, n}, 1e-15 * domain.size, [&](const DomainNode& p, int branch, double t) {
    if (plane.exists && (highest ? p.moment <= best : p.moment >= best)) return;
    plane.exists = true;
    best = p.moment;
    bestBranch = branch;
    bestParameter = t;
  });
  if (!plane.exists) return plane;
  // The branch's plane, compression positive, turned to tension positive.
  const TopAndBottom strains = branchPlane(domain, bestBranch, bestParameter);
  plane.topStrain = -strains.top;
  plane.bottomStrain = -strains.bottom;
  const Pivot pivot = branchPivot[bestBranch];
  plane.pivot = pivot == Pivot::a ? 'A' : pivot == Pivot::b ? 'B' : 'C';
  return plane;
}

double barStress(const ExactDomain& domain, double strain) { return -steelStress(domain, -strain); }

double radialUtilisation(const ExactDomain& domain, double n, double m, double precision) {
  if (!std::isfinite(n) || !std::isfinite(m)) return notANumber;
  if (n == 0 && m == 0) return 0;
  // Scale S to a unit direction, so that huge or tiny actions compare alike.
  const double length = portableHypot(n, m);
  const double sn = n / length, sm = m / length;
  double nearest = std::numeric_limits<double>::infinity();
  // The ray's line, sn·M − sm·N = 0; its crossings behind the origin, and the
  // origin itself where a section without steel has its corner, do not count.
  // Distances relative to the smaller of S and the domain: near the origin
  // of a section without steel the boundary and the ray lie close together.
  const double tolerance = precision * std::min(domain.size, length);
  const Line ahead{sn, sm, 0};
  visitCrossings(
      domain, Line{-sm, sn, 0}, tolerance,
      [&](const DomainNode& p, int, double) {
        const double along = p.axialForce * sn + p.moment * sm;
        if (along > tolerance) nearest = std::min(nearest, along);
      },
      &ahead);
  // The ray meets the domain nowhere but at the origin.
  if (nearest == std::numeric_limits<double>::infinity()) return nearest;
  return length / nearest;
}

namespace {

/// The parameter where chords of these lengths, one per sample interval,
/// reach `target` (the last interval takes any rest).
double parameterAlong(const double (&lengths)[samples], double target) {
  int i = 0;
  for (; i < samples - 1 && target > lengths[i]; ++i) target -= lengths[i];
  const double fraction = lengths[i] > 0 ? std::min(target / lengths[i], 1.0) : 0;
  return (i + fraction) / samples;
}

}  // namespace

std::vector<DomainNode> exactBoundary(const ExactDomain& domain, int count) {
  // Evenly along the line as drawn, not along the planes' parameter: where
  // both bars yield, a long stretch of planes gives one point. The samples'
  // chords, in units of each axis' range, tell how far each stretch goes.
  double nSpan = domain.axialMax - domain.axialMin, mSpan = 0;
  for (const auto& branch : domain.samples)
    for (const DomainNode& p : branch) mSpan = std::max(mSpan, std::fabs(p.moment));
  if (!(nSpan > 0)) nSpan = 1;
  if (!(mSpan > 0)) mSpan = 1;
  double lengths[ExactDomain::branchCount][samples] = {};
  double total = 0;
  for (int k = 0; k < ExactDomain::branchCount; ++k)
    for (int i = 0; i < samples; ++i) {
      const DomainNode &p = domain.samples[k][i], &q = domain.samples[k][i + 1];
      double length = portableHypot((q.axialForce - p.axialForce) / nSpan, (q.moment - p.moment) / mSpan);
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
      const double target = branchLength * j / std::max(share, 1);
      points.push_back(pointOnBoundary(domain, k, parameterAlong(lengths[k], target)));
    }
  }
  return points;
}

ExactCheck checkExactly(const ExactDomain& domain, double nEd, double mEd) {
  ExactCheck check;
  check.axialMin = domain.axialMin;
  check.axialMax = domain.axialMax;
  check.moments = momentRangeAt(domain, nEd);
  check.utilisation = radialUtilisation(domain, nEd, mEd);
  check.axialTie = axialTieOf(domain);
  check.momentTie = boundaryTie * domain.largestMoment;
  // Where the ray only grazes the boundary, its exit and return can both lie
  // within a search's tolerance of an arc and go unseen. A point outside at
  // its own N then has the ray leave before it: that exit, by halving the
  // segment from the origin (inside) to the point (outside).
  auto outsideAt = [&](const MomentRange& r, double m, double tie) {
    return !(r.exists && m >= r.lowest - tie && m <= r.highest + tie);
  };
  if (check.utilisation <= 1 && outsideAt(check.moments, mEd, check.momentTie)) {
    double inside = 0, outside = 1;
    for (int i = 0; i < 64 && outside - inside > 1e-15; ++i) {
      const double middle = 0.5 * (inside + outside);
      (outsideAt(momentRangeAt(domain, middle * nEd), middle * mEd, 0) ? outside : inside) = middle;
    }
    check.utilisation = 1 / outside;
  }
  return check;
}

bool isVerified(const ExactCheck& c, double nEd, double mEd) {
  // On η: S lies (η − 1)/η·|S| beyond the ray's exit, each component within its tie.
  const double beyond = (c.utilisation - 1) / c.utilisation;
  const bool withinEta = c.utilisation <= 1 || (beyond * std::fabs(nEd) <= c.axialTie && beyond * std::fabs(mEd) <= c.momentTie);
  // A domain with no extent in N resists nothing: never verified.
  return c.axialMax > c.axialMin && withinEta && c.moments.exists && nEd >= c.axialMin - c.axialTie &&
         nEd <= c.axialMax + c.axialTie && mEd >= c.moments.lowest - c.momentTie &&
         mEd <= c.moments.highest + c.momentTie;
}
