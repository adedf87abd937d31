#pragma once
// The exact N-Mx-My resistance of a section as drawn: for each direction of
// the neutral axis, the admissible planes of the three pivots (as for the
// rectangle, the depth measured across the axis), and the searches on them.

#include "domain/plane_integration.h"

#include <vector>

/// The most samples a meridian gets, and how many evenly spread meridians the prepared grid has.
constexpr int maxSliceSamples = 24;
constexpr int gridMeridians = 16;

/// A section ready for its searches: the geometry about its reference
/// point, the materials, its N limits, and the surface of its ultimate
/// planes on a grid of meridians and samples.
struct BiaxialDomain {
  SectionGeometry geometry;  ///< about the reference point
  Point reference;           ///< where it lies in the section file's coordinates
  MaterialModel material;
  bool anySteel = false;
  int symmetryOrder = 1;  ///< the section turned by this part of a turn (of 16, 8, 4, 2) about the reference point is itself
  double axialMax = 0, axialMin = 0;  ///< NRd,max and NRd,min [kN]
  double uniformAxial = 0;  ///< N of the uniform plane at εc2 [kN], every meridian's last
  /// The domain's two tips, where the cut at N shrinks to one point: NRd,max
  /// (meridian 0, parameter 0) and NRd,min (uniform εc2, or pivot C's least
  /// plane), each as its meridian's direction and parameter and its forces.
  struct Tip {
    double theta = 0, along = 0;
    SectionForces forces;
  };
  Tip tipMax, tipMin;
  double size = 0;  ///< the N range or a bound on |M|, the larger: the scale of the tolerances
  double momentBound = 0;  ///< every part at its largest stress, at its distance from the reference point [kN·m]
  double samples[maxSliceSamples] = {};  ///< where each meridian is sampled, from 0 to 3
  int sampleCount = 0;
  std::vector<double> meridians;  ///< the grid's, from 0 to 2π: evenly spread (`gridMeridians`) and at the creases
  std::vector<SectionForces> grid;  ///< the forces at meridian k and sample j: [k·sampleCount + j]
};

BiaxialDomain prepareBiaxialDomain(const SectionGeometry& geometry, Point reference, const MaterialModel& material);

/// The plane of the meridian at `theta` (the direction, from +x, in which the
/// compressed side lies) at parameter `along` from 0 to 3: pivot A from
/// uniform tension, B, then C to uniform εc2.
PlaneStrain meridianPlane(const BiaxialDomain& domain, double theta, double along);

/// The resisting moments at axial force n [kN] along the direction alpha of
/// the moment vector ((Mx, My) = |M|·(cos α, sin α)): the largest signed
/// moment (`highest`) and the least, where the line through (n, 0, 0) along
/// that direction leaves the domain (from the cut at n where the search on
/// the surface cannot settle a crossing). `exists` is false outside
/// [NRd,min, NRd,max] and where the line misses the domain.
struct DirectionalMoments {
  bool exists = false;
  double lowest = 0, highest = 0;
};
DirectionalMoments momentsAlong(const BiaxialDomain& domain, double n, double alpha);

/// The plane of strain at failure where MRd along α is reached at axial
/// force n (`highest`: MRd+, else MRd−), compression positive: its pivot,
/// the neutral axis's direction (the compressed side to its left, from +x,
/// 0 to 2π), the depth from the most compressed fibre to the axis across it
/// (NaN for a uniform plane or one that compresses no fibre), the most
/// compressed fibre's strain, and the most stretched bar's strain and
/// stress [MPa] (NaN without bars).
struct DrawnFailureState {
  bool exists = false;  ///< false where MRd along α does not exist
  double moment = 0;    ///< MRd there, the signed moment along α [kN·m]
  char pivot = 0;       ///< 'A', 'B' or 'C'
  double axisDirection = 0;  ///< [rad]
  double depth = 0;          ///< [mm]
  double compressedStrain = 0, stretchedBarStrain = 0, stretchedBarStress = 0;
  PlaneStrain plane;
};
DrawnFailureState failureStateAlong(const BiaxialDomain& domain, double n, double alpha, bool highest);

/// |S| / |R|, R where the ray from the origin through S = (n, mx, my) first
/// leaves the domain: in a plane through the ray, tilted off every plane of
/// symmetry, the crossings of the ray with the plane's outline are counted
/// with their sense, and R is the first beyond which the outline no longer
/// winds around the ray's points (a fold of the outline that the ray enters
/// and leaves again is not an exit). Where a crossing cannot be settled
/// there, the ray's points are tested against the cuts at their own N
/// instead (slower, one root at a time). NaN for a non-finite S, and where
/// neither settles; +Inf when the ray leaves at once.
double biaxialUtilisation(const BiaxialDomain& domain, double n, double mx, double my);
