/*
 * Checks whether a design point, an axial force paired with a moment, counts as inside the limits
 * set by the worked example's nodes. One test covers the bounding rectangle, the other the tighter
 * polygon through the twelve nodes. In both, a point on the limit is inside and a NaN coordinate
 * is outside.
 */
#include "domain/bounds_check.h"
#include "input/section_reader.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(BoundsCheck, WorkedExampleCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SectionData s = workedExample();
  const DomainNodes nodes = computeDomainNodes(s);
  // nodes[0] and nodes[6] bound the axial force, nodes[3] and nodes[9] the moment. The nextafter
  // case lies one double past the upper limit, so a tolerance would fail it.
  struct Case {
    double nsd, msd;
    bool inside;
  } cases[] = {
      {-1000, 200, true},
      {-1000, 300, false},
      {900, 0, false},
      {800, 290, true},  // far outside the polygon, inside the rectangle
      {nodes[0].axialForce, 0, true},
      {nodes[6].axialForce, nodes[3].moment, true},
      {0, nodes[9].moment, true},
      {std::nextafter(nodes[0].axialForce, 1e9), 0, false},
      {nan, 0, false},
      {0, nan, false},
  };
  for (const Case& c : cases) {
    s.designAxialForce = c.nsd;
    s.designMoment = c.msd;
    EXPECT_EQ(isDesignPointInside(s, nodes), c.inside) << c.nsd << ", " << c.msd;
  }
  // NaN in a limit, not just in the point, must also reject, even at the origin.
  DomainNodes withNan = nodes;
  withNan[3].moment = nan;
  s.designAxialForce = 0;
  s.designMoment = 0;
  EXPECT_FALSE(isDesignPointInside(s, withNan));
}

TEST(NodePolygon, InsideOnOrOutsideTheTwelveNodeLine) {
  const DomainNodes nodes = computeDomainNodes(workedExample());
  const DomainNode &n4 = nodes[3], &n5 = nodes[4];
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double n, m;
    bool inside;
  } cases[] = {
      {-1000, 200, true},
      {-1000, 290, false},  // inside the box, above the segment from node 4 to node 5 (272.5 there)
      {-1000, 272, true},
      {n4.axialForce, n4.moment, true},  // on a node
      {(n4.axialForce + n5.axialForce) / 2, (n4.moment + n5.moment) / 2, true},  // on an edge
      {900, 0, false},
      {0, nan, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isInsideNodePolygon(nodes, c.n, c.m), c.inside) << c.n << ", " << c.m;
}

}  // namespace
