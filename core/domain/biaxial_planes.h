#pragma once
// The admissible planes of a section as drawn, for each direction of its
// neutral axis: the section's extent across the direction, then the three
// pivots' planes along a parameter from 0 to 3, as for the rectangle.

#include "domain/biaxial_domain.h"

#include <numbers>

/// The section's extent across a direction: its most compressed concrete
/// fibre, its least, and the bar farthest on the tension side.
struct Extent {
  double top = 0, bottom = 0, bar = 0;
};

/// One direction's meridian: its direction and the section's extent across it, worked out once.
struct Meridian {
  double ux, uy;
  Extent extent;
};

Meridian meridianAt(const BiaxialDomain& d, double theta);

/// The meridian's plane at parameter `along`: pivot A from uniform tension
/// (0 to 1), B (1 to 2), then C to uniform εc2 (2 to 3).
PlaneStrain planeOn(const BiaxialDomain& d, const Meridian& meridian, double along);

/// The forces of a plane over the section (about its reference point).
SectionForces forcesOf(const BiaxialDomain& d, const PlaneStrain& plane);

/// The step between the grid's evenly spread meridians.
constexpr double gridStep = 2 * std::numbers::pi / gridMeridians;
