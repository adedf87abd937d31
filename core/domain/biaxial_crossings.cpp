// Where a line of the N-Mx-My space crosses the domain of a section as
// drawn: MRd± along a direction at NEd, and η along the ray through an action.
#include "domain/biaxial_planes.h"
#include "domain/biaxial_slice.h"

#include "base/portable_math.h"
#include "base/root_finding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

/// A plane of the N-Mx-My space that holds the line searched (through
/// `origin` along `along`) and a second direction `off`, tilted away from
/// the N axis so that no plane of symmetry of a section is ever it (there
/// the moment would lie in the plane along whole meridians). In scaled units:
/// N over the domain's N range, moments over the bound on them.
struct Plane {
  double origin[3] = {};
  double along[3] = {}, off[3] = {}, normal[3] = {};
  double axialScale = 1, momentScale = 1;
  double inverseAxialScale = 1, inverseMomentScale = 1;
};

/// A point of the surface of ultimate planes: its meridian θ, its parameter
/// t, and where it lies against the plane: how far along the line and off it
/// in the plane, and across the plane (zero in it). `still` where no force
/// acts at all (plain concrete before its compressed zone opens).
struct SurfacePoint {
  double theta = 0, t = 0;
  double along = 0, off = 0, across = 0;
  bool still = false;
};

SurfacePoint readInPlane(const Plane& p, double theta, double t, const SectionForces& f) {
  const double x[3] = {f.axialForce * p.inverseAxialScale - p.origin[0], f.momentX * p.inverseMomentScale - p.origin[1],
                       f.momentY * p.inverseMomentScale - p.origin[2]};
  auto dot = [&](const double (&v)[3]) { return x[0] * v[0] + x[1] * v[1] + x[2] * v[2]; };
  return {theta, t, dot(p.along), dot(p.off), dot(p.normal), f.axialForce == 0 && f.momentX == 0 && f.momentY == 0};
}

/// The plane through `point` holding `direction` (both in kN and kN·m).
Plane planeThrough(const BiaxialDomain& d, const std::array<double, 3>& point, const std::array<double, 3>& direction) {
  Plane p;
  p.axialScale = d.axialMax - d.axialMin > 0 ? d.axialMax - d.axialMin : d.size;
  p.momentScale = d.momentBound > 0 ? d.momentBound : d.size;
  p.inverseAxialScale = 1 / p.axialScale, p.inverseMomentScale = 1 / p.momentScale;
  const double scales[3] = {p.axialScale, p.momentScale, p.momentScale};
  // The largest part taken out first, so that huge and tiny directions neither overflow nor underflow.
  double largest = 0;
  for (int i = 0; i < 3; ++i) {
    p.origin[i] = point[i] / scales[i];
    p.along[i] = direction[i] / scales[i];
    largest = std::max(largest, std::fabs(p.along[i]));
  }
  double length = 0;
  for (double& v : p.along) {
    v /= largest;
    length += v * v;
  }
  length = std::sqrt(length);
  for (double& v : p.along) v /= length;
  // A fixed direction out of every axis plane, or another where the line runs near it.
  double tilt[3] = {0.5257, 0.6129, 0.5903};
  if (std::fabs(tilt[0] * p.along[0] + tilt[1] * p.along[1] + tilt[2] * p.along[2]) > 0.9) tilt[1] = -tilt[1];
  const double share = tilt[0] * p.along[0] + tilt[1] * p.along[1] + tilt[2] * p.along[2];
  double offLength = 0;
  for (int i = 0; i < 3; ++i) {
    p.off[i] = tilt[i] - share * p.along[i];
    offLength += p.off[i] * p.off[i];
  }
  offLength = std::sqrt(offLength);
  for (double& v : p.off) v /= offLength;
  p.normal[0] = p.along[1] * p.off[2] - p.along[2] * p.off[1];
  p.normal[1] = p.along[2] * p.off[0] - p.along[0] * p.off[2];
  p.normal[2] = p.along[0] * p.off[1] - p.along[1] * p.off[0];
  return p;
}

SurfacePoint surfacePointAt(const BiaxialDomain& d, const Plane& s, double theta, double t) {
  return readInPlane(s, theta, t, forcesOf(d, planeOn(d, meridianAt(d, theta), t)));
}

