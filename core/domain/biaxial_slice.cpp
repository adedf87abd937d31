#include "domain/biaxial_slice.h"

#include "domain/biaxial_planes.h"

#include "base/portable_math.h"
#include "base/root_finding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

/// The planes of one meridian with axial force n: along t, where N − n
/// changes sign between the preparation's samples (N falls along t but for
/// pivot C's turn back near uniform compression), each to rounding.
struct MeridianCut {
  int count = 0;
  double t[4] = {};
  SectionForces forces[4];
};

MeridianCut cutMeridian(const BiaxialDomain& d, double theta, double n, const MeridianCut* near = nullptr) {
  MeridianCut cut;
  const Meridian meridian = meridianAt(d, theta);
  auto axial = [&](double t) { return forcesOf(d, planeOn(d, meridian, t)).axialForce - n; };
  // Above uniform compression's N the meridian has one plane with N = n (N
  // falls along t until it turns back, below that N): bracketed from a
  // neighbouring meridian's plane outwards, it costs a few steps, not a scan.
  if (near && near->count == 1 && n > d.uniformAxial) {
    const double from = near->t[0];
    const double there = axial(from);
    if (there == 0) {
      cut.t[0] = from, cut.forces[0] = forcesOf(d, planeOn(d, meridian, from)), cut.count = 1;
      return cut;
    }
    // N falls along t: the root lies ahead where N is still above n.
    const double sense = there > 0 ? 1 : -1;
    double step = 1.0 / 64, last = from, lastValue = there;
    for (int k = 0; k < 12; ++k, step *= 2) {
      const double t = std::clamp(from + sense * step, 0.0, 3.0);
      const double value = axial(t);
      if ((value < 0) != (lastValue < 0)) {
        const double root = findRoot(axial, last, t, lastValue, value, 1e-15, 0);
        cut.t[0] = root, cut.forces[0] = forcesOf(d, planeOn(d, meridian, root)), cut.count = 1;
        return cut;
      }
      if (t == 0 || t == 3) break;
      last = t, lastValue = value;
    }
  }
  double lastT = d.samples[0], last = axial(lastT);
  for (int j = 1; j < d.sampleCount && cut.count < 4; ++j) {
    const double t = d.samples[j], value = axial(t);
    if ((last < 0) != (value < 0)) {
      const double root = findRoot(axial, lastT, t, last, value, 1e-15, 0);
      cut.t[cut.count] = root;
      cut.forces[cut.count++] = forcesOf(d, planeOn(d, meridian, root));
    }
    lastT = t, last = value;
  }
  return cut;
}

/// The part of the moment off the line along (ca, sa): positive to its left.
double offLine(const SectionForces& f, double ca, double sa) { return -f.momentX * sa + f.momentY * ca; }
double onLine(const SectionForces& f, double ca, double sa) { return f.momentX * ca + f.momentY * sa; }

/// How finely the cut is looked at between the grid's meridians: its
/// crossings with a line lie between two looks, one pair at most a look
/// (a cut that turns sharper is a crease, which the grid's meridians hold).
constexpr int looksPerCell = 8;

/// An outline's first looks between two of the grid's meridians, before its
/// chords are halved where they stray: fewer, since halving follows the cut.
constexpr int outlineLooksPerCell = 3;

}  // namespace

bool crossingsOnSlice(const BiaxialDomain& d, double n, double alpha, std::vector<SliceCrossing>& crossings) {
  crossings.clear();
  if (!(n >= d.axialMin && n <= d.axialMax) || !std::isfinite(alpha)) return false;
  const double ca = portableCos(alpha), sa = portableSin(alpha);
  std::vector<double> thetas;
  const size_t meridians = d.meridians.size();
  for (size_t k = 0; k < meridians; ++k) {
    const double from = d.meridians[k];
    const double to = k + 1 < meridians ? d.meridians[k + 1] : d.meridians[0] + 2 * std::numbers::pi;
    for (int i = 0; i < looksPerCell; ++i) thetas.push_back(from + (to - from) * i / looksPerCell);
  }
  thetas.push_back(thetas.front() + 2 * std::numbers::pi);
  const MeridianCut start = cutMeridian(d, thetas[0], n);
  MeridianCut last = start;
  for (size_t i = 1; i < thetas.size(); ++i) {
    // Round the turn, the first look again to the bit: a crossing there must not fall between two roundings.
    const MeridianCut next = i + 1 < thetas.size() ? cutMeridian(d, thetas[i], n, &last) : start;
    // Two planes merging between two looks: the cut turns there, unseen.
    if (next.count != last.count) return false;
    for (int b = 0; b < next.count; ++b) {
      const double from = offLine(last.forces[b], ca, sa), to = offLine(next.forces[b], ca, sa);
      if ((from < 0) == (to < 0)) continue;
      double t = 0;
      SectionForces at;
      auto value = [&](double theta) {
        const MeridianCut c = cutMeridian(d, theta, n, &last);
        if (c.count != next.count) return std::numeric_limits<double>::quiet_NaN();
        t = c.t[b], at = c.forces[b];
        return offLine(at, ca, sa);
      };
      const double theta = findRoot(value, thetas[i - 1], thetas[i], from, to, 1e-15, 0);
      if (std::isnan(value(theta))) return false;
      crossings.push_back({onLine(at, ca, sa), theta, t});
    }
    last = next;
  }
  std::sort(crossings.begin(), crossings.end(),
            [](const SliceCrossing& a, const SliceCrossing& b) { return a.moment < b.moment; });
  return true;
}

