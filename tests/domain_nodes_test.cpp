/*
 * Checks the twelve (N, M) nodes of computeDomainNodes against printed values and against
 * referenceNodes, a second evaluation of the same formulas that must agree to the last bit. Each
 * test starts from workedExample and changes the fields it needs. The remaining tests cover
 * symmetry, a section without steel, elastic stress above yield and inputs that divide by zero.
 */
#include "domain/domain_nodes.h"
#include "input/section_reader.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

/// The node formulas written out node by node, in the order of evaluation.
DomainNodes referenceNodes(const SectionData& s) {
  double b = s.width, h = s.height, ct = s.topCover, cb = s.bottomCover;
  double At = s.topSteelArea, Ab = s.bottomSteelArea, ecu = s.concreteUltimateStrain,
         esu = s.steelUltimateStrain;
  // The order of the factors is part of the check, since regrouping them could change the last
  // bit. The worked example gives 0.83·30·0.85·0.625 = 13.228 MPa.
  double fcd = 0.83 * s.concreteCubeStrength * s.concreteStrengthFactor * 0.625;
  double fyd = s.steelYieldStrength * 0.8695652173913044;
  double d = h - cb;
  double eyd = fyd * 0.000005;
  double K1 = 0.8095238095238095, K2 = 0.41596638655462187, Es = 200000;
  // The strain ecu is negative in ordinary sections, so eyd - ecu equals eyd + a and x10 equals
  // x4, as x11 equals x3. A positive ecu breaks this and can make those divisors zero.
  double a = std::fabs(ecu);
  double x3 = a / (esu + a) * d, x4 = a / (eyd + a) * d, x10 = a / (eyd - ecu) * d, x11 = a / (esu - ecu) * d;
  double h2 = h * 0.5, lb = d - h2, lt = h2 - ct;
  // Tension is positive and moments are taken about mid-height, positive when the bottom is
  // stretched. The factors turn N into kN and N·mm into kN·m.
  auto node = [&](double Ft, double Fb, double C, double e) {
    return DomainNode{(Ft + Fb + C) * 0.001, (lb * Fb - lt * Ft + e * C) * 0.000001};
  };
  // Concrete force for a compressed depth x; its resultant lies K2·x from the compressed edge,
  // hence the levers h2 - K2·x below.
  auto C = [&](double x) { return -fcd * b * K1 * x; };
  return {
      node(At * fyd, Ab * fyd, 0, 0),
      node(Es * (ct / d * esu) * At, Ab * fyd, 0, 0),
      node(-At * fyd, Ab * fyd, C(x3), -(h2 - K2 * x3)),
      node(-At * fyd, Ab * fyd, C(x4), -(h2 - K2 * x4)),
      node(-At * fyd, 0, C(d), -(h2 - K2 * d)),
      node(-At * fyd, Es * (cb / h * ecu) * Ab, C(h), -(h2 - K2 * h)),
      node(-At * fyd, -Ab * fyd, -fcd * b * h, 0),
      node(Es * (ct / h * ecu) * At, -Ab * fyd, C(h), h2 - K2 * h),
      node(0, -Ab * fyd, C(d), h2 - K2 * d),
      node(At * fyd, -Ab * fyd, C(x10), h2 - K2 * x10),
      node(At * fyd, -Ab * fyd, C(x11), h2 - K2 * x11),
      node(At * fyd, Es * ((h - d) * esu / (h - cb)) * Ab, 0, 0),
  };
}

// Comparing bit patterns tells 0.0 from -0.0 and lets identical NaNs match, which comparing
// doubles would not.
void expectSameBits(const DomainNodes& got, const DomainNodes& want) {
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(std::bit_cast<uint64_t>(got[k].axialForce), std::bit_cast<uint64_t>(want[k].axialForce))
        << "N of node " << k + 1 << ": " << got[k].axialForce << " vs " << want[k].axialForce;
    EXPECT_EQ(std::bit_cast<uint64_t>(got[k].moment), std::bit_cast<uint64_t>(want[k].moment))
        << "M of node " << k + 1;
  }
}

TEST(DomainNodes, WorkedExample) {
  const double table[12][2] = {
      {821.861, 24.656},      {633.461, 64.220},      {-265.717, 249.366},  {-845.834, 293.263},
      {-1829.997, 160.647},   {-2028.834, 126.687},   {-2806.080, -24.656}, {-2128.659, -155.036},
      {-1947.405, -185.303},  {-1080.652, -293.263},  {-500.534, -249.366}, {570.661, -28.096},
  };
  SectionData s = workedExample();
  DomainNodes nodes = computeDomainNodes(s);
  for (int k = 0; k < 12; ++k) {
    EXPECT_NEAR(nodes[k].axialForce, table[k][0], 0.0005) << "node " << k + 1;
    EXPECT_NEAR(nodes[k].moment, table[k][1], 0.0005) << "node " << k + 1;
  }
  expectSameBits(nodes, referenceNodes(s));
}

