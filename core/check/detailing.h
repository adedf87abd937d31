#pragma once
// The code's rules beside an ultimate verdict, for a row that names its
// element: a column's minimum eccentricity, reinforcement limits and bar
// size, the seismic axial-load ratio; a beam's reinforcement limits.
// Rectangles and sections as drawn alike: a rectangle is its four vertices
// and two lumped layers (whose bars' diameters are not known).

#include "domain/element_kind.h"
#include "domain/exact_domain.h"
#include "domain/materials.h"
#include "domain/section_geometry.h"

#include <limits>
#include <string>

/// A rule's outcome: one that does not apply to the row is neither.
enum class RuleCheck { notApplicable, holds, fails };

struct DetailingInput {
  ElementKind element = ElementKind::none;
  DuctilityClass ductility = DuctilityClass::none;
  DesignCode code = DesignCode::file;  ///< e0's formula: EC2's, else NTC 2018's
  const SectionGeometry* geometry = nullptr;
  Point centroid;          ///< the gross concrete's
  double area = 0;         ///< Ac, the gross concrete's [mm²]
  bool diametersKnown = false;  ///< the bars' Ø are drawn (a rectangle's layers have none)
  double fck = 0, fyk = 0, fyd = 0, fcd = 0;  ///< [MPa]
  double nEd = 0;          ///< [kN], tension positive
  double alpha = 0;        ///< the moment vector's direction [rad]; 0 at zero moment
  bool zeroMoment = false;
  MomentRange along;       ///< MRd± at NEd along α
  MomentRange across;      ///< at zero moment on a section as drawn: MRd± at NEd along α + 90°
  bool bothAxes = false;   ///< `across` is given
};

struct DetailingResult {
  ElementKind element = ElementKind::none;
  DuctilityClass ductility = DuctilityClass::none;
  static constexpr double none = std::numeric_limits<double>::quiet_NaN();
  double asProvided = none;    ///< a beam's stretched side, a column's total [mm²]
  double asCompressed = none;  ///< a beam's other side [mm²]
  double asMin = none, asMax = none;
  RuleCheck asCheck = RuleCheck::notApplicable;
  double phiMin = none;  ///< a column's least bar Ø [mm] (a bar given by its area: its equivalent Ø)
  RuleCheck phiCheck = RuleCheck::notApplicable;
  double e0 = none, mE0 = none;  ///< [mm], |NEd|·e0 [kN·m]
  double e0Resistance = none;    ///< the MRd that |NEd|·e0 was held against [kN·m]
  RuleCheck e0Check = RuleCheck::notApplicable;
  double nuD = none;
  RuleCheck nuDCheck = RuleCheck::notApplicable;
  double rhoL = none;  ///< As,tot / Ac
  RuleCheck rhoCheck = RuleCheck::notApplicable;
  /// What failed, and by how much (Italian, decimal commas): "e0 30 mm: M 171,0 > MRd 29,3"; empty when all hold.
  std::string failure;
};

/// fctm [MPa] from fck (EC2 Table 3.1): 0.30·fck^(2/3) up to C50/60, 2.12·ln(1 + fcm/10) above.
double meanTensileStrength(double fck);

/// The rules for the row's element; none for ElementKind::none.
DetailingResult checkDetailing(const DetailingInput& input);

/// Whether every rule that applies holds.
bool detailingHolds(const DetailingResult& result);
