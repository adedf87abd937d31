#pragma once
// A section as engineers draw it: concrete as polygons with holes, bars
// anywhere. Lengths in mm, x to the right, y up.

#include <string>
#include <vector>

struct Point {
  double x = 0, y = 0;
};

/// A closed polygon, its vertices in order (the last joins the first).
using Ring = std::vector<Point>;

/// One piece of concrete: its outline and the holes inside it.
struct ConcreteShape {
  Ring outline;
  std::vector<Ring> holes;
};

struct Bar {
  Point at;
  double area = 0;  ///< [mm²]
  double diameter = 0;  ///< [mm]; 0 when the bar was given by its area
};

/// The concrete (gross: bars not deducted) and the bars of one section.
struct SectionGeometry {
  std::vector<ConcreteShape> shapes;
  std::vector<Bar> bars;
};

/// Twice the signed area of a ring: positive when counterclockwise.
double twiceSignedArea(const Ring& ring);

/// The gross concrete's area [mm²] and centroid: the shapes less their holes.
struct AreaAndCentroid {
  double area = 0;
  Point centroid;
};
AreaAndCentroid concreteAreaAndCentroid(const SectionGeometry& geometry);

/// Where a point lies against a ring.
enum class Placement { inside, onBoundary, outside };
Placement placeInRing(const Ring& ring, Point p);

/// The range of a section's coordinates [mm]: a drawing at site coordinates
/// fits, and the rounding of a coordinate stays far below a millimetre.
constexpr double largestSectionCoordinate = 1e10;
/// The largest side of a section's extent [mm]: 10 km, beyond any structure.
constexpr double largestSectionSize = 1e7;

/// Why a geometry cannot be a section: what (Italian) and where (indices
/// into the geometry, −1 where they do not apply); `what` empty when it can
/// be one. A ring must have three vertices at least, an area, and no edge
/// that crosses or touches another but its neighbours at their common
/// vertex; shapes may touch along edges but not overlap; a hole lies inside
/// its shape and apart from the other holes; every bar lies in the concrete
/// (not in a hole, not outside), and no two bars at one point. Every
/// coordinate within ±`largestSectionCoordinate`, the extent within
/// `largestSectionSize`, some concrete left in each shape by its holes, and
/// no more steel than concrete. Sums and tolerances are taken about the
/// section's first vertex, so the same section anywhere in the range reads
/// alike.
struct GeometryProblem {
  std::string what;
  int shape = -1, hole = -1, bar = -1;
};
GeometryProblem geometryProblem(const SectionGeometry& geometry);

/// The geometry less the vertices that lie on a straight edge (within the
/// checks' tolerance): the same concrete, fewer edges to check and
/// integrate. A ring that would keep fewer than three vertices is kept whole.
SectionGeometry withoutStraightVertices(const SectionGeometry& geometry);