/// A piece of the plane's outline across one triangle of the grid, from
/// `from` to `to` with the points beyond the plane on one side on its left (an
/// orientation that every piece shares): its ends on the triangle's edges,
/// their forces interpolated.
struct OutlinePiece {
  SurfacePoint from, to;
};

SurfacePoint between(const SurfacePoint& a, const SurfacePoint& b, double share) {
  if (share == 0) return a;
  if (share == 1) return b;
  auto mix = [&](double x, double y) { return x + share * (y - x); };
  return {mix(a.theta, b.theta), mix(a.t, b.t), mix(a.along, b.along), mix(a.off, b.off), 0, false};
}

/// The outline of the plane on the grid: where the distance across it changes
/// sign, triangle by triangle (a zero counts as positive), linear in each.
std::vector<OutlinePiece> traceOutline(const BiaxialDomain& d, const Plane& s) {
  std::vector<OutlinePiece> pieces;
  const int count = d.sampleCount, meridians = static_cast<int>(d.meridians.size());
  // The moment across the plane at every node first (its sign is all most cells need).
  const double toNormal[3] = {s.normal[0] * s.inverseAxialScale, s.normal[1] * s.inverseMomentScale,
                              s.normal[2] * s.inverseMomentScale};
  const double offset = s.origin[0] * s.normal[0] + s.origin[1] * s.normal[1] + s.origin[2] * s.normal[2];
  std::vector<double> across(d.grid.size());
  for (size_t i = 0; i < d.grid.size(); ++i) {
    const SectionForces& f = d.grid[i];
    across[i] = f.axialForce * toNormal[0] + f.momentX * toNormal[1] + f.momentY * toNormal[2] - offset;
  }
  auto node = [&](int k, int j) {
    const int wrapped = k % meridians;
    const double theta = d.meridians[wrapped] + (k >= meridians ? 2 * std::numbers::pi : 0);
    SurfacePoint p = readInPlane(s, theta, d.samples[j], d.grid[wrapped * count + j]);
    p.across = across[wrapped * count + j];  // the very value the cells were sorted by
    return p;
  };
  auto addTriangle = [&](const SurfacePoint (&v)[3]) {
    SurfacePoint down{}, up{};
    int found = 0;
    for (int e = 0; e < 3; ++e) {
      const SurfacePoint& p = v[e];
      const SurfacePoint& q = v[(e + 1) % 3];
      const bool positiveP = p.across >= 0, positiveQ = q.across >= 0;
      if (positiveP == positiveQ) continue;
      // Worked out from the edge's lower end either way, so that the two
      // triangles that share the edge get the very same point.
      const bool lower = p.theta < q.theta || (p.theta == q.theta && p.t < q.t);
      const SurfacePoint& first = lower ? p : q;
      const SurfacePoint& second = lower ? q : p;
      (positiveP ? down : up) = between(first, second, first.across / (first.across - second.across));
      ++found;
    }
    // Counterclockwise round the triangle, from the edge where the moment turns negative to where it turns back.
    if (found == 2) pieces.push_back({down, up});
  };
  for (int k = 0; k < meridians; ++k) {
    const int next = (k + 1) % meridians;
    for (int j = 0; j + 1 < count; ++j) {
      const bool sign = across[k * count + j] >= 0;
      if ((across[next * count + j] >= 0) == sign && (across[next * count + j + 1] >= 0) == sign &&
          (across[k * count + j + 1] >= 0) == sign)
        continue;
      const SurfacePoint c0 = node(k, j), c1 = node(k + 1, j), c2 = node(k + 1, j + 1), c3 = node(k, j + 1);
      addTriangle({c0, c1, c2});
      addTriangle({c0, c2, c3});
    }
  }
  return pieces;
}

/// Where a crossing found from a piece of the outline may lie: the piece's
/// cells of the grid and those around them (farther, Newton's method has
/// found another crossing). Lengths across it are measured in cells.
struct Neighbourhood {
  double thetaLow = 0, thetaHigh = 0, tLow = 0, tHigh = 0;
  double rowSpacing = 1;  ///< of the piece's own cell [t]
};

