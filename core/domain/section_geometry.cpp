#include "domain/section_geometry.h"

#include "base/portable_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

/// The largest extent of the rings' coordinates: the scale of every tolerance.
double sizeOf(const SectionGeometry& g) {
  double size = 0;
  auto take = [&](Point p) { size = std::max({size, std::fabs(p.x), std::fabs(p.y)}); };
  for (const ConcreteShape& s : g.shapes) {
    for (Point p : s.outline) take(p);
    for (const Ring& hole : s.holes)
      for (Point p : hole) take(p);
  }
  for (const Bar& b : g.bars) take(b.at);
  return std::max(size, 1.0);
}

/// How far from a line a point may lie and still be on it [mm], at this
/// scale: far below what anyone types, far above the rounding of a circle's
/// vertices.
double flatness(double size) { return 1e-9 * size; }

/// Which side of line ab the point c lies on: +1, −1, or 0 within `tolerance` of it.
int side(Point a, Point b, Point c, double tolerance) {
  const double value = cross(a, b, c);
  // The cross product is the distance times the length.
  if (std::fabs(value) <= tolerance * portableHypot(b.x - a.x, b.y - a.y)) return 0;
  return value > 0 ? 1 : -1;
}

bool within(double v, double a, double b, double slack) { return v >= std::min(a, b) - slack && v <= std::max(a, b) + slack; }

bool onSegment(Point a, Point b, Point p, double tolerance) {
  return side(a, b, p, tolerance) == 0 && within(p.x, a.x, b.x, tolerance) && within(p.y, a.y, b.y, tolerance);
}

/// Whether segments ab and cd cross at a point inside both (not at an end,
/// not along a common line).
bool crossProperly(Point a, Point b, Point c, Point d, double tolerance) {
  const int d1 = side(a, b, c, tolerance), d2 = side(a, b, d, tolerance);
  const int d3 = side(c, d, a, tolerance), d4 = side(c, d, b, tolerance);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

/// Whether segments ab and cd meet at all (a crossing, a touch, an overlap).
bool meet(Point a, Point b, Point c, Point d, double tolerance) {
  if (crossProperly(a, b, c, d, tolerance)) return true;
  return onSegment(a, b, c, tolerance) || onSegment(a, b, d, tolerance) || onSegment(c, d, a, tolerance) ||
         onSegment(c, d, b, tolerance);
}

/// Calls visit(i, k) for the pairs of edges (edge i of ring a from vertex i
/// − 1 to i, edge k of ring b) whose boxes meet, within `tolerance`; stops
/// when it returns true, and says so. Sorted by their left ends, a ring's
/// edges are compared only with those they could reach: a 1000-sided circle
/// takes thousands of comparisons, not a million.
template <typename Visit>
bool anyEdgePair(const Ring& a, const Ring& b, double tolerance, Visit&& visit) {
  struct Edge {
    double left, right, bottom, top;
    size_t index;
    bool fromA;
  };
  std::vector<Edge> edges;
  auto add = [&](const Ring& ring, bool fromA) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
      edges.push_back({std::min(ring[j].x, ring[i].x) - tolerance, std::max(ring[j].x, ring[i].x) + tolerance,
                       std::min(ring[j].y, ring[i].y) - tolerance, std::max(ring[j].y, ring[i].y) + tolerance, i, fromA});
  };
  add(a, true);
  const bool same = &a == &b;
  if (!same) add(b, false);
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.left < q.left; });
  for (size_t m = 0; m < edges.size(); ++m)
    for (size_t n = m + 1; n < edges.size() && edges[n].left <= edges[m].right; ++n) {
      const Edge &p = edges[m], &q = edges[n];
      if ((!same && p.fromA == q.fromA) || p.bottom > q.top || q.bottom > p.top) continue;
      const bool ordered = same || p.fromA;
      if (visit(ordered ? p.index : q.index, ordered ? q.index : p.index)) return true;
    }
  return false;
}

Placement place(const Ring& ring, Point p, double tolerance) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Point a = ring[j], b = ring[i];
    if (onSegment(a, b, p, tolerance)) return Placement::onBoundary;
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside ? Placement::inside : Placement::outside;
}

