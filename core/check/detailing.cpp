/*
 * Checks a section's reinforcement against detailing rules for columns and beams. checkDetailing
 * picks the check by element kind; each one fills a DetailingResult with the computed values,
 * their limits and a verdict per rule, and addFailure gathers the broken rules into one message.
 * Both measure the section along the direction of its compressed side, derived from the moment's
 * angle. detailingHolds then reduces the verdicts to a single answer.
 */
#include "check/detailing.h"

#include "base/portable_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

/// "171,0": fixed decimals, a decimal comma, as the messages print values.
std::string withDecimals(double value, int decimals) {
  // A value that is not finite prints as an en dash.
  if (!std::isfinite(value)) return "\xe2\x80\x93";
  // In fixed notation the largest double has 309 digits before the point, so 400 bytes hold it
  // with the few decimals asked for here.
  char buffer[400];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
  std::string out(buffer, end);
  std::replace(out.begin(), out.end(), '.', ',');
  // A value such as -0.04 rounds to "-0,0"; finding nothing but these characters means zero, and
  // the sign goes.
  if (out.find_first_not_of("-0,") == std::string::npos) out.erase(0, out[0] == '-');  // never "-0,0"
  return out;
}
std::string oneDecimal(double value) { return withDecimals(value, 1); }

struct Direction {
  double x, y;
};
double along(Point p, Direction n) { return p.x * n.x + p.y * n.y; }

/// The concrete's farthest fibres along n: the most and the least.
void extentOf(const SectionGeometry& g, Direction n, double& top, double& bottom) {
  top = -std::numeric_limits<double>::infinity(), bottom = std::numeric_limits<double>::infinity();
  for (const ConcreteShape& shape : g.shapes)
    for (Point p : shape.outline) top = std::max(top, along(p, n)), bottom = std::min(bottom, along(p, n));
}

/// A ring's area where p·n < level (either orientation).
double areaBelow(const Ring& ring, Direction n, double level) {
  // Clips the ring at the level line: corners below are kept, and a point is added where an edge
  // crosses. With da = -1 and db = 3 the share is 0.25, a quarter of the way from a to b.
  Ring kept;
  const size_t count = ring.size();
  for (size_t i = 0; i < count; ++i) {
    const Point a = ring[i], b = ring[(i + 1) % count];
    const double da = along(a, n) - level, db = along(b, n) - level;
    if (da < 0) kept.push_back(a);
    if ((da < 0) != (db < 0)) {
      const double share = da / (da - db);
      kept.push_back({a.x + share * (b.x - a.x), a.y + share * (b.y - a.y)});
    }
  }
  return std::fabs(twiceSignedArea(kept)) / 2;
}

double concreteBelow(const SectionGeometry& g, Direction n, double level) {
  double area = 0;
  for (const ConcreteShape& shape : g.shapes) {
    area += areaBelow(shape.outline, n, level);
    for (const Ring& hole : shape.holes) area -= areaBelow(hole, n, level);
  }
  // Rounding in the subtraction of holes could leave a tiny negative area.
  return std::max(area, 0.0);
}

// For alpha = 0 this gives (0, 1): the compressed side is towards +y.
Direction compressedSideOf(double alpha) {
  // The compressed side lies to the left of the moment vector (cos α, sin α).
  double c = 0, s = 0;
  portableCosSin(alpha, c, s);
  return {-s, c};
}

void addFailure(DetailingResult& r, const std::string& words) { r.failure += (r.failure.empty() ? "" : "; ") + words; }