Neighbourhood neighbourhoodOf(const BiaxialDomain& d, const OutlinePiece& piece) {
  Neighbourhood n;
  n.thetaLow = std::min(piece.from.theta, piece.to.theta) - 2 * gridStep;
  n.thetaHigh = std::max(piece.from.theta, piece.to.theta) + 2 * gridStep;
  const double low = std::min(piece.from.t, piece.to.t), high = std::max(piece.from.t, piece.to.t);
  int below = 0, above = d.sampleCount - 1;
  while (below + 1 < d.sampleCount && d.samples[below + 1] <= low) ++below;
  while (above > 0 && d.samples[above - 1] >= high) --above;
  if (above == below) above = std::min(below + 1, d.sampleCount - 1), below = std::max(above - 1, 0);
  n.rowSpacing = (d.samples[above] - d.samples[below]) / (above - below);
  n.tLow = d.samples[std::max(below - 2, 0)];
  n.tHigh = d.samples[std::min(above + 2, d.sampleCount - 1)];
  return n;
}

bool isWithin(const Neighbourhood& n, double theta, double t) {
  return theta >= n.thetaLow && theta <= n.thetaHigh && t >= n.tLow && t <= n.tHigh;
}

/// How far off the line (in the plane's scaled units) a crossing may lie:
/// Newton's method on a crease stops at the rounding of the kink, 1e-11.
constexpr double onLine = 1e-11;

/// Newton's method on θ and t together from `start`: the point where the
/// moment lies in the plane and the point on the line, to rounding. The Jacobian by
/// differences, then Broyden's updates; a step that does not lessen the
/// residual is halved, and where halving does not help the Jacobian is
/// worked out afresh. False where it does not settle within the
/// neighbourhood (a crease, a flat patch, a crossing too near another).
bool solveCrossing(const BiaxialDomain& d, const Plane& s, SurfacePoint start, const Neighbourhood& near,
                   SurfacePoint& found) {
  double theta = start.theta, t = start.t;
  SurfacePoint p = surfacePointAt(d, s, theta, t);
  double r1 = p.across, r2 = p.off;
  double j11 = 0, j12 = 0, j21 = 0, j22 = 0;
  auto differences = [&]() {
    // Inwards from the ends of t.
    const double dTheta = 1e-7, dT = t < 1.5 ? 1e-7 : -1e-7;
    const SurfacePoint pTheta = surfacePointAt(d, s, theta + dTheta, t), pT = surfacePointAt(d, s, theta, t + dT);
    j11 = (pTheta.across - r1) / dTheta, j12 = (pT.across - r1) / dT;
    j21 = (pTheta.off - r2) / dTheta, j22 = (pT.off - r2) / dT;
  };
  differences();
  bool fresh = true;
  const double small = 1e-15;
  for (int i = 0; i < 40; ++i) {
    if (std::fabs(r1) <= small && std::fabs(r2) <= small) {
      found = p;
      return true;
    }
    const double determinant = j11 * j22 - j12 * j21;
    if (!(std::fabs(determinant) > 0) || !std::isfinite(determinant)) return false;
    double stepTheta = -(j22 * r1 - j12 * r2) / determinant, stepT = -(j11 * r2 - j21 * r1) / determinant;
    // Within a cell at a time (a nearly singular Jacobian asks for huge steps).
    const double reach = std::max(std::fabs(stepTheta) / gridStep, std::fabs(stepT) / near.rowSpacing);
    if (reach > 1) stepTheta /= reach, stepT /= reach;
    const double residual = r1 * r1 + r2 * r2;
    SurfacePoint next;
    double value = 0;
    bool lessened = false, tiny = false;
    for (int halving = 0; halving < 12 && !lessened; ++halving, stepTheta /= 2, stepT /= 2) {
      if (!isWithin(near, theta + stepTheta, t + stepT)) continue;
      next = surfacePointAt(d, s, theta + stepTheta, t + stepT);
      value = next.off;
      tiny = std::fabs(stepTheta) <= 1e-14 && std::fabs(stepT) <= 1e-14;
      lessened = next.across * next.across + value * value < residual || tiny;
    }
    if (!lessened) {
      // On a crease (where the most compressed corner changes) the residual
      // stops falling at the rounding of the kink: close enough is found.
      if (std::fabs(r1) <= onLine && std::fabs(r2) <= onLine) {
        found = p;
        return true;
      }
      if (fresh) return false;
      differences();  // the updates have drifted: afresh
      fresh = true;
      continue;
    }
    stepTheta *= 2, stepT *= 2;  // the step taken
    theta = next.theta, t = next.t;
    // Broyden's update: the Jacobian corrected by what the step found.
    const double change1 = next.across - r1, change2 = value - r2;
    p = next, r1 = next.across, r2 = value;
    const double length = stepTheta * stepTheta + stepT * stepT;
    if (length > 0) {
      const double miss1 = (change1 - j11 * stepTheta - j12 * stepT) / length;
      const double miss2 = (change2 - j21 * stepTheta - j22 * stepT) / length;
      j11 += miss1 * stepTheta, j12 += miss1 * stepT;
      j21 += miss2 * stepTheta, j22 += miss2 * stepT;
    }
    fresh = false;
    if (tiny) {
      found = p;
      return true;
    }
  }
  return false;
}

