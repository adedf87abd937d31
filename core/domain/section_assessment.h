#pragma once
// Everything the batch check finds out about one section and its design point.

#include "domain/biaxial_domain.h"
#include "domain/domain_nodes.h"
#include "domain/exact_domain.h"

#include <memory>

#include <string>
#include <vector>

struct SectionData;

/// Radial utilisation above which a node counts as outside the exact domain.
constexpr double unsafeNodeUtilisation = 1.005;

struct UnsafeNode {
  int node = 0;  ///< 1 to 12
  double utilisation = 0;
};

/// What depends on the section alone, worked out once for all its actions.
struct SectionResistance {
  bool sound = false;
  std::string problem;  ///< Italian, naming the value, when not sound
  /// The twelve nodes come from the data file's own formulas: beside a code's
  /// domain they mean nothing, and a code's section has none.
  bool hasNodes = true;
  DomainNodes nodes{};
  ExactDomain domain;
  std::vector<UnsafeNode> unsafeNodes;  ///< nodes of the twelve outside the exact domain
  /// A section from a section file: its N-Mx-My domain instead of the rectangle's (`domain` unused).
  std::shared_ptr<const BiaxialDomain> drawn;
  std::vector<std::string> drawnConcrete;  ///< its concrete's lines as the section file typed them
  bool drawnReferenceGiven = false;        ///< its file names the point moments are taken about
};

/// The design moment's direction α [rad] from +Mx, 0 to 2π: (Mx, My) =
/// |M|·(cos α, sin α); 0 at zero moment.
double momentDirection(double mxEd, double myEd);

/// One design point with moments about both axes against a drawn section's
/// domain: NRd limits, MRd± along the moment's direction α (+Mx at zero
/// moment), η, and the verdict (η <= 1, N within its limits, |M| within MRd±
/// along α, each within the tie tolerance).
struct DrawnCheck {
  ExactCheck exact;
  double alpha = 0;  ///< [rad], 0 to 2π
  bool verified = false;
};
DrawnCheck checkDrawnActions(const BiaxialDomain& domain, double nEd, double mxEd, double myEd);

/// The resistance of a section; an unsound one gets only its problem.
SectionResistance assessResistance(const SectionData& section);

/// The same with the materials given (a code's instead of the file's own):
/// the exact domain takes them; the twelve nodes, with the file's
/// parameters, only `withNodes`.
SectionResistance assessResistance(const SectionData& section, const MaterialModel& material, bool withNodes = true);

/// Whether two sections have the same geometry and materials (the actions,
/// scales, texts and export choice aside).
bool haveSameResistance(const SectionData& a, const SectionData& b);

/// One design point against a sound section's resistance.
struct ActionCheck {
  bool boxCheck = false;    ///< within the extreme values of the nodes (false without nodes)
  bool nodesCheck = false;  ///< inside or on the twelve-node polygon (false without nodes)
  ExactCheck exact;
  bool verified = false;    ///< inside the exact domain: η, the N limits and MRd± all agree
};

ActionCheck checkActions(const SectionResistance& resistance, double nEd, double mEd);