void checkColumn(const DetailingInput& in, DetailingResult& r) {
  const SectionGeometry& g = *in.geometry;
  double total = 0;
  for (const Bar& bar : g.bars) total += bar.area;
  const double compression = -in.nEd * 1000;  // [N], compression positive
  r.asProvided = total;
  // With 1000 kN of compression, fyd = 400 and a 300 × 300 section: max(250, 270) = 270 mm². Under
  // tension the first term is negative, so the share of the area governs.
  r.asMin = std::max(0.10 * compression / in.fyd, 0.003 * in.area);
  r.asMax = 0.04 * in.area;
  r.asCheck = total >= r.asMin && total <= r.asMax ? RuleCheck::holds : RuleCheck::fails;
  if (total < r.asMin) addFailure(r, "As " + oneDecimal(total) + " < As,min " + oneDecimal(r.asMin) + " mm\xc2\xb2");
  else if (total > r.asMax) addFailure(r, "As " + oneDecimal(total) + " > As,max " + oneDecimal(r.asMax) + " mm\xc2\xb2");
  if (in.diametersKnown && !g.bars.empty()) {
    // A bar without a diameter gets that of a circle of equal area: 113.1 mm² gives about 12 mm.
    // Starting from infinity needs at least one bar, hence the test above.
    r.phiMin = std::numeric_limits<double>::infinity();
    for (const Bar& bar : g.bars)
      r.phiMin = std::min(r.phiMin, bar.diameter > 0 ? bar.diameter : std::sqrt(4 * bar.area / std::numbers::pi));
    r.phiCheck = r.phiMin >= 12 ? RuleCheck::holds : RuleCheck::fails;
    if (r.phiCheck == RuleCheck::fails) addFailure(r, "\xc3\x98 " + oneDecimal(r.phiMin) + " < 12 mm");
  }
  // A compressed column's minimum eccentricity, about each axis at zero moment.
  if (in.nEd < 0) {
    struct Axis {
      double alpha;
      const MomentRange* range;
    };
    Axis axes[2] = {{in.alpha, &in.along}, {in.alpha + std::numbers::pi / 2, &in.across}};
    // The second axis, a quarter turn further, is checked only at zero moment and when the input
    // provides both.
    const int count = in.zeroMoment && in.bothAxes ? 2 : 1;
    bool failed = false;
    for (int k = 0; k < count && !failed; ++k) {
      double top = 0, bottom = 0;
      extentOf(g, compressedSideOf(axes[k].alpha), top, bottom);
      const double h = top - bottom;
      // Never less than 20 mm. For h = 500 mm, h / 30 = 16.7 is raised to 20, while 0.05 h gives
      // 25; with 1000 kN that makes 25 kNm.
      const double e0 = std::max(in.code == DesignCode::ec2 ? h / 30 : 0.05 * h, 20.0);
      const double moment = -in.nEd * e0 / 1000;
      const MomentRange& range = *axes[k].range;
      // At zero moment the eccentricity may lie on either side, so the range must reach both
      // +moment and -moment.
      const bool holds =
          range.exists && range.highest >= moment && (!in.zeroMoment || range.lowest <= -moment);
      // The failing axis governs; else the one asking more.
      if (!holds || k == 0 || moment > r.mE0) {
        r.e0 = e0, r.mE0 = moment;
        r.e0Resistance = !range.exists ? DetailingResult::none
                         : range.highest < moment ? range.highest
                                                  : -range.lowest;
      }
      failed = !holds;
    }
    r.e0Check = failed ? RuleCheck::fails : RuleCheck::holds;
    if (failed)
      addFailure(r, "e0 " + oneDecimal(r.e0) + " mm: M " + oneDecimal(r.mE0) +
                        (std::isfinite(r.e0Resistance) ? " > MRd " + oneDecimal(r.e0Resistance) : ", nessun MRd a NEd"));
  }
  if (in.ductility != DuctilityClass::none) {
    const double limit = in.ductility == DuctilityClass::a ? 0.55 : 0.65;
    // Only the upper limit is tested, so tension, being negative, passes. 1000 kN on 90000 mm²
    // with fcd = 20 gives 0.556: too much for 0.55, within 0.65.
    r.nuD = compression / (in.area * in.fcd);
    r.nuDCheck = r.nuD <= limit ? RuleCheck::holds : RuleCheck::fails;
    // The literal is split because "d" is a hexadecimal digit and would be read as part of the
    // \xbd escape.
    if (r.nuDCheck == RuleCheck::fails) addFailure(r, "\xce\xbd" "d " + withDecimals(r.nuD, 3) + " > " + withDecimals(limit, 2));
    r.rhoL = total / in.area;
    r.rhoCheck = r.rhoL >= 0.01 && r.rhoL <= 0.04 ? RuleCheck::holds : RuleCheck::fails;
    if (r.rhoCheck == RuleCheck::fails)
      addFailure(r, "\xcf\x81 " + oneDecimal(r.rhoL * 100) + " % fuori da 1\xe2\x80\x93" "4 %");
  }
}