/// The outline's point across the piece at `share` along it: along the
/// piece's normal (in cells), bracketed outwards from the piece by steps
/// from a sixteenth of a cell, then by Brent's method to rounding. False
/// where the distance across the plane keeps its sign within a cell either side.
bool outlineAcross(const BiaxialDomain& d, const Plane& s, const OutlinePiece& piece, const Neighbourhood& near,
                   double share, SurfacePoint& out) {
  const SurfacePoint base = between(piece.from, piece.to, share);
  // The normal in cells: θ by the grid's step, t by the piece's row spacing.
  const double alongTheta = (piece.to.theta - piece.from.theta) / gridStep;
  const double alongT = (piece.to.t - piece.from.t) / near.rowSpacing;
  const double length = portableHypot(alongTheta, alongT);
  if (!(length > 0)) return false;
  const double normalTheta = -alongT / length * gridStep, normalT = alongTheta / length * near.rowSpacing;
  auto at = [&](double y) {
    return surfacePointAt(d, s, base.theta + y * normalTheta, std::clamp(base.t + y * normalT, 0.0, 3.0));
  };
  const SurfacePoint here = at(0);
  if (here.across == 0) {
    out = here;
    return true;
  }
  for (double step = 1.0 / 16; step <= 1; step *= 2)
    for (double sense : {1.0, -1.0}) {
      const SurfacePoint there = at(sense * step);
      if ((there.across < 0) == (here.across < 0)) continue;
      SurfacePoint last = there;
      auto across = [&](double y) { return (last = at(y)).across; };
      const double y = findRoot(across, 0.0, sense * step, here.across, there.across, 1e-15, 1e-15);
      out = at(y);
      return true;
    }
  return false;
}

/// How far along a piece from the origin the outline's sign is read.
constexpr double originShare = 1e-6;

