#pragma once
// The check of the design point against the domain's extreme values.

#include "domain/domain_nodes.h"

struct SectionData;

/// True when N7 <= Nsd <= N1 and M10 <= Msd <= M4, bounds included; a NaN
/// anywhere puts the point outside. A rectangle test, not the polygon.
bool isDesignPointInside(const SectionData& section, const DomainNodes& nodes);

/// The same test for the point (n [kN], m [kN*m]).
bool isWithinNodeBounds(const DomainNodes& nodes, double n, double m);

/// True when (n, m) lies inside or on the closed line through nodes 1 to 12
/// in order (even-odd rule where the line crosses itself). False with a NaN.
bool isInsideNodePolygon(const DomainNodes& nodes, double n, double m);

/// The interactive program's words on the bounds check, ISO 8859-1 with its
/// leading blank: whether the design point lies within the extreme values.
const char* boundsMessage(bool inside);