void checkBeam(const DetailingInput& in, DetailingResult& r) {
  const SectionGeometry& g = *in.geometry;
  const Direction n = compressedSideOf(in.alpha);
  // Bars below the centroid's level along n count as stretched; one exactly on it counts with the
  // others.
  const double level = along(in.centroid, n);
  double stretched = 0, other = 0, firstMoment = 0;
  for (const Bar& bar : g.bars) {
    if (along(bar.at, n) < level) stretched += bar.area, firstMoment += bar.area * along(bar.at, n);
    else other += bar.area;
  }
  double top = 0, bottom = 0;
  extentOf(g, n, top, bottom);
  // d: the stretched bars' centroid from the most compressed fibre (without them, the farthest fibre).
  const double d = stretched > 0 ? top - firstMoment / stretched : top - bottom;
  const double depth = level - bottom;
  // The mean width of the concrete on the stretched side: a 300 × 500 rectangle gives 75000 / 250
  // = 300 mm.
  const double width = depth > 0 ? concreteBelow(g, n, level) / depth : 0;
  const double fctm = meanTensileStrength(in.fck);
  r.asProvided = stretched, r.asCompressed = other;
  // With fck = 25, fyk = 450, width 300 and d = 460: fctm is about 2.56, the ratio 0.00148, and
  // the minimum about 205 mm².
  r.asMin = std::max(0.26 * fctm / in.fyk, 0.0013) * width * d;
  r.asMax = 0.04 * in.area;
  // Stretched bars are required explicitly, since a zero width makes the minimum zero and no steel
  // would satisfy it.
  const bool holds = stretched > 0 && stretched >= r.asMin && stretched <= r.asMax && other <= r.asMax;
  r.asCheck = holds ? RuleCheck::holds : RuleCheck::fails;
  if (!(stretched > 0)) addFailure(r, "nessuna barra nel lato teso");
  else if (stretched < r.asMin) addFailure(r, "As " + oneDecimal(stretched) + " < As,min " + oneDecimal(r.asMin) + " mm\xc2\xb2");
  // Separate tests, not an else chain, so that excess steel on both sides is reported for both.
  if (stretched > r.asMax) addFailure(r, "As " + oneDecimal(stretched) + " > As,max " + oneDecimal(r.asMax) + " mm\xc2\xb2");
  if (other > r.asMax) addFailure(r, "As' " + oneDecimal(other) + " > As,max " + oneDecimal(r.asMax) + " mm\xc2\xb2");
}

}  // namespace

double meanTensileStrength(double fck) {
  // The two formulas nearly meet at fck = 50: about 4.07 and 4.06.
  if (fck <= 50) return 0.30 * portablePow(fck, 2.0 / 3);
  return 2.12 * portableLog(1 + (fck + 8) / 10);
}

DetailingResult checkDetailing(const DetailingInput& input) {
  DetailingResult r;
  r.element = input.element;
  r.ductility = input.ductility;
  // Both checks dereference the geometry, so without one the result goes back with no rule
  // checked.
  if (!input.geometry) return r;
  if (input.element == ElementKind::column) checkColumn(input, r);
  else if (input.element == ElementKind::beam) checkBeam(input, r);
  return r;
}

bool detailingHolds(const DetailingResult& r) {
  // Only an explicit failure counts; a rule that was not applied does not block the result.
  for (RuleCheck c : {r.asCheck, r.phiCheck, r.e0Check, r.nuDCheck, r.rhoCheck})
    if (c == RuleCheck::fails) return false;
  return true;
}
