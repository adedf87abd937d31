// The exact domain against values from an independent implementation of the
// same model (kN and kN*m, our signs).
#include "domain/exact_domain.h"
#include "domain/section_data.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>

namespace {

struct Expected {
  double n, lowest, highest;
};

void expectSection(const SectionData& section, double nMin, double nMax, std::initializer_list<Expected> moments,
                   std::initializer_list<std::array<double, 3>> utilisations) {
  ExactDomain domain = prepareExactDomain(section);
  const double nRange = nMax - nMin;
  EXPECT_NEAR(domain.axialMin, nMin, 1e-6 * nRange);
  EXPECT_NEAR(domain.axialMax, nMax, 1e-6 * nRange);
  double mScale = 0;
  for (const Expected& e : moments) mScale = std::max({mScale, std::fabs(e.lowest), std::fabs(e.highest)});
  for (const Expected& e : moments) {
    SCOPED_TRACE(e.n);
    MomentRange range = momentRangeAt(domain, e.n);
    ASSERT_TRUE(range.exists);
    EXPECT_NEAR(range.lowest, e.lowest, 1e-6 * mScale);
    EXPECT_NEAR(range.highest, e.highest, 1e-6 * mScale);
  }
  for (const auto& [n, m, eta] : utilisations) EXPECT_NEAR(radialUtilisation(domain, n, m), eta, 1e-6 * eta) << n << " " << m;
}

TEST(ExactDomain, WorkedExampleAgainstIndependentValues) {
  expectSection(workedExample(), -2806.0796196, 821.8608696,
                {{800, 20.0650435, 29.2466087},
                 {500, -43.1712611, 93.1342081},
                 {0, -150.4302490, 198.9619957},
                 {-1000, -292.3764278, 274.3665103},
                 {-2000, -176.9166270, 131.8542814},
                 {-2500, -84.6533455, 36.2284224},
                 {-2800, -25.8447461, -23.4624555}},
                {{-1000, 200, 0.81378007}, {-1000, 290, 1.03934853}, {500, -80, 1.24308820}});
}

TEST(ExactDomain, ColumnAgainstIndependentValues) {
  expectSection(columnExample(), -2967.9578804, 983.7391304,
                {{500, -100.8199605, 100.8199605},
                 {0, -204.7099200, 204.7099200},
                 {-1200, -280.7561838, 280.7561838},
                 {-2000, -177.3501710, 177.3501710},
                 {-2800, -32.7819859, 32.7819859}},
                {{-1200, 150, 0.69278876}, {500, -80, 0.89969318}});
}

TEST(ExactDomain, NodesOnOrOutsideTheBoundary) {
  {
    SectionData s = workedExample();
    ExactDomain domain = prepareExactDomain(s);
    DomainNodes nodes = computeDomainNodes(s);
    for (size_t k = 0; k < nodes.size(); ++k)
      EXPECT_NEAR(radialUtilisation(domain, nodes[k].axialForce, nodes[k].moment), 1.0, 1e-9) << "node " << k + 1;
  }
  SectionData s = columnExample();
  ExactDomain domain = prepareExactDomain(s);
  DomainNodes nodes = computeDomainNodes(s);
  const double expected[12] = {1, 1, 1.006697, 1.014314, 1.010329, 1.009865, 1,
                               1.009865, 1.010329, 1.014314, 1.006697, 1};
  for (size_t k = 0; k < nodes.size(); ++k)
    EXPECT_NEAR(radialUtilisation(domain, nodes[k].axialForce, nodes[k].moment), expected[k], 1e-6)
        << "node " << k + 1;
  // Node 4 at (−884.7179, 321.4972); the section resists ±315.58 kN*m there.
  MomentRange at4 = momentRangeAt(domain, nodes[3].axialForce);
  EXPECT_NEAR(at4.highest, 315.58, 0.005);
}

}  // namespace

