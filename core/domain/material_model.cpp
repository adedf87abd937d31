#include "domain/material_model.h"

#include "base/portable_math.h"
#include "domain/domain_nodes.h"
#include "domain/section_data.h"

#include <algorithm>
#include <cmath>

MaterialModel fileMaterial(const SectionData& s) {
  const DesignStrengths strengths = designStrengths(s);
  MaterialModel m;
  m.fcd = strengths.concrete;
  m.ultimateStrain = -s.concreteUltimateStrain;
  m.fyd = strengths.steel;
  m.steelLimit = s.steelUltimateStrain;
  return m;
}

ConcreteLaw concreteLawOf(double fck) {
  if (fck <= 50) return {0.002, 0.0035, 2};
  const double ratio = (90 - fck) / 100, soft = ratio * ratio * (ratio * ratio);
  // Near 90 MPa the formula puts εc2 above εcu2 (they cross at 89.94): the
  // codes' table prints 2.6 and 2.6, and pivot C must not lie above the edge.
  const double ultimate = 0.0026 + 0.035 * soft;
  return {std::min(0.002 + 0.000085 * portablePow(fck - 50, 0.53), ultimate), ultimate, 1.4 + 23.4 * soft};
}

double concreteStress(const MaterialModel& m, double strain) {
  if (!(strain > 0)) return 0;
  if (strain >= m.peakStrain) return m.fcd;
  return m.fcd * (1 - portablePow(1 - strain / m.peakStrain, m.exponent));
}

double steelStressOf(const MaterialModel& m, double strain) { return bilinearSteelStress(m.fyd, m.hardening, strain); }