/// Points just inside the ring: each edge's middle moved a little towards
/// the ring's inside. Two regions overlap when such a point of one lies in
/// the other; the vertices and the crossings of edges find the rest.
std::vector<Point> insidePoints(const Ring& ring, double size) {
  std::vector<Point> points;
  const double sign = twiceSignedArea(ring) > 0 ? 1 : -1;
  const double nudge = 1e-6 * size;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const Point a = ring[j], b = ring[i];
    const double length = portableHypot(b.x - a.x, b.y - a.y);
    if (!(length > 0)) continue;
    // The left of a counterclockwise edge is inside.
    points.push_back({(a.x + b.x) / 2 - sign * nudge * (b.y - a.y) / length, (a.y + b.y) / 2 + sign * nudge * (b.x - a.x) / length});
  }
  return points;
}

Point previous(const Ring& ring, size_t i) { return ring[(i + ring.size() - 1) % ring.size()]; }

/// Whether an edge of a crosses an edge of b at a point inside both.
bool edgesCross(const Ring& a, const Ring& b, double tolerance) {
  return anyEdgePair(a, b, tolerance, [&](size_t i, size_t k) {
    return crossProperly(previous(a, i), a[i], previous(b, k), b[k], tolerance);
  });
}

/// Whether two regions bounded by rings share any area.
bool overlap(const Ring& a, const Ring& b, double size, double tolerance) {
  if (edgesCross(a, b, tolerance)) return true;
  for (Point p : a)
    if (place(b, p, tolerance) == Placement::inside) return true;
  for (Point p : b)
    if (place(a, p, tolerance) == Placement::inside) return true;
  for (Point p : insidePoints(a, size))
    if (place(b, p, tolerance) == Placement::inside) return true;
  for (Point p : insidePoints(b, size))
    if (place(a, p, tolerance) == Placement::inside) return true;
  return false;
}

/// Whether ring `inner` lies within ring `outer` (its boundary may touch).
bool liesWithin(const Ring& inner, const Ring& outer, double size, double tolerance) {
  if (edgesCross(inner, outer, tolerance)) return false;
  for (Point p : inner)
    if (place(outer, p, tolerance) == Placement::outside) return false;
  for (Point p : insidePoints(inner, size))
    if (place(outer, p, tolerance) == Placement::outside) return false;
  return true;
}

std::string shown(double v) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

/// A point as the file gave it: `origin` is where the checks moved the section from.
std::string pointText(Point p, Point origin) {
  return "(" + shown(p.x + origin.x) + ", " + shown(p.y + origin.y) + ")";
}

/// Why a ring cannot bound concrete: too few vertices, no area, or edges that
/// meet other than neighbours at their common vertex.
std::string ringProblem(const Ring& ring, double tolerance, Point origin) {
  if (ring.size() < 3) return "servono almeno 3 vertici";
  for (Point p : ring)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "vertice non finito";
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const Point a = previous(ring, i), b = ring[i], c = ring[(i + 1) % n];
    if (a.x == b.x && a.y == b.y) return "due vertici consecutivi coincidono in " + pointText(a, origin);
    // Neighbours share a vertex: they must not fold back along each other.
    if (side(a, b, c, tolerance) == 0 && (c.x - b.x) * (a.x - b.x) + (c.y - b.y) * (a.y - b.y) > 0)
      return "il contorno torna su se stesso in " + pointText(b, origin);
  }
  // Any other two edges must not meet at all.
  std::string problem;
  anyEdgePair(ring, ring, tolerance, [&](size_t i, size_t k) {
    const size_t lo = std::min(i, k), hi = std::max(i, k);
    if (hi == lo + 1 || (lo == 0 && hi == n - 1)) return false;  // neighbours
    if (!meet(previous(ring, i), ring[i], previous(ring, k), ring[k], tolerance)) return false;
    problem = "il contorno interseca se stesso vicino a " + pointText(ring[i], origin);
    return true;
  });
  if (!problem.empty()) return problem;
  if (!(std::fabs(twiceSignedArea(ring)) > tolerance * tolerance)) return "area nulla";
  return {};
}

}  // namespace