/// The crossing on a piece of the outline where it passes the line (its
/// `off` changes sign), to rounding:
/// by Newton's method from where the piece's ends put it; else by Brent's
/// method along the piece (and further along it either way, where the piece
/// placed the crossing off), each point taken across onto the outline. False
/// where neither finds it.
bool refineCrossing(const BiaxialDomain& d, const Plane& s, const OutlinePiece& piece, SurfacePoint& found) {
  const Neighbourhood near = neighbourhoodOf(d, piece);
  const double gFrom = piece.from.off, gTo = piece.to.off;
  // From where the outline leaves the origin (see visitCrossings).
  const bool fromOrigin = gFrom == 0 && piece.from.still;
  if (!fromOrigin) {
    const SurfacePoint start = between(piece.from, piece.to, gFrom / (gFrom - gTo));
    // At a uniform strain every meridian gives the same point.
    if (start.t <= 0 || start.t >= 3) {
      found = surfacePointAt(d, s, 0, start.t <= 0 ? 0 : 3);
      return true;
    }
    if (solveCrossing(d, s, start, near, found)) return true;
    // Again from the outline's own point across the piece there.
    SurfacePoint on;
    if (outlineAcross(d, s, piece, near, gFrom / (gFrom - gTo), on) && solveCrossing(d, s, on, near, found)) return true;
    // Where turning the neutral axis changes nothing (bars all on one line,
    // the concrete not yet compressed: a line of planes, not a surface), the
    // crossing is found along t alone, and holds where the moment lies in the plane.
    const SurfacePoint low = surfacePointAt(d, s, start.theta, near.tLow);
    const SurfacePoint high = surfacePointAt(d, s, start.theta, near.tHigh);
    if ((low.off < 0) != (high.off < 0)) {
      const double t = findRoot([&](double x) { return surfacePointAt(d, s, start.theta, x).off; }, near.tLow, near.tHigh,
                                low.off, high.off, 1e-15, 1e-15);
      found = surfacePointAt(d, s, start.theta, t);
      if (std::fabs(found.across) <= 1e-12 && std::fabs(found.off) <= 1e-12) return true;
    }
  }
  SurfacePoint a, b;
  for (const auto& [low, high] :
       {std::pair{fromOrigin ? originShare : 0.0, 1.0}, std::pair{-0.5, 1.5}, std::pair{-1.5, 2.5}}) {
    if (!outlineAcross(d, s, piece, near, low, a) || !outlineAcross(d, s, piece, near, high, b)) continue;
    const double ga = a.off, gb = b.off;
    // On the line to rounding: a corner of the domain, where a flat patch
    // (every bar yielded, every plane one point) meets the rest.
    if (std::fabs(ga) <= 1e-13 || std::fabs(gb) <= 1e-13) {
      found = std::fabs(ga) <= std::fabs(gb) ? a : b;
      return true;
    }
    if ((ga < 0) == (gb < 0)) continue;
    bool lost = false;
    auto value = [&](double x) {
      lost = lost || !outlineAcross(d, s, piece, near, x, found);
      return found.off;
    };
    const double share = findRoot(value, low, high, ga, gb, 1e-15, 1e-15);
    if (lost) return false;
    // Where the outline across the piece jumps (two sheets of the surface
    // near a crease or a tip), Brent's method closes on the jump, off the
    // line: no crossing found, which the cuts at N then settle.
    return outlineAcross(d, s, piece, near, share, found) && std::fabs(found.off) <= onLine;
  }
  return false;
}

/// Every point where the plane's outline passes the line (its `off` changes
/// sign; a zero counts as positive), with the sense of the change along the
/// outline (+1 from negative to not). Where no force acts (plain concrete
/// before its compressed zone opens) the point is the origin whatever the
/// plane, on a ray's line: the outline's sign just off it counts instead.
/// False where a crossing could not be found to rounding; for a ray
/// (`rayOnly`), one well behind its origin does not matter.
template <typename Take>
bool visitCrossings(const BiaxialDomain& d, const Plane& s, bool rayOnly, Take&& take) {
  const std::vector<OutlinePiece> outline = traceOutline(d, s);
  struct Crossing {
    SurfacePoint at;
    int sense;
  };
  std::vector<Crossing> crossings;
  for (const OutlinePiece& piece : outline) {
    double gFrom = piece.from.off, gTo = piece.to.off;
    const bool fromOrigin = gFrom == 0 && piece.from.still;
    const bool toOrigin = gTo == 0 && piece.to.still;
    if (fromOrigin && toOrigin) continue;
    OutlinePiece run = piece;
    int turn = 1;
    if (toOrigin) std::swap(run.from, run.to), std::swap(gFrom, gTo), turn = -1;
    if (fromOrigin || toOrigin) {
      SurfacePoint near;
      // No outline leaves the origin here: the plane only touches the domain there.
      if (!outlineAcross(d, s, run, neighbourhoodOf(d, run), originShare, near)) continue;
      const double gNear = near.off;
      if (gNear == 0 || (gNear < 0) == (gTo < 0)) continue;
      SurfacePoint found;
      if (!refineCrossing(d, s, run, found)) return false;
      crossings.push_back({found, (gNear < 0 ? 1 : -1) * turn});
      continue;
    }
    if ((gFrom < 0) == (gTo < 0)) continue;
    SurfacePoint found;
    if (!refineCrossing(d, s, piece, found)) {
      // A twentieth of the domain behind the origin, with the piece that led to it.
      if (rayOnly && piece.from.along < -0.05 && piece.to.along < -0.05) continue;
      return false;
    }
    crossings.push_back({found, gFrom < 0 ? 1 : -1});
  }
  // Pieces of the grid's outline that lead to one crossing of the surface's:
  // of one sense, the crossing once. Of opposite senses, the grid's outline
  // folds there, or Newton's method went from one piece to the other's
  // crossing and missed its own: which, only the cuts at N can tell.
  auto same = [](const SurfacePoint& a, const SurfacePoint& b) {
    const double turn = std::remainder(a.theta - b.theta, 2 * std::numbers::pi);
    return std::fabs(a.t - b.t) <= 1e-9 && (std::fabs(turn) <= 1e-9 || a.t <= 0 || a.t >= 3);
  };
  for (size_t i = 0; i < crossings.size(); ++i) {
    if (crossings[i].sense == 0) continue;
    for (size_t j = i + 1; j < crossings.size(); ++j) {
      if (crossings[j].sense == 0 || !same(crossings[i].at, crossings[j].at)) continue;
      if (crossings[j].sense != crossings[i].sense) return false;
      crossings[j].sense = 0;
      break;
    }
  }
  for (const Crossing& c : crossings)
    if (c.sense != 0) take(c.at, c.sense);
  return true;
}