DirectionalMoments momentsOnSlice(const BiaxialDomain& d, double n, double alpha) {
  DirectionalMoments m;
  std::vector<SliceCrossing> crossings;
  if (!crossingsOnSlice(d, n, alpha, crossings) || crossings.empty()) return m;
  m.exists = true;
  m.lowest = crossings.front().moment;
  m.highest = crossings.back().moment;
  return m;
}

double utilisationOnSlices(const BiaxialDomain& d, double n, double mx, double my) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (!std::isfinite(n) || !std::isfinite(mx) || !std::isfinite(my)) return nan;
  // The action scaled by its largest part, so that huge and tiny ones neither overflow nor underflow.
  const double axialRange = std::max(d.axialMax - d.axialMin, 1e-300);
  const double largest = std::max({std::fabs(n) / axialRange, std::fabs(mx) / std::max(d.momentBound, 1e-300),
                                   std::fabs(my) / std::max(d.momentBound, 1e-300)});
  if (largest == 0) return 0;
  const double sn = n / largest, smx = mx / largest, smy = my / largest;
  const double moment = portableHypot(smx, smy);
  const double alpha = moment > 0 ? portableAtan2(smy, smx) : 0;
  std::vector<SliceCrossing> crossings;
  bool lost = false;
  // How far the scaled action lies within the domain along the line at its
  // N: to the nearest crossing of the cut, positive inside (where the line
  // beyond the point crosses the cut an odd number of times), negative
  // outside. Its sign changes only where the ray leaves or enters, and it
  // varies smoothly there, so that Brent's method finds the exit in a few
  // cuts where halving took fifty. Beyond the N range: the N past it.
  auto within = [&](double scale) {
    const double at = scale * sn;
    if (at > d.axialMax) return -(at - d.axialMax) / axialRange * d.momentBound;
    if (at < d.axialMin) return -(d.axialMin - at) / axialRange * d.momentBound;
    if (!(at >= d.axialMin)) return nan;
    if (!crossingsOnSlice(d, at, alpha, crossings)) {
      lost = true;
      return 0.0;  // ends the search at once; the answer is not used
    }
    int beyond = 0;
    double nearest = std::numeric_limits<double>::infinity();
    for (const SliceCrossing& c : crossings) {
      beyond += c.moment > scale * moment;
      nearest = std::min(nearest, std::fabs(c.moment - scale * moment));
    }
    if (crossings.empty()) nearest = d.momentBound;
    // Outside on a crossing is outside still: never a zero that reads as the exit from within.
    return beyond % 2 == 1 ? nearest : -std::max(nearest, std::numeric_limits<double>::min());
  };
  // Beyond every N and |M| of the domain by a margin: outside. The looks
  // along the ray find where it first leaves, to within a look.
  const double far = 1.5;
  constexpr int looks = 16;
  double low = 0, high = far, atLow = nan, atHigh = nan;
  for (int i = 1; i <= looks; ++i) {
    const double scale = far * i / looks;
    const double value = within(scale);
    if (lost || std::isnan(value)) return nan;
    if (!(value > 0)) {
      high = scale, atHigh = value;
      break;
    }
    low = scale, atLow = value;
  }
  if (std::isnan(atHigh)) return largest / far;
  if (atHigh == 0) return largest / high;  // on the cut, to the bit
  // Out at the first look: back towards the origin by steps of 64, so that
  // the bracket holds the exit within a factor of 64 (the point at 1e-9 of
  // the action outside: the origin is on the boundary, η infinite).
  for (double scale = high / 64; low == 0; scale = std::max(scale / 64, 1e-9)) {
    const double value = within(scale);
    if (lost || std::isnan(value)) return nan;
    if (value > 0) low = scale, atLow = value;
    else if (value == 0) return largest / scale;
    else if (scale == 1e-9) return std::numeric_limits<double>::infinity();
    else high = scale, atHigh = value;
  }
  // To 1e-12 of the exit (the secant's, within the bracket's factor of it),
  // or where the crossing is as near as the cuts' own rounding: below that
  // Brent's method only halves, cuts for digits no verdict reads.
  const double secant = std::clamp(low + atLow / (atLow - atHigh) * (high - low), low, high);
  const double exit = findRoot(within, low, high, atLow, atHigh, 1e-12 * secant, 1e-13 * secant * moment);
  if (lost) return nan;
  // The exit is `exit` times the scaled action: η is the action over it.
  return largest / exit;
}

