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
  DomainNodes withNan = nodes;
  withNan[3].moment = nan;
  s.designAxialForce = 0;
  s.designMoment = 0;
  EXPECT_FALSE(isDesignPointInside(s, withNan));
}

}  // namespace