/// MRd± along α at n, and the surface's points where they are reached.
struct MomentsAndPlanes {
  DirectionalMoments moments;
  SurfacePoint lowest, highest;
};

/// At a tip of the domain (NRd,min or NRd,max, within the tie tolerance of
/// N) the cut is one point: MRd± are its moment along α where the line
/// passes through it (within the tie tolerance of the moments), as at the
/// zero moment of a section symmetric about its reference point.
bool momentsAtTip(const BiaxialDomain& d, double n, double alpha, MomentsAndPlanes& result) {
  const double axialTie = boundaryTie * std::max(std::fabs(d.axialMin), std::fabs(d.axialMax));
  for (const BiaxialDomain::Tip* tip : {&d.tipMax, &d.tipMin}) {
    const SectionForces& f = tip->forces;
    if (!(std::fabs(n - f.axialForce) <= axialTie)) continue;
    const double ca = portableCos(alpha), sa = portableSin(alpha);
    if (!(std::fabs(-f.momentX * sa + f.momentY * ca) <= boundaryTie * d.size)) continue;
    const double along = f.momentX * ca + f.momentY * sa;
    result.moments = {true, along, along};
    result.lowest = result.highest = SurfacePoint{tip->theta, tip->along};
    return true;
  }
  return false;
}

MomentsAndPlanes momentsAlongLine(const BiaxialDomain& d, double n, double alpha) {
  MomentsAndPlanes result;
  DirectionalMoments& m = result.moments;
  // At a tip the cut is one point: no search finds it, and the cut's own road would spend itself for nothing.
  if (momentsAtTip(d, n, alpha, result) || !(n >= d.axialMin && n <= d.axialMax)) return result;
  const Plane plane = planeThrough(d, {n, 0, 0}, {0, portableCos(alpha), portableSin(alpha)});
  m.lowest = std::numeric_limits<double>::infinity();
  m.highest = -m.lowest;
  const bool found = visitCrossings(d, plane, false, [&](const SurfacePoint& p, int) {
    m.exists = true;
    const double moment = p.along * plane.momentScale;
    if (moment < m.lowest) m.lowest = moment, result.lowest = p;
    if (moment > m.highest) m.highest = moment, result.highest = p;
  });
  // A crossing this search could not settle, or none found (a thin cap of
  // the domain, near NRd,max, can lie between two rows of the grid): the
  // cut at n, one root at a time.
  if (!found || !m.exists) {
    std::vector<SliceCrossing> crossings;
    m.exists = crossingsOnSlice(d, n, alpha, crossings) && !crossings.empty();
    if (m.exists) {
      auto pointOf = [&](const SliceCrossing& c) { return surfacePointAt(d, plane, c.theta, c.t); };
      m.lowest = crossings.front().moment, result.lowest = pointOf(crossings.front());
      m.highest = crossings.back().moment, result.highest = pointOf(crossings.back());
    }
  }
  if (!m.exists) m.lowest = m.highest = 0;
  return result;
}

