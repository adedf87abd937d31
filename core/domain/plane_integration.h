#pragma once
// The forces of a plane of strain over a section as drawn: the concrete's
// parabola-rectangle integrated in closed form over its polygons (Green's
// theorem, edge by edge), the bars as points.

#include "domain/exact_domain.h"
#include "domain/section_geometry.h"

/// A plane of strain, compression positive: ε(x, y) = at + slopeX·x + slopeY·y,
/// x and y from the reference point [mm].
struct PlaneStrain {
  double at = 0;
  double slopeX = 0, slopeY = 0;  ///< [1/mm]
};

/// N [kN], tension positive; Mx [kN·m], positive when it compresses the +y
/// fibres; My [kN·m], positive when it stretches the +x fibres; both about
/// the reference point.
struct SectionForces {
  double axialForce = 0, momentX = 0, momentY = 0;
};

/// The forces of the plane over the gross concrete and the bars.
SectionForces integratePlane(const SectionGeometry& geometry, Point reference, const MaterialModel& material,
                             const PlaneStrain& plane);
