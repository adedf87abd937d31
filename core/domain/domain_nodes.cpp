/*
 * Computes the twelve N-M nodes of a rectangular section with a top and a bottom steel layer,
 * tension positive. Strain limits give the neutral-axis depths, these give the steel and concrete
 * forces of each node, and the forces are summed into N and M about mid-depth. The order of the
 * nodes matters: the bounds check reads its extremes at nodes 1, 4, 7 and 10, and the polygon test
 * joins neighbours.
 */
#include "domain/domain_nodes.h"

#include "domain/section_data.h"

#include <cmath>

namespace {

// 1 / Es. The yield strain is fyd times this, not fyd / Es: the quotient can
// differ in the last bit, and the nodes are bit for bit those of the formulas.
constexpr double steelCompliance = 0.000005;
constexpr double meanStressFactor = 0.8095238095238095;   // K1 = 17/21
constexpr double resultantDepthFactor = 0.41596638655462187;  // K2 = 99/238

}  // namespace

DesignStrengths designStrengths(const SectionData& s) {
  // A cube strength of 30 with factor 1 gives 15.5625; a yield strength of 450 gives about 391.3.
  return {0.83 * s.concreteCubeStrength * s.concreteStrengthFactor * 0.625, s.steelYieldStrength * 0.8695652173913044};
}

DomainNodes computeDomainNodes(const SectionData& s) {
  const double b = s.width;
  const double h = s.height;
  const double ctop = s.topCover;
  const double cbot = s.bottomCover;
  const double aTop = s.topSteelArea;
  const double aBot = s.bottomSteelArea;
  const double ecu = s.concreteUltimateStrain;
  const double esu = s.steelUltimateStrain;

  const DesignStrengths strengths = designStrengths(s);
  const double fcd = strengths.concrete, fyd = strengths.steel;
  const double d = h - cbot;
  const double eyd = fyd * steelCompliance;  // fyd / Es

  const double ecuAbs = std::fabs(ecu);
  // Similar triangles between ecu at the edge and the steel strain at depth d: 0.0035 and 0.01 put
  // the axis at 0.259 d.
  const double x3 = ecuAbs / (esu + ecuAbs) * d;
  const double x4 = ecuAbs / (eyd + ecuAbs) * d;
  // Here ecu keeps its sign: it must be negative, so that subtracting it adds its size, as in x3
  // and x4.
  const double x10 = ecuAbs / (eyd - ecu) * d;
  const double x11 = ecuAbs / (esu - ecu) * d;

  const double halfH = h * 0.5;
  auto concrete = [&](double x) { return -fcd * b * meanStressFactor * x; };
  // Distance of the concrete resultant from mid-depth, compressed zone at the top edge.
  auto armFromTop = [&](double x) { return halfH - resultantDepthFactor * x; };

  struct Forces {
    double top, bottom, concrete, arm;
  };
  // Row k holds node k + 1. The top edge is compressed in nodes 3 to 6, the bottom edge in 8 to
  // 11; node 7 is uniform compression, its full block centred and so without an arm.
  const Forces forces[12] = {
      {aTop * fyd, aBot * fyd, 0, 0},
      {steelModulus * (ctop / d * esu) * aTop, aBot * fyd, 0, 0},
      {-aTop * fyd, aBot * fyd, concrete(x3), -armFromTop(x3)},
      {-aTop * fyd, aBot * fyd, concrete(x4), -armFromTop(x4)},
      {-aTop * fyd, 0, concrete(d), -armFromTop(d)},
      {-aTop * fyd, steelModulus * (cbot / h * ecu) * aBot, concrete(h), -armFromTop(h)},
      {-aTop * fyd, -aBot * fyd, -fcd * b * h, 0},
      {steelModulus * (ctop / h * ecu) * aTop, -aBot * fyd, concrete(h), armFromTop(h)},
      {0, -aBot * fyd, concrete(d), armFromTop(d)},
      {aTop * fyd, -aBot * fyd, concrete(x10), armFromTop(x10)},
      {aTop * fyd, -aBot * fyd, concrete(x11), armFromTop(x11)},
      {aTop * fyd, steelModulus * ((h - d) * esu / (h - cbot)) * aBot, 0, 0},
  };

  DomainNodes nodes;
  for (int k = 0; k < 12; ++k) {
    const Forces& f = forces[k];
    nodes[k].axialForce = (f.top + f.bottom + f.concrete) * 0.001;
    // Tension in the bottom layer and compression at the top both count as positive moment.
    nodes[k].moment = ((d - halfH) * f.bottom - (halfH - ctop) * f.top + f.arm * f.concrete) * 0.000001;
  }
  return nodes;
}