TEST(DomainNodes, BitForBitOverManySections) {
  SectionData s = workedExample();
  uint64_t state = 12345;
  auto next = [&](double lo, double hi) {
    // A fixed seed and wrapping unsigned arithmetic repeat the same sections on every run; the top
    // 53 bits over 2^53 give a fraction in [0, 1).
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < 2000; ++i) {
    s.width = next(100, 1000);
    s.height = next(100, 1500);
    s.topCover = next(10, 80);
    // With h at least 100 and this cover below 80, d stays above 20, so no divisor vanishes.
    s.bottomCover = next(10, 80);
    s.topSteelArea = next(0, 5000);
    s.bottomSteelArea = next(0, 5000);
    s.steelYieldStrength = next(200, 600);
    s.concreteCubeStrength = next(15, 60);
    s.concreteUltimateStrain = -next(0.002, 0.004);
    s.steelUltimateStrain = next(0.005, 0.07);
    s.concreteStrengthFactor = next(0.8, 1);
    DomainNodes nodes = computeDomainNodes(s);
    expectSameBits(nodes, referenceNodes(s));
    // Mirror pairs that hold exactly whatever the section.
    EXPECT_EQ(nodes[6].moment, -nodes[0].moment);
    // Depths x10 and x4 are the same bits here, and every moment term only changes sign.
    EXPECT_EQ(nodes[9].moment, -nodes[3].moment);
    EXPECT_EQ(nodes[10].moment, -nodes[2].moment);
    if (HasFailure()) break;
  }
}

TEST(DomainNodes, SymmetricSectionGivesSymmetricDomain) {
  SectionData s = workedExample();
  s.topSteelArea = s.bottomSteelArea = 1256;
  DomainNodes n = computeDomainNodes(s);
  // Zero-based indices that add up to 12; nodes 1 and 7 are their own mirrors. The tolerance
  // allows for mirrored strains computed by different expressions.
  for (auto [a, b] : {std::pair{1, 11}, {2, 10}, {3, 9}, {4, 8}, {5, 7}}) {
    EXPECT_NEAR(n[a].axialForce, n[b].axialForce, 1e-9) << a + 1;
    EXPECT_NEAR(n[a].moment, -n[b].moment, 1e-9) << a + 1;
  }
  EXPECT_NEAR(n[0].moment, 0, 1e-9);
  EXPECT_NEAR(n[6].moment, 0, 1e-9);
}

TEST(DomainNodes, WithoutReinforcement) {
  SectionData s = workedExample();
  s.topSteelArea = s.bottomSteelArea = 0;
  DomainNodes n = computeDomainNodes(s);
  // Nodes 1, 2 and 12 have no concrete term, so without steel nothing is left.
  for (int k : {0, 1, 11}) {
    EXPECT_EQ(n[k].axialForce, 0) << k + 1;
    EXPECT_EQ(n[k].moment, 0) << k + 1;
  }
  double fcd = 0.83 * 30 * 0.85 * 0.625;
  EXPECT_DOUBLE_EQ(n[6].axialForce, -fcd * 300 * 500 * 0.001);
  EXPECT_EQ(n[6].moment, 0);
}

TEST(DomainNodes, ElasticStressIsNotCapped) {
  SectionData s = workedExample();
  s.steelUltimateStrain = 0.0675;
  // Leaves the top layer alone in node 2, so N over its 942 mm² is its stress: 1173.9 MPa, well
  // above fyd of 373.9.
  s.bottomSteelArea = 0;
  DomainNodes n = computeDomainNodes(s);
  EXPECT_NEAR(n[1].axialForce / 942 * 1000, 200000.0 * 40 / 460 * 0.0675, 1e-6);
}

TEST(DomainNodes, ZeroDivisorsAndPositiveStrainGiveNonFiniteNodes) {
  SectionData zeroHeight = workedExample();
  zeroHeight.height = 0;
  zeroHeight.bottomCover = 0;
  SectionData positiveStrain = workedExample();
  positiveStrain.concreteUltimateStrain = 0.0035;
  // Equal strains make esu - ecu zero, so x11 is infinite.
  positiveStrain.steelUltimateStrain = 0.0035;
  for (const SectionData& s : {zeroHeight, positiveStrain}) {
    DomainNodes n = computeDomainNodes(s);
    bool anyNonFinite = false;
    for (const DomainNode& node : n)
      anyNonFinite |= !std::isfinite(node.axialForce) || !std::isfinite(node.moment);
    EXPECT_TRUE(anyNonFinite);
    expectSameBits(n, referenceNodes(s));
  }
}

}  // namespace