double utilisationAlongRay(const BiaxialDomain& d, double n, double mx, double my) {
  const Plane plane = planeThrough(d, {0, 0, 0}, {n, mx, my});
  const double length = portableHypot(n / plane.axialScale, portableHypot(mx, my) / plane.momentScale);
  struct Crossing {
    double reach;
    int sense;
  };
  std::vector<Crossing> crossings;
  int total = 0;
  const bool found = visitCrossings(d, plane, true, [&](const SurfacePoint& p, int sense) {
    // Behind the origin, or at it to rounding (the apex of plain concrete's domain).
    if (!(p.along > 1e-12)) return;
    crossings.push_back({p.along, sense});
    total += sense;
  });
  // A crossing this search could not settle: the ray's points against the cuts at their N.
  if (!found) return utilisationOnSlices(d, n, mx, my);
  // The outline winds `total` times around the origin, and each crossing
  // takes its sense off: the ray is outside from the first crossing after
  // which it winds no more.
  std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.reach < b.reach; });
  int winding = total;
  for (const Crossing& c : crossings) {
    winding -= c.sense;
    if (winding == 0) return length / c.reach;
  }
  // The ray never leaves: so where the origin is the domain's apex and the
  // ray points away (plain concrete in tension); a crossing the grid's
  // outline missed would say the same, so the cuts at N confirm it.
  return utilisationOnSlices(d, n, mx, my);
}

}  // namespace

DirectionalMoments momentsAlong(const BiaxialDomain& d, double n, double alpha) {
  return momentsAlongLine(d, n, alpha).moments;
}

DrawnFailureState failureStateAlong(const BiaxialDomain& d, double n, double alpha, bool highest) {
  DrawnFailureState state;
  const MomentsAndPlanes found = momentsAlongLine(d, n, alpha);
  if (!found.moments.exists) return state;
  const SurfacePoint& at = highest ? found.highest : found.lowest;
  state.exists = true;
  state.moment = highest ? found.moments.highest : found.moments.lowest;
  state.pivot = at.t < 1 ? 'A' : at.t < 2 ? 'B' : 'C';
  state.plane = planeOn(d, meridianAt(d, at.theta), at.t);
  // The compressed side lies to the left of the axis, along θ.
  state.axisDirection = std::remainder(at.theta - std::numbers::pi / 2, 2 * std::numbers::pi);
  if (state.axisDirection < 0) state.axisDirection += 2 * std::numbers::pi;
  if (state.axisDirection >= 2 * std::numbers::pi) state.axisDirection = 0;  // a hair below 0 before
  auto strainAt = [&](Point p) { return state.plane.at + state.plane.slopeX * p.x + state.plane.slopeY * p.y; };
  state.compressedStrain = -std::numeric_limits<double>::infinity();
  for (const ConcreteShape& shape : d.geometry.shapes)
    for (Point p : shape.outline) state.compressedStrain = std::max(state.compressedStrain, strainAt(p));
  state.stretchedBarStrain = std::numeric_limits<double>::infinity();
  for (const Bar& bar : d.geometry.bars) state.stretchedBarStrain = std::min(state.stretchedBarStrain, strainAt(bar.at));
  if (d.geometry.bars.empty()) state.stretchedBarStrain = std::numeric_limits<double>::quiet_NaN();
  state.stretchedBarStress = steelStressOf(d.material, state.stretchedBarStrain);
  const double gradient = portableHypot(state.plane.slopeX, state.plane.slopeY);
  state.depth = gradient > 0 && state.compressedStrain > 0 ? state.compressedStrain / gradient
                                                          : std::numeric_limits<double>::quiet_NaN();
  return state;
}

double biaxialUtilisation(const BiaxialDomain& d, double n, double mx, double my) {
  if (!std::isfinite(n) || !std::isfinite(mx) || !std::isfinite(my)) return std::numeric_limits<double>::quiet_NaN();
  return n == 0 && mx == 0 && my == 0 ? 0 : utilisationAlongRay(d, n, mx, my);
}
