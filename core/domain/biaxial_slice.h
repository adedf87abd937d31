#pragma once
// The domain of a section as drawn cut at one axial force: on each meridian
// θ the planes with that N (one, or two near uniform compression where N
// turns back), and where that cut meets a line of its own plane. A second
// road to the same crossings, one root at a time: where the search over the
// whole surface cannot settle a crossing, this one still can.

#include "domain/biaxial_domain.h"

#include <vector>

/// Where the cut at axial force `n` meets the line through (n, 0, 0) along
/// α: the signed moment along α there, with the meridian and the parameter
/// of its plane.
struct SliceCrossing {
  double moment = 0;  ///< [kN·m]
  double theta = 0, t = 0;
};

/// Every crossing of the cut at n with the line along α, in order along the
/// line. False where the cut could not be followed (N outside the domain's
/// range; two planes with that N merging between two meridians looked at).
bool crossingsOnSlice(const BiaxialDomain& d, double n, double alpha, std::vector<SliceCrossing>& crossings);

/// MRd± along α at n from the cut's crossings.
DirectionalMoments momentsOnSlice(const BiaxialDomain& d, double n, double alpha);

/// η of the action (n, mx, my) from cuts: the ray's points tested against
/// the cut at their own N, and its first exit bracketed then bisected to
/// rounding. NaN where a cut could not be followed.
double utilisationOnSlices(const BiaxialDomain& d, double n, double mx, double my);

/// The cut's outline at n: moment points (Mx, My) [kN·m] in order of the
/// meridian, a chord between two neighbours within `tolerance` [kN·m] (or
/// `relativeTolerance` of the largest |M| of the cut, the larger) of the cut
/// at the meridian between them. Lines, each closed when its last
/// point is its first: one for a cut with one plane on every meridian; more
/// near uniform compression, where N turns back (the two planes of a
/// meridian joined where they merge). None outside [NRd,min, NRd,max].
struct MomentPoint {
  double mx = 0, my = 0;
};
std::vector<std::vector<MomentPoint>> cutOutline(const BiaxialDomain& d, double n, double tolerance,
                                                 double relativeTolerance = 0);