double twiceSignedArea(const Ring& ring) {
  if (ring.empty()) return 0;
  // About the first vertex, as the centroid: products of site coordinates would swamp the area.
  const Point o = ring.front();
  double sum = 0;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    sum += (ring[j].x - o.x) * (ring[i].y - o.y) - (ring[i].x - o.x) * (ring[j].y - o.y);
  return sum;
}

namespace {

/// The first vertex of the section's first outline (the origin where none):
/// sums and tolerances are taken about it, never about the file's origin.
Point firstVertexOf(const SectionGeometry& g) {
  for (const ConcreteShape& s : g.shapes)
    if (!s.outline.empty()) return s.outline.front();
  return {};
}

}  // namespace

AreaAndCentroid concreteAreaAndCentroid(const SectionGeometry& g) {
  double area = 0, sx = 0, sy = 0;
  // A section drawn at site coordinates would lose its centroid to the products of large coordinates.
  const Point origin = firstVertexOf(g);
  // Each ring's area and first moments, its sign set by what it is: an outline adds, a hole takes away.
  auto add = [&](const Ring& ring, double sign) {
    double a = 0, mx = 0, my = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const Point p{ring[j].x - origin.x, ring[j].y - origin.y}, q{ring[i].x - origin.x, ring[i].y - origin.y};
      const double c = p.x * q.y - q.x * p.y;
      a += c;
      mx += (p.x + q.x) * c;
      my += (p.y + q.y) * c;
    }
    const double orientation = a < 0 ? -1 : 1;
    area += sign * orientation * a / 2;
    sx += sign * orientation * mx / 6;
    sy += sign * orientation * my / 6;
  };
  for (const ConcreteShape& s : g.shapes) {
    if (s.outline.empty()) continue;
    add(s.outline, 1);
    for (const Ring& hole : s.holes)
      if (!hole.empty()) add(hole, -1);
  }
  AreaAndCentroid result;
  result.area = area;
  if (area > 0) result.centroid = {origin.x + sx / area, origin.y + sy / area};
  return result;
}

Placement placeInRing(const Ring& ring, Point p) {
  if (ring.empty()) return Placement::outside;
  double size = 1;
  for (Point q : ring) size = std::max({size, std::fabs(q.x), std::fabs(q.y)});
  return place(ring, p, flatness(size));
}

namespace {

/// The geometry moved so that its first vertex is the origin, and the
/// largest coordinate as given: its tolerances are the section's own size's,
/// not its distance from the file's origin.
SectionGeometry aboutFirstVertex(const SectionGeometry& given, Point& origin, double& largestCoordinate) {
  SectionGeometry g = given;
  origin = firstVertexOf(g);
  largestCoordinate = 0;
  auto move = [&](Point& p) {
    largestCoordinate = std::max({largestCoordinate, std::fabs(p.x), std::fabs(p.y)});
    p = {p.x - origin.x, p.y - origin.y};
  };
  for (ConcreteShape& s : g.shapes) {
    for (Point& p : s.outline) move(p);
    for (Ring& hole : s.holes)
      for (Point& p : hole) move(p);
  }
  for (Bar& b : g.bars) move(b.at);
  return g;
}

/// How far from a line a point may lie and still be on it: far below what
/// anyone types, and above the rounding of coordinates as stored far from the origin.
double toleranceOf(double size, double largestCoordinate) {
  return std::max(flatness(size), 16 * std::numeric_limits<double>::epsilon() * largestCoordinate);
}

bool isOutOfRange(Point p) { return !(std::fabs(p.x) <= largestSectionCoordinate && std::fabs(p.y) <= largestSectionCoordinate); }

}  // namespace