namespace {

/// Admissible: the more compressed edge at most εcu, the strain at pivot C's
/// depth at most εc2, no bar with steel beyond −εsu.
bool isAdmissible(const SectionData& s, double top, double bottom) {
  const double h = s.height, ecu = -s.concreteUltimateStrain, esu = s.steelUltimateStrain;
  auto at = [&](double y) { return top + (bottom - top) * y / h; };
  const double pivot = (1 - concretePeakStrain / ecu) * h;
  const double atPivot = top >= bottom ? at(pivot) : at(h - pivot);
  return std::max(top, bottom) <= ecu && atPivot <= concretePeakStrain &&
         (s.topSteelArea == 0 || at(s.topCover) >= -esu) && (s.bottomSteelArea == 0 || at(h - s.bottomCover) >= -esu);
}

TEST(ExactDomain, NoAdmissiblePlaneLiesOutsideWhateverTheSection) {
  std::mt19937 random(11);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  for (int section = 0; section < 200; ++section) {
    SectionData s = workedExample();
    s.width = uniform(200, 600);
    s.height = uniform(250, 900);
    s.topCover = uniform(0, 80);
    s.bottomCover = uniform(20, 80);
    s.topSteelArea = section % 5 == 0 ? 0 : uniform(0, 4000);
    s.bottomSteelArea = section % 7 == 0 ? 0 : uniform(0, 4000);
    s.steelYieldStrength = uniform(220, 650);  // fyd up to 565 MPa: above Es·εc2
    s.concreteCubeStrength = uniform(20, 60);
    s.concreteUltimateStrain = -uniform(0.002, 0.0035);
    s.steelUltimateStrain = uniform(0.002, 0.0675);
    SCOPED_TRACE(section);
    ExactDomain domain = prepareExactDomain(s);
    const double ecu = -s.concreteUltimateStrain, esu = s.steelUltimateStrain;
    const bool bothLayers = s.topSteelArea > 0 && s.bottomSteelArea > 0;
    int tried = 0;
    while (tried < 1500) {
      double top = uniform(-3 * esu, ecu), bottom = uniform(-3 * esu, ecu);
      if (!isAdmissible(s, top, bottom)) continue;
      ++tried;
      DomainNode p = evaluatePlane(domain, top, bottom);
      // η is asked to 1e-6; a ray that grazes a straight stretch of the boundary
      // (a bar at yield) gets its crossing to a few parts in 1e8.
      ASSERT_LE(radialUtilisation(domain, p.axialForce, p.moment), 1 + 1e-7) << top << " " << bottom;
      ASSERT_GE(p.axialForce, domain.axialMin - 1e-9 * std::fabs(domain.axialMin));
      ASSERT_LE(p.axialForce, domain.axialMax + 1e-9 * std::fabs(domain.axialMin));
      MomentRange range = momentRangeAt(domain, p.axialForce);
      ASSERT_TRUE(range.exists) << top << " " << bottom;
      const double slack = 1e-9 * (domain.axialMax - domain.axialMin);
      ASSERT_LE(range.lowest, p.moment + slack);
      ASSERT_GE(range.highest, p.moment - slack);
    }
    // The boundary's own points lie on it. With one layer of steel the loop of
    // pivot planes can fold over itself, and some of its points lie inside.
    if (!bothLayers) continue;
    for (const DomainNode& p : exactBoundary(domain)) {
      if (std::hypot(p.axialForce, p.moment) < 1e-6 * (domain.axialMax - domain.axialMin)) continue;
      EXPECT_NEAR(radialUtilisation(domain, p.axialForce, p.moment), 1, 1e-7) << p.axialForce << " " << p.moment;
    }
  }
}

TEST(ExactDomain, UnsoundSectionsNameTheValue) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double SectionData::*field;
    double value;
    const char* named;
  } cases[] = {
      {&SectionData::width, 0, "b = 0"},
      {&SectionData::height, -500, "h = -500"},
      {&SectionData::topCover, -1, "c_top = -1"},
      {&SectionData::bottomCover, 460, "c_top + c_bot = 500"},
      {&SectionData::topSteelArea, -942, "A_top = -942"},
      {&SectionData::steelYieldStrength, 0, "fyk = 0"},
      {&SectionData::concreteCubeStrength, -30, "Rck = -30"},
      {&SectionData::concreteStrengthFactor, 0, "kc = 0"},
      {&SectionData::steelUltimateStrain, 0, "eps_su = 0"},
      {&SectionData::concreteUltimateStrain, 0.0035, "eps_cu = 0.0035"},
      {&SectionData::concreteUltimateStrain, -0.0015, "eps_cu = -0.0015"},
      {&SectionData::bottomSteelArea, std::nan(""), "A_bot = nan"},
      {&SectionData::designMoment, inf, "M_Ed = inf"},
  };
  for (const auto& c : cases) {
    SectionData s = workedExample();
    s.*c.field = c.value;
    SectionCheck check = checkSectionSoundness(s);
    EXPECT_EQ(check.soundness, SectionSoundness::unsound) << c.named;
    EXPECT_NE(check.problem.find(c.named), std::string::npos) << check.problem;
  }
  SectionData plain = workedExample();
  plain.topSteelArea = plain.bottomSteelArea = 0;
  EXPECT_EQ(checkSectionSoundness(plain).soundness, SectionSoundness::sound);
  ExactDomain domain = prepareExactDomain(plain);
  EXPECT_NEAR(domain.axialMax, 0, 1e-12);
  EXPECT_NEAR(domain.axialMin, -0.83 * 30 * 0.85 * 0.625 * 300 * 500 * 0.001, 1e-9);
  EXPECT_EQ(radialUtilisation(domain, 0, 0), 0);
}

}  // namespace
