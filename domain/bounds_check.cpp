/*
 * Tests the design axial force and moment separately against limits read from four domain nodes,
 * so the accepted region is a rectangle, edges included, not the domain's curve.
 */
#include "domain/bounds_check.h"

#include "domain/section_data.h"

bool isDesignPointInside(const SectionData& section, const DomainNodes& nodes) {
  const double nsd = section.designAxialForce;
  const double msd = section.designMoment;
  // Tension is positive here, so node 1 gives the upper axial limit and node 7 the lower.
  const double uniformTension = nodes[nodeIndex(1)].axialForce;
  const double uniformCompression = nodes[nodeIndex(7)].axialForce;
  const double balancedTop = nodes[nodeIndex(4)].moment;
  const double balancedBottom = nodes[nodeIndex(10)].moment;
  // Each comparison is false with a NaN on either side.
  return uniformCompression <= nsd && nsd <= uniformTension && balancedBottom <= msd && msd <= balancedTop;
}