GeometryProblem geometryProblem(const SectionGeometry& given) {
  if (given.shapes.empty()) return {"la sezione non ha calcestruzzo"};
  // Coordinates beyond the range first: the tolerances below assume them within it.
  const std::string beyond = "coordinata oltre \xc2\xb1" "1e10 mm";
  for (size_t s = 0; s < given.shapes.size(); ++s) {
    const int si = static_cast<int>(s);
    for (Point p : given.shapes[s].outline)
      if (std::isfinite(p.x) && std::isfinite(p.y) && isOutOfRange(p)) return {beyond, si};
    for (size_t h = 0; h < given.shapes[s].holes.size(); ++h)
      for (Point p : given.shapes[s].holes[h])
        if (std::isfinite(p.x) && std::isfinite(p.y) && isOutOfRange(p)) return {beyond, si, static_cast<int>(h)};
  }
  for (size_t b = 0; b < given.bars.size(); ++b)
    if (std::isfinite(given.bars[b].at.x) && std::isfinite(given.bars[b].at.y) && isOutOfRange(given.bars[b].at))
      return {beyond, -1, -1, static_cast<int>(b)};
  double largestCoordinate = 0;
  Point origin;
  const SectionGeometry g = aboutFirstVertex(given, origin, largestCoordinate);
  const double size = sizeOf(g);
  const double tolerance = toleranceOf(size, largestCoordinate);
  // The section's extent, shape by shape: the first that takes it beyond the limit is named.
  double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
  for (size_t s = 0; s < g.shapes.size(); ++s) {
    for (Point p : g.shapes[s].outline) {
      left = std::min(left, p.x), right = std::max(right, p.x), bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    }
    if (right - left > largestSectionSize || top - bottom > largestSectionSize)
      return {"la sezione supera 1e7 mm (10 km) di lato", static_cast<int>(s)};
  }
  for (size_t s = 0; s < g.shapes.size(); ++s) {
    const ConcreteShape& shape = g.shapes[s];
    const int si = static_cast<int>(s);
    if (std::string problem = ringProblem(shape.outline, tolerance, origin); !problem.empty()) return {problem, si};
    for (size_t h = 0; h < shape.holes.size(); ++h) {
      const int hi = static_cast<int>(h);
      if (std::string problem = ringProblem(shape.holes[h], tolerance, origin); !problem.empty()) return {problem, si, hi};
      if (!liesWithin(shape.holes[h], shape.outline, size, tolerance)) return {"il foro esce dalla sua forma", si, hi};
      for (size_t k = 0; k < h; ++k)
        if (overlap(shape.holes[h], shape.holes[k], size, tolerance)) return {"il foro si sovrappone a un altro foro", si, hi};
    }
    // A shape may stand in another's hole (a core in a hollow pile): the concrete of the two does not meet.
    auto inAHoleOf = [&](const ConcreteShape& inner, const ConcreteShape& outer) {
      return std::any_of(outer.holes.begin(), outer.holes.end(),
                         [&](const Ring& hole) { return liesWithin(inner.outline, hole, size, tolerance); });
    };
    for (size_t t = 0; t < s; ++t)
      if (overlap(shape.outline, g.shapes[t].outline, size, tolerance) && !inAHoleOf(shape, g.shapes[t]) &&
          !inAHoleOf(g.shapes[t], shape))
        return {"la forma si sovrappone a un'altra", si};
    // Holes that take the whole shape leave no concrete: no resistance to speak of.
    double net = std::fabs(twiceSignedArea(shape.outline));
    const double gross = net;
    for (const Ring& hole : shape.holes) net -= std::fabs(twiceSignedArea(hole));
    if (!(net > 1e-9 * gross)) return {"i fori tolgono tutto il calcestruzzo della forma", si};
  }
  for (size_t b = 0; b < g.bars.size(); ++b) {
    const Bar& bar = g.bars[b];
    const int bi = static_cast<int>(b);
    const std::string which = "barra in " + pointText(bar.at, origin);
    if (!std::isfinite(bar.at.x) || !std::isfinite(bar.at.y)) return {"posizione della barra non finita", -1, -1, bi};
    if (!(bar.area > 0) || !std::isfinite(bar.area)) return {which + ": area non positiva", -1, -1, bi};
    // In the concrete: within a shape and in none of its holes (another shape may stand in one).
    bool withinAnOutline = false, inConcrete = false;
    for (const ConcreteShape& shape : g.shapes) {
      if (place(shape.outline, bar.at, tolerance) == Placement::outside) continue;
      withinAnOutline = true;
      inConcrete = inConcrete || std::none_of(shape.holes.begin(), shape.holes.end(), [&](const Ring& hole) {
                     return place(hole, bar.at, tolerance) == Placement::inside;
                   });
    }
    if (!withinAnOutline) return {which + " fuori dal calcestruzzo", -1, -1, bi};
    if (!inConcrete) return {which + " dentro un foro", -1, -1, bi};
  }
  // More steel than concrete is a slip (a diameter typed for an area, or
  // mm for cm), never a section: the bar that takes it beyond is named.
  const double concrete = concreteAreaAndCentroid(g).area;
  double steel = 0;
  for (size_t b = 0; b < g.bars.size(); ++b) {
    steel += g.bars[b].area;
    if (steel > concrete)
      return {"l'area delle barre supera quella del calcestruzzo (" + shown(steel) + " > " + shown(concrete) + " mm\xc2\xb2)",
              -1, -1, static_cast<int>(b)};
  }
  // Two bars at one point: sorted, neighbours compared.
  std::vector<size_t> order(g.bars.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return g.bars[a].at.x < g.bars[b].at.x || (g.bars[a].at.x == g.bars[b].at.x && g.bars[a].at.y < g.bars[b].at.y);
  });
  const double apart = tolerance;
  for (size_t k = 0; k < order.size(); ++k)
    for (size_t m = k + 1; m < order.size() && g.bars[order[m]].at.x - g.bars[order[k]].at.x <= apart; ++m)
      if (std::fabs(g.bars[order[m]].at.y - g.bars[order[k]].at.y) <= apart)
        return {"due barre nello stesso punto " + pointText(g.bars[order[k]].at, origin), -1, -1,
                static_cast<int>(std::max(order[k], order[m]))};
  return {};
}

