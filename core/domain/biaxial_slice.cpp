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

MeridianCut cutMeridian(const BiaxialDomain& d, double theta, double n) {
  MeridianCut cut;
  const Meridian meridian = meridianAt(d, theta);
  auto axial = [&](double t) { return forcesOf(d, planeOn(d, meridian, t)).axialForce - n; };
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

}  // namespace

bool crossingsOnSlice(const BiaxialDomain& d, double n, double alpha, std::vector<SliceCrossing>& crossings) {
  crossings.clear();
  if (!(n >= d.axialMin && n <= d.axialMax) || !std::isfinite(alpha)) return false;
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  std::vector<double> thetas;
  const size_t meridians = d.meridians.size();
  for (size_t k = 0; k < meridians; ++k) {
    const double from = d.meridians[k];
    const double to = k + 1 < meridians ? d.meridians[k + 1] : d.meridians[0] + 2 * std::numbers::pi;
    for (int i = 0; i < looksPerCell; ++i) thetas.push_back(from + (to - from) * i / looksPerCell);
  }
  thetas.push_back(thetas.front() + 2 * std::numbers::pi);
  MeridianCut last = cutMeridian(d, thetas[0], n);
  for (size_t i = 1; i < thetas.size(); ++i) {
    const MeridianCut next = cutMeridian(d, thetas[i], n);
    // Two planes merging between two looks: the cut turns there, unseen.
    if (next.count != last.count) return false;
    for (int b = 0; b < next.count; ++b) {
      const double from = offLine(last.forces[b], ca, sa), to = offLine(next.forces[b], ca, sa);
      if ((from < 0) == (to < 0)) continue;
      double t = 0;
      SectionForces at;
      auto value = [&](double theta) {
        const MeridianCut c = cutMeridian(d, theta, n);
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
  const double largest = std::max({std::fabs(n) / std::max(d.axialMax - d.axialMin, 1e-300),
                                   std::fabs(mx) / std::max(d.momentBound, 1e-300),
                                   std::fabs(my) / std::max(d.momentBound, 1e-300)});
  if (largest == 0) return 0;
  const double sn = n / largest, smx = mx / largest, smy = my / largest;
  const double moment = portableHypot(smx, smy);
  const double alpha = moment > 0 ? std::atan2(smy, smx) : 0;
  std::vector<SliceCrossing> crossings;
  bool lost = false;
  // Inside where the line beyond the point crosses the cut an odd number of times.
  auto inside = [&](double scale) {
    if (!(scale * sn >= d.axialMin && scale * sn <= d.axialMax)) return false;
    if (!crossingsOnSlice(d, scale * sn, alpha, crossings)) {
      lost = true;
      return false;
    }
    int beyond = 0;
    for (const SliceCrossing& c : crossings) beyond += c.moment > scale * moment;
    return beyond % 2 == 1;
  };
  // Beyond every N and |M| of the domain by a margin: outside.
  const double far = 1.5;
  double low = 0, high = far;
  constexpr int looks = 64;
  for (int i = 1; i <= looks; ++i) {
    const double scale = far * i / looks;
    if (!inside(scale)) {
      high = scale;
      break;
    }
    low = scale;
  }
  if (lost) return nan;
  if (low == 0 && !inside(1e-9)) return std::numeric_limits<double>::infinity();
  while (high - low > 2 * std::numeric_limits<double>::epsilon() * high) {
    const double middle = low + (high - low) / 2;
    if (middle <= low || middle >= high) break;
    (inside(middle) ? low : high) = middle;
    if (lost) return nan;
  }
  // The exit is `high` times the scaled action: η is the action over it.
  return largest / high;
}
