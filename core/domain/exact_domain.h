#pragma once
// The exact N-M resistance domain of a rectangular section by strain
// compatibility: parabola-rectangle concrete integrated in closed form over
// the rectangle, each steel layer lumped at its cover, elastic-perfectly
// plastic; the admissible strain planes of the three pivots.

#include "domain/domain_nodes.h"
#include "domain/material_model.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct SectionData;

enum class SectionSoundness { sound, unsound };

struct SectionCheck {
  SectionSoundness soundness = SectionSoundness::sound;
  std::string problem;  ///< Italian, naming the value, when unsound
  std::vector<std::string> columns;  ///< the table's columns of the values it names
};

/// Whether the exact domain exists and means something for the section:
/// every value finite and within its range (`sectionFields`; outside it tiny
/// strengths underflow and huge sizes overflow), c_top + c_bot < h,
/// A_top + A_bot <= b·h.
/// No steel at all is sound. Only the numbers in `read` (a bit for each of
/// `sectionFields`) are checked: a table may leave out what its materials do
/// not use.
SectionCheck checkSectionSoundness(const SectionData& section, unsigned read = ~0u);

/// The section's material and geometry, with the loop of admissible planes
/// sampled once; built only for a sound section.
struct ExactDomain {
  double width = 0, height = 0;
  double topDepth = 0, bottomDepth = 0;  ///< depths of the two layers below the top edge [mm]
  double topArea = 0, bottomArea = 0;
  double fcd = 0, fyd = 0;
  double peakStrain = concretePeakStrain;  ///< εc2
  double exponent = 2;                     ///< n of the parabola
  double hardening = 0;                    ///< the steel's slope beyond yield [MPa]
  double ultimateStrain = 0;  ///< |εcu|, compression positive
  double steelLimit = 0;      ///< εsu
  double pivotDepth = 0;      ///< pivot C below the more compressed edge
  // Ratios the planes use again and again, worked out once.
  double inverseHeight = 0;
  double compressedTopBarRatio = 0;     ///< h over the bottom bar's depth
  double compressedBottomBarRatio = 0;  ///< h over the top bar's height above the bottom
  double pivotRatio = 0;                ///< pivot C's depth over the rest of h
  double inversePeakStrain = 0;         ///< 1/εc2, and 1/(n + 1), 1/(n + 2) for the power law's integrals
  double inverseExponentPlusOne = 0, inverseExponentPlusTwo = 0;
  /// The boundary loop in six branches: for the compressed zone at the top,
  /// pivot A, B, C; then at the bottom, C, B, A (each parameter runs 0..1).
  static constexpr int branchCount = 6;
  // Few samples suffice: the searches halve every arc that could reach the
  // line, so more samples buy speed only where arcs are long (measured: 4
  // against 8 agree to 1e-13 in MRd and 3e-11 in η over 47 000 points, at a
  // fifth less work).
  static constexpr int samplesPerBranch = 4;
  std::array<std::array<DomainNode, samplesPerBranch + 1>, branchCount> samples{};
  /// The samples the searches start from, branch after branch: the regular
  /// ones, and on a branch of pivot C the point of its least N as well, so
  /// that N is monotonic between two of them, and two next to uniform compression.
  static constexpr int maxSearchSamples = branchCount * (samplesPerBranch + 2) + 4;
  int searchCount = 0;
  std::array<int, branchCount + 1> branchFirst{};  ///< index of each branch's first search sample
  std::array<double, maxSearchSamples> searchParameter{}, searchAxial{}, searchMoment{};
  /// The point halfway (in the parameter) from search sample i to the next.
  std::array<double, maxSearchSamples> middleAxial{}, middleMoment{};
  std::array<double, maxSearchSamples> middleStray{};  ///< how far that point lies off the chord
  std::array<signed char, maxSearchSamples> searchBranch{};  ///< the branch of the interval from sample i
  uint64_t searchIntervals = 0;  ///< bit i: samples i and i + 1 bound an interval of one branch
  double size = 0;      ///< the larger of the N range and the largest |M| of the samples
  double largestMoment = 0;  ///< the largest |M| of the samples
  double axialMax = 0;  ///< NRd,max
  double axialMin = 0;  ///< NRd,min
  DomainNode atAxialMax, atAxialMin;
};