namespace {

/// The ring less every vertex that lies on the straight line between its
/// neighbours, within `tolerance` (not a fold back: that one stays for the
/// check to name); `moved` the same ring about the section's first vertex,
/// where the tolerance is measured.
Ring withoutStraightVertices(const Ring& ring, const Ring& moved, double tolerance) {
  auto straight = [&](size_t a, size_t b, size_t c) {
    const Point pa = moved[a], pb = moved[b], pc = moved[c];
    return side(pa, pc, pb, tolerance) == 0 && (pa.x - pb.x) * (pc.x - pb.x) + (pa.y - pb.y) * (pc.y - pb.y) < 0;
  };
  std::vector<size_t> kept;
  for (size_t k = 0; k < ring.size(); ++k) {
    while (kept.size() >= 2 && straight(kept[kept.size() - 2], kept.back(), k)) kept.pop_back();
    kept.push_back(k);
  }
  // Round the join of the last vertex and the first.
  for (bool changed = true; changed && kept.size() > 3;) {
    changed = false;
    if (straight(kept[kept.size() - 2], kept.back(), kept.front())) {
      kept.pop_back();
      changed = true;
    } else if (straight(kept.back(), kept[0], kept[1])) {
      kept.erase(kept.begin());
      changed = true;
    }
  }
  // A ring that would lose its area is left whole: its check says what is wrong with it.
  if (kept.size() < 3) return ring;
  Ring out;
  for (size_t k : kept) out.push_back(ring[k]);
  return out;
}

}  // namespace

SectionGeometry withoutStraightVertices(const SectionGeometry& given) {
  double largestCoordinate = 0;
  Point origin;
  const SectionGeometry moved = aboutFirstVertex(given, origin, largestCoordinate);
  const double tolerance = toleranceOf(sizeOf(moved), largestCoordinate);
  SectionGeometry g = given;
  for (size_t s = 0; s < g.shapes.size(); ++s) {
    g.shapes[s].outline = withoutStraightVertices(given.shapes[s].outline, moved.shapes[s].outline, tolerance);
    for (size_t h = 0; h < g.shapes[s].holes.size(); ++h)
      g.shapes[s].holes[h] = withoutStraightVertices(given.shapes[s].holes[h], moved.shapes[s].holes[h], tolerance);
  }
  return g;
}
