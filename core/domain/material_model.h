#pragma once
// The materials of the exact checks as values: the parabola-rectangle
// concrete and the bilinear steel, their parameters and their stresses.

#include <algorithm>
#include <cmath>

struct SectionData;

/// The steel's modulus Es [MPa], in every model.
constexpr double steelModulus = 200000;

/// Peak strain of the parabola.
constexpr double concretePeakStrain = 0.002;

/// The materials of the exact check. Concrete, parabola-rectangle:
/// σ = fcd·[1 − (1 − ε/εc2)^n] up to εc2, fcd up to εcu, no tension. Steel,
/// bilinear: Es·ε up to fyd, then fyd + hardening·(ε − fyd/Es) up to εud.
struct MaterialModel {
  double fcd = 0;                           ///< [MPa]
  double peakStrain = concretePeakStrain;   ///< εc2
  double ultimateStrain = 0;                ///< εcu (compression positive)
  double exponent = 2;                      ///< n
  double fyd = 0;                           ///< [MPa]
  double hardening = 0;                     ///< slope beyond yield [MPa]; 0 for a horizontal branch
  double steelLimit = 0;                    ///< εud
};

/// The data file's own model: fcd = 0.83·Rck·kc/1.6, εc2 = 0.002, εcu = |eps_cu|,
/// n = 2; fyd = fyk/1.15, horizontal, εud = eps_su.
MaterialModel fileMaterial(const SectionData& section);

/// The strains and exponent of a concrete class by its fck [MPa] (EC2 Table
/// 3.1, NTC 2018 §4.1.2.1.2): up to 50 MPa εc2 0.2 %, εcu2 0.35 %, n 2; above,
/// εc2 = 0.2 % + 0.0085 %·(fck − 50)^0.53, εcu2 = 0.26 % + 3.5 %·((90 − fck)/100)^4,
/// n = 1.4 + 23.4·((90 − fck)/100)^4.
struct ConcreteLaw {
  double peakStrain = 0, ultimateStrain = 0, exponent = 0;
};
ConcreteLaw concreteLawOf(double fck);

/// The bilinear steel's stress [MPa] at a strain, both of one sign
/// convention: Es·ε up to fyd, then fyd + hardening·(|ε| − fyd/Es).
/// (Inline: the rectangle's searches call it for every plane.)
inline double bilinearSteelStress(double fyd, double hardening, double strain) {
  const double elastic = steelModulus * strain;
  if (hardening == 0 || !(std::fabs(elastic) > fyd)) return std::clamp(elastic, -fyd, fyd);
  return std::copysign(fyd + hardening * (std::fabs(strain) - fyd / steelModulus), strain);
}

/// A bar's or the concrete's stress at a strain [MPa], compression positive.
double concreteStress(const MaterialModel& material, double strain);
double steelStressOf(const MaterialModel& material, double strain);