ExactDomain prepareExactDomain(const SectionData& section);

/// The same with the materials given: a code's model instead of the file's.
ExactDomain prepareExactDomain(const SectionData& section, const MaterialModel& material);

/// N [kN] and M [kN*m] of the plane with these edge strains (compression positive).
DomainNode evaluatePlane(const ExactDomain& domain, double topStrain, double bottomStrain);

/// The point of branch `branch` (0..5) at parameter t (0..1).
DomainNode pointOnBoundary(const ExactDomain& domain, int branch, double t);

struct MomentRange {
  bool exists = false;  ///< false outside [NRd,min, NRd,max]
  double lowest = 0;    ///< MRd−(N)
  double highest = 0;   ///< MRd+(N)
};

/// A strain plane at failure: its edge strains, tension positive as N is.
struct StrainPlane {
  bool exists = false;  ///< false outside [NRd,min, NRd,max]
  char pivot = 0;       ///< 'A' (steel at its limit), 'B' (concrete at εcu) or 'C' (the fibre at εc2)
  double topStrain = 0, bottomStrain = 0;
};

/// The plane of MRd+ (`highest`) or of MRd− at axial force n [kN]: the
/// strain state at failure on that side.
StrainPlane failurePlaneAt(const ExactDomain& domain, double n, bool highest);

/// A bar's stress at this strain [MPa], both tension positive.
double barStress(const ExactDomain& domain, double strain);

/// The lowest and highest M of the domain at axial force n [kN]; an n within
/// the tie tolerance (`boundaryTie` of the largest |N|) beyond NRd,min or
/// NRd,max counts as at that limit.
MomentRange momentRangeAt(const ExactDomain& domain, double n);

/// |S| / |R|, R where the ray from the origin through S first leaves the
/// domain: 0 at the origin, <= 1 exactly when S is inside. NaN for a
/// non-finite S; +Inf when the ray meets the domain nowhere but at the origin
/// (a section without steel under tension or pure bending). `precision`
/// bounds the distance of R from the boundary, relative to the domain's size:
/// the default takes η to a few units in its last place, so that it agrees
/// with MRd± at the boundary.
double radialUtilisation(const ExactDomain& domain, double n, double m, double precision = 1e-15);

/// The boundary as a closed polyline of `count` points or more (the first is
/// uniform tension; the loop is not repeated at the end).
std::vector<DomainNode> exactBoundary(const ExactDomain& domain, int count = 360);

/// How far past a resistance a design value may lie and still count as on
/// it, relative to the domain's size: the searches place MRd± and the ray's
/// exit to about 1e-15 of the largest |N| and |M| of the domain, not to a few
/// units in the last place of a value that is small against it.
constexpr double boundaryTie = 1e-12;

/// Everything the batch reports of one section's design point.
struct ExactCheck {
  double axialMin = 0, axialMax = 0;
  MomentRange moments;
  double utilisation = 0;
  /// The tie tolerances: `boundaryTie` of the largest |N| of the domain and
  /// of its largest |M|.
  double axialTie = 0, momentTie = 0;
};

ExactCheck checkExactly(const ExactDomain& domain, double nEd, double mEd);

/// Whether the design point is verified: η <= 1, NRd,min <= NEd <= NRd,max
/// and MRd− <= MEd <= MRd+, each within the tie tolerance (on η: the point
/// lies within it of the ray's exit). All three must hold: a verdict never
/// rests on one search alone.
bool isVerified(const ExactCheck& check, double nEd, double mEd);
