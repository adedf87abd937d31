/*
 * Turns a section into a reusable resistance, then judges design points against it.
 * assessResistance checks the section's numbers, prepares its exact domain and, on request,
 * measures the twelve nodes against that domain. checkActions takes that result for each N and M
 * and does not test `sound` itself, so the caller must. checkDrawnActions does the same job for a
 * biaxial domain, reduced to one moment along its own direction.
 */
#include "domain/section_assessment.h"

#include "base/portable_math.h"

#include "domain/bounds_check.h"

#include <cmath>
#include <numbers>
#include "domain/materials.h"
#include "domain/section_data.h"

bool haveSameResistance(const SectionData& a, const SectionData& b) {
  // Compared bit for value with no tolerance; a NaN in a resistance field makes even a section
  // differ from itself.
  for (const SectionField& field : sectionFields)
    if (field.resistance && !(a.*field.member == b.*field.member)) return false;
  return true;
}

namespace {
constexpr double roughPrecision = 1e-5;
}

SectionResistance assessResistance(const SectionData& s) { return assessResistance(s, fileMaterial(s)); }

SectionResistance assessResistance(const SectionData& s, const MaterialModel& material, bool withNodes) {
  SectionResistance r;
  // The nodes use the file's own parameters, so with them every number is checked, otherwise only
  // those needed under any choice.
  SectionCheck check = checkSectionSoundness(s, withNodes ? ~0u : alwaysNeededSectionNumbers());
  if (check.soundness == SectionSoundness::unsound) {
    r.problem = check.problem;
    return r;
  }
  r.sound = true;
  r.hasNodes = withNodes;
  r.domain = prepareExactDomain(s, material);
  if (!withNodes) return r;
  r.nodes = computeDomainNodes(s);
  for (size_t k = 0; k < r.nodes.size(); ++k) {
    // A rough η first: a node well within the threshold needs no more; one
    // that is warned about gets η as precise as a design point's.
    const double n = r.nodes[k].axialForce, m = r.nodes[k].moment;
    double eta = radialUtilisation(r.domain, n, m, roughPrecision);
    // Recomputed above 1.005 − 100·1e-5 = 1.004; the negated test sends a NaN here too.
    if (!(eta <= unsafeNodeUtilisation - 100 * roughPrecision)) eta = radialUtilisation(r.domain, n, m);
    if (eta > unsafeNodeUtilisation) r.unsafeNodes.push_back({static_cast<int>(k + 1), eta});
  }
  return r;
}

double momentDirection(double mxEd, double myEd) {
  const double direction = portableHypot(mxEd, myEd) > 0 ? portableAtan2(myEd, mxEd) : 0;
  // atan2 gives −π to π: Mx = 0, My = −5 yields −π/2, returned as 3π/2.
  return direction < 0 ? direction + 2 * std::numbers::pi : direction;
}

DrawnCheck checkDrawnActions(const BiaxialDomain& d, double nEd, double mxEd, double myEd) {
  DrawnCheck c;
  const double moment = portableHypot(mxEd, myEd);
  const double direction = moment > 0 ? portableAtan2(myEd, mxEd) : 0;
  c.alpha = momentDirection(mxEd, myEd);
  c.exact.axialMin = d.axialMin;
  c.exact.axialMax = d.axialMax;
  // Non-finite actions skip the search along the direction and keep the default moments.
  const DirectionalMoments m = std::isfinite(nEd) && std::isfinite(moment) ? momentsAlong(d, nEd, direction)
                                                                            : DirectionalMoments{};
  c.exact.moments = {m.exists, m.lowest, m.highest};
  c.exact.utilisation = biaxialUtilisation(d, nEd, mxEd, myEd);
  c.exact.axialTie = boundaryTie * std::max(std::fabs(d.axialMin), std::fabs(d.axialMax));
  c.exact.momentTie = boundaryTie * d.size;
  // The moment along its own direction is |M|: the same three conditions as a rectangle's.
  c.verified = isVerified(c.exact, nEd, moment);
  return c;
}

ActionCheck checkActions(const SectionResistance& r, double nEd, double mEd) {
  ActionCheck a;
  // Without nodes the array holds only its initial values, so `hasNodes` is tested first.
  a.boxCheck = r.hasNodes && isWithinNodeBounds(r.nodes, nEd, mEd);
  a.nodesCheck = r.hasNodes && isInsideNodePolygon(r.nodes, nEd, mEd);
  a.exact = checkExactly(r.domain, nEd, mEd);
  a.verified = isVerified(a.exact, nEd, mEd);
  return a;
}