std::vector<std::vector<MomentPoint>> cutOutline(const BiaxialDomain& d, double n, double tolerance,
                                                 double relativeTolerance) {
  std::vector<std::vector<MomentPoint>> lines;
  if (!(n >= d.axialMin && n <= d.axialMax)) return lines;
  struct Look {
    double theta;
    MeridianCut cut;
  };
  std::vector<Look> looks;
  const size_t meridians = d.meridians.size();
  for (size_t k = 0; k < meridians; ++k) {
    const double from = d.meridians[k];
    const double to = k + 1 < meridians ? d.meridians[k + 1] : d.meridians[0] + 2 * std::numbers::pi;
    for (int i = 0; i < outlineLooksPerCell; ++i) {
      const double theta = from + (to - from) * i / outlineLooksPerCell;
      looks.push_back({theta, cutMeridian(d, theta, n, looks.empty() ? nullptr : &looks.back().cut)});
    }
  }
  // The chords' tolerance: as given, or that share of the largest moment looked at.
  double largest = 0;
  for (const Look& look : looks)
    for (int b = 0; b < look.cut.count; ++b)
      largest = std::max(largest, portableHypot(look.cut.forces[b].momentX, look.cut.forces[b].momentY));
  tolerance = std::max(tolerance, relativeTolerance * largest);
  const size_t count = looks.size();
  auto pointOf = [](const SectionForces& f) { return MomentPoint{f.momentX, f.momentY}; };
  // Between two looks with the same planes: halved while the chord strays.
  auto refine = [&](auto&& self, std::vector<MomentPoint>& line, double theta0, const SectionForces& f0, double theta1,
                    const SectionForces& f1, int branch, int depth, double t0) -> void {
    if (depth < 16) {
      const double middle = theta0 + (theta1 - theta0) / 2;
      // One plane: found from the left end's (a scan where N may turn back).
      MeridianCut left;
      left.count = 1, left.t[0] = t0;
      const MeridianCut c = cutMeridian(d, middle, n, branch == 0 ? &left : nullptr);
      if (c.count > branch) {
        const SectionForces& fm = c.forces[branch];
        const double cx = f1.momentX - f0.momentX, cy = f1.momentY - f0.momentY;
        const double chord = portableHypot(cx, cy);
        const double ox = fm.momentX - f0.momentX, oy = fm.momentY - f0.momentY;
        const double off = chord > 0 ? std::fabs(cx * oy - cy * ox) / chord : portableHypot(ox, oy);
        if (off > tolerance) {
          self(self, line, theta0, f0, middle, fm, branch, depth + 1, t0);
          line.push_back(pointOf(fm));
          self(self, line, middle, fm, theta1, f1, branch, depth + 1, c.t[branch]);
        }
      }
    }
  };
  // Runs of looks with the same number of planes, from one where that number changes (or from the first).
  size_t start = 0;
  for (size_t i = 0; i < count; ++i)
    if (looks[i].cut.count != looks[(i + count - 1) % count].cut.count) {
      start = i;
      break;
    }
  const bool whole = std::all_of(looks.begin(), looks.end(), [&](const Look& l) { return l.cut.count == looks[0].cut.count; });
  size_t i = 0;
  while (i < count) {
    const size_t first = (start + i) % count;
    const int planes = looks[first].cut.count;
    size_t length = 1;
    while (i + length < count && looks[(start + i + length) % count].cut.count == planes) ++length;
    std::vector<std::vector<MomentPoint>> branches(static_cast<size_t>(planes));
    for (int b = 0; b < planes; ++b) {
      std::vector<MomentPoint>& line = branches[static_cast<size_t>(b)];
      for (size_t k = 0; k < length; ++k) {
        const Look& look = looks[(first + k) % count];
        line.push_back(pointOf(look.cut.forces[b]));
        const bool last = k + 1 == length;
        if (last && !whole) break;
        const Look& next = looks[(first + k + 1) % count];
        const double nextTheta = next.theta + ((first + k + 1) % count == 0 ? 2 * std::numbers::pi : 0);
        refine(refine, line, look.theta, look.cut.forces[b], nextTheta, next.cut.forces[b], b, 0, look.cut.t[b]);
      }
      if (whole) line.push_back(line.front());
    }
    // Two planes that merge at the run's ends: one closed line round the run.
    if (planes == 2 && !whole) {
      std::vector<MomentPoint> loop = branches[0];
      loop.insert(loop.end(), branches[1].rbegin(), branches[1].rend());
      loop.push_back(loop.front());
      lines.push_back(std::move(loop));
    } else {
      for (auto& line : branches) lines.push_back(std::move(line));
    }
    i += length;
  }
  return lines;
}
