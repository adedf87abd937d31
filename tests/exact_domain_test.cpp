// The exact domain against values from an independent implementation of the
// same model (kN and kN*m, our signs).
#include "base/portable_math.h"
#include "domain/exact_domain.h"
#include "domain/materials.h"
#include "domain/section_assessment.h"
#include "domain/section_data.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>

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
    const char* columns;  // the table's columns the problem concerns
  } cases[] = {
      {&SectionData::width, 0, "b = 0", "b"},
      {&SectionData::height, -500, "h = -500", "h"},
      {&SectionData::topCover, -1, "c_top = -1", "c_top"},
      {&SectionData::bottomCover, 460, "c_top + c_bot = 500", "c_top c_bot"},
      {&SectionData::topSteelArea, -942, "A_top = -942", "A_top"},
      {&SectionData::steelYieldStrength, 0, "fyk = 0", "fyk"},
      {&SectionData::concreteCubeStrength, -30, "Rck = -30", "Rck"},
      {&SectionData::concreteStrengthFactor, 0, "kc = 0", "kc"},
      {&SectionData::steelUltimateStrain, 0, "eps_su = 0", "eps_su"},
      {&SectionData::concreteUltimateStrain, 0.0035, "eps_cu = 0.0035", "eps_cu"},
      {&SectionData::concreteUltimateStrain, -0.0015, "eps_cu = -0.0015", "eps_cu"},
      {&SectionData::bottomSteelArea, std::nan(""), "A_bot = nan", "A_bot"},
      {&SectionData::designMoment, inf, "M_Ed = inf", "M_Ed"},
      // Outside the physical ranges: underflow to nothing, overflow to NaN.
      {&SectionData::concreteCubeStrength, 1e-200, "Rck = 1e-200 fuori dall'intervallo ammesso: da 1 a 1000 MPa", "Rck"},
      {&SectionData::concreteStrengthFactor, 1e-200, "kc = 1e-200", "kc"},
      {&SectionData::width, 1e300, "b = 1e+300 fuori", "b"},
      {&SectionData::steelUltimateStrain, 1e300, "eps_su = 1e+300 fuori", "eps_su"},
      {&SectionData::concreteUltimateStrain, -0.011, "eps_cu = -0.011 fuori", "eps_cu"},
      {&SectionData::bottomSteelArea, 150000, "A_top + A_bot = 150942", "A_top A_bot"},
  };
  for (const auto& c : cases) {
    SectionData s = workedExample();
    s.*c.field = c.value;
    SectionCheck check = checkSectionSoundness(s);
    EXPECT_EQ(check.soundness, SectionSoundness::unsound) << c.named;
    EXPECT_NE(check.problem.find(c.named), std::string::npos) << check.problem;
    std::string columns;
    for (const std::string& name : check.columns) columns += (columns.empty() ? "" : " ") + name;
    EXPECT_EQ(columns, c.columns) << check.problem;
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

namespace {

/// A section of the batch's table columns: b h c_top c_bot A_top A_bot fyk Rck eps_cu eps_su kc.
SectionData tableSection(std::array<double, 11> v) {
  SectionData s;
  s.width = v[0], s.height = v[1], s.topCover = v[2], s.bottomCover = v[3];
  s.topSteelArea = v[4], s.bottomSteelArea = v[5], s.steelYieldStrength = v[6], s.concreteCubeStrength = v[7];
  s.concreteUltimateStrain = v[8], s.steelUltimateStrain = v[9], s.concreteStrengthFactor = v[10];
  return s;
}

// Sections where the searches used to go wrong, against an independent model.
TEST(ExactDomain, EdgesOfTheSearches) {
  // Plain concrete carries no tension: nothing with N > 0 or pure bending is inside.
  {
    ExactDomain domain = prepareExactDomain(tableSection({300, 500, 40, 40, 0, 0, 430, 30, -0.0035, 0.01, 0.85}));
    for (auto [n, m] : {std::pair{100.0, 0.0}, {100.0, 10.0}, {0.0, 10.0}}) {
      ExactCheck check = checkExactly(domain, n, m);
      EXPECT_GT(check.utilisation, 1) << n << " " << m;
      EXPECT_FALSE(isVerified(check, n, m)) << n << " " << m;
    }
    EXPECT_TRUE(isVerified(checkExactly(domain, -1000, 0), -1000, 0));
  }
  // Rays through uniform compression that leave the domain before it.
  {
    ExactDomain domain = prepareExactDomain(tableSection({150, 345, 36, 35, 741, 0, 460, 30, -0.002, 0.0156, 0.875}));
    ExactCheck check = checkExactly(domain, -996.0840058593749, 40.256307);
    EXPECT_NEAR(check.utilisation, 1.000429, 1e-6);
    EXPECT_FALSE(isVerified(check, -996.0840058593749, 40.256307));
  }
  {
    ExactDomain domain = prepareExactDomain(tableSection({1464, 638, 97, 78, 18693, 1481, 591, 49, -0.002, 0.0735, 0.85}));
    ExactCheck check = checkExactly(domain, -28221.986777985003, 1515.65283);
    EXPECT_NEAR(check.moments.highest, 1515.4108, 1e-4);
    EXPECT_GT(check.utilisation, 1);
  }
  // Just below NRd,max, where N hardly changes along the branch.
  {
    ExactDomain domain = prepareExactDomain(tableSection({1500, 1784, 85, 116, 19117, 28781, 247, 90, -0.002, 0.0116, 0.97}));
    MomentRange range = momentRangeAt(domain, 10287.657312596724);
    ASSERT_TRUE(range.exists);
    EXPECT_NEAR(range.lowest, 1483.42545, 1e-5);
    EXPECT_NEAR(range.highest, 1483.42558, 1e-5);
  }
  {
    ExactDomain domain = prepareExactDomain(tableSection({150, 1444, 58, 61, 0, 4332, 611, 26, -0.00202, 0.0025, 0.95}));
    MomentRange range = momentRangeAt(domain, 2165.9994235154018);
    ASSERT_TRUE(range.exists);
    EXPECT_NEAR(range.highest, 1431.7264, 1e-4);
  }
  // NRd,min of a large |εcu| with strong steel lies on the other C branch.
  {
    ExactDomain domain =
        prepareExactDomain(tableSection({186, 193.3, 43.4, 24.9, 5355, 4209, 599.4, 69.15, -0.008, 0.01, 0.895}));
    EXPECT_LE(domain.axialMin, -5509.29);
    EXPECT_FALSE(isVerified(checkExactly(domain, -5490, 36.3), -5490, 36.3) &&
                 momentRangeAt(domain, -5490).exists == false);
  }
}

// A point on the boundary as printed (shortest round-trip digits) is verified;
// one a part in 1e12 beyond it is not.
TEST(ExactDomain, PrintedBoundaryIsVerified) {
  ExactDomain domain = prepareExactDomain(workedExample());
  MomentRange range = momentRangeAt(domain, -1000);
  // The tie is a part in 1e12 of the domain's largest |M|: half of it beyond
  // is on the boundary, ten times it is outside.
  const double tie = boundaryTie * domain.largestMoment;
  for (double m : {range.lowest, range.highest}) {
    for (double within : {m, m + std::copysign(0.5 * tie, m)})
      EXPECT_TRUE(isVerified(checkExactly(domain, -1000, within), -1000, within)) << std::setprecision(17) << within;
    const double beyond = m + std::copysign(10 * tie, m);
    EXPECT_FALSE(isVerified(checkExactly(domain, -1000, beyond), -1000, beyond)) << std::setprecision(17) << beyond;
  }
  EXPECT_TRUE(isVerified(checkExactly(domain, domain.axialMax, domain.atAxialMax.moment), domain.axialMax,
                         domain.atAxialMax.moment));
}

// η and MRd± are two searches; where they could disagree (rays through
// uniform compression, N just below NRd,max) they must not.
TEST(ExactDomain, UtilisationAndMomentRangeAgree) {
  std::mt19937 random(15);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  int checked = 0;
  for (int section = 0; section < 300; ++section) {
    SectionData s;
    s.width = uniform(150, 1500);
    s.height = uniform(200, 1800);
    s.topCover = uniform(20, 100);
    s.bottomCover = uniform(20, 120);
    s.topSteelArea = section % 4 == 0 ? 0 : uniform(0, 20000);
    s.bottomSteelArea = section % 6 == 0 ? 0 : uniform(0, 30000);
    s.steelYieldStrength = uniform(220, 700);
    s.concreteCubeStrength = uniform(20, 90);
    s.concreteUltimateStrain = -uniform(0.002, 0.008);
    s.steelUltimateStrain = uniform(0.002, 0.0735);
    s.concreteStrengthFactor = uniform(0.8, 1);
    SCOPED_TRACE(section);
    ExactDomain domain = prepareExactDomain(s);
    const double range = domain.axialMax - domain.axialMin;
    std::vector<std::pair<double, double>> points;
    for (double scale : {0.99, 0.995, 0.999, 0.9999, 1.0001, 1.001})
      points.push_back({domain.atAxialMin.axialForce * scale, domain.atAxialMin.moment * scale});
    // Without steel NRd,max is the origin, a cusp where both searches only approximate.
    const bool steel = s.topSteelArea > 0 || s.bottomSteelArea > 0;
    for (double below : {1e-9, 1e-7, 1e-5}) {
      if (!steel) break;
      const double n = domain.axialMax - below * range;
      MomentRange m = momentRangeAt(domain, n);
      if (!m.exists) continue;
      for (double fraction : {-0.5, 0.0, 0.5, 1.0, 1.5}) points.push_back({n, m.lowest + fraction * (m.highest - m.lowest)});
    }
    for (auto [n, m] : points) {
      ExactCheck check = checkExactly(domain, n, m);
      const bool byEta = check.utilisation <= 1;
      const bool byRange = check.moments.exists && m >= check.moments.lowest && m <= check.moments.highest;
      // Within a part in 1e9 of the boundary either answer is as good.
      if (std::fabs(check.utilisation - 1) < 1e-9) continue;
      ++checked;
      EXPECT_EQ(byEta, byRange) << std::setprecision(17) << n << " " << m << " η " << check.utilisation;
      EXPECT_EQ(isVerified(check, n, m), byEta && byRange);
    }
  }
  EXPECT_GT(checked, 2000);
}

// Next to NRd,min the boundary has notches where bars stop yielding, and a
// ray can leave and come back within one sample interval: a point just
// outside MRd± at its N is never given η <= 1.
TEST(ExactDomain, OutsideAtItsAxialForceMeansUtilisationAboveOne) {
  std::mt19937 random(7);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  int checked = 0;
  for (int section = 0; section < 1500; ++section) {
    SectionData s;
    s.width = uniform(200, 1200);
    s.height = uniform(200, 1200);
    s.topCover = uniform(20, 0.3 * s.height);
    s.bottomCover = uniform(20, 0.3 * s.height);
    s.topSteelArea = section % 3 == 0 ? 0 : uniform(0, 4000);
    s.bottomSteelArea = section % 4 == 0 ? 0 : uniform(0, 4000);
    s.steelYieldStrength = uniform(300, 700);
    s.concreteCubeStrength = uniform(15, 80);
    s.concreteUltimateStrain = -uniform(0.002, 0.0035);
    s.steelUltimateStrain = uniform(0.005, 0.04);
    s.concreteStrengthFactor = uniform(0.5, 1);
    const ExactDomain domain = prepareExactDomain(s);
    for (int j = 0; j < 20; ++j) {
      const double n = domain.axialMin + (domain.axialMax - domain.axialMin) * uniform(0, 0.02);
      const MomentRange r = momentRangeAt(domain, n);
      if (!r.exists) continue;
      for (double m : {r.highest + 1e-6 * std::fabs(r.highest) + 1e-9, r.lowest - 1e-6 * std::fabs(r.lowest) - 1e-9}) {
        ++checked;
        const ExactCheck check = checkExactly(domain, n, m);
        EXPECT_GT(check.utilisation, 1) << section << std::setprecision(17) << " " << n << " " << m;
        EXPECT_FALSE(isVerified(check, n, m));
      }
    }
  }
  EXPECT_GT(checked, 50000);
}

}  // namespace

namespace {

/// A code's materials as the tests build them: fcd = αcc·fck/1.5, fyd = fyk/1.15,
/// εud 6.75 %; with `k` above 1 the steel hardens to k·fyd at εuk 7.5 %.
MaterialModel codeModel(double fck, double alphaCc, double fyk, double k) {
  const ConcreteLaw concrete = concreteLawOf(fck);
  MaterialModel m;
  m.fcd = alphaCc * fck / 1.5;
  m.peakStrain = concrete.peakStrain;
  m.ultimateStrain = concrete.ultimateStrain;
  m.exponent = concrete.exponent;
  m.fyd = fyk / 1.15;
  m.hardening = (k - 1) * m.fyd / (0.075 - m.fyd / 200000);
  m.steelLimit = 0.0675;
  return m;
}

/// Law b as the codes' resolution gives it: the section's steel, horizontal, no strain limit.
MaterialModel withoutLimit(MaterialModel m) {
  MaterialChoice choice;
  choice.code = DesignCode::ntc2018;
  choice.steelLaw = "b";
  m.steelLimit = resolveMaterials(workedExample(), choice).used.model.steelLimit;
  return m;
}

// The classes' strains and exponent, evaluated here from the code's formulas.
TEST(Materials, ConcreteClassesFollowTheirFormulas) {
  for (double fck : {12, 16, 20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 80, 90}) {
    SCOPED_TRACE(fck);
    const ConcreteLaw law = concreteLawOf(fck);
    const double soft = fck <= 50 ? 0 : std::pow((90 - fck) / 100, 4);
    // εc2 never above εcu2: the formula crosses it at 89.94 MPa.
    const double peak = fck <= 50 ? 0.002 : 0.002 + 0.000085 * std::pow(fck - 50, 0.53);
    EXPECT_DOUBLE_EQ(law.peakStrain, std::min(peak, fck <= 50 ? 0.0035 : 0.0026 + 0.035 * soft));
    EXPECT_DOUBLE_EQ(law.ultimateStrain, fck <= 50 ? 0.0035 : 0.0026 + 0.035 * soft);
    EXPECT_DOUBLE_EQ(law.exponent, fck <= 50 ? 2 : 1.4 + 23.4 * soft);
  }
  const ConcreteLaw c70 = concreteLawOf(70);  // the values a checker reads in the tables
  EXPECT_NEAR(c70.peakStrain, 0.002415877, 1e-9);
  EXPECT_NEAR(c70.ultimateStrain, 0.002656, 1e-9);
  EXPECT_NEAR(c70.exponent, 1.43744, 1e-5);
  const ConcreteLaw c90 = concreteLawOf(90);  // the table's 2.6 ‰ and 2.6 ‰
  EXPECT_EQ(c90.peakStrain, c90.ultimateStrain);
  EXPECT_NEAR(c90.ultimateStrain, 0.0026, 1e-15);
}

// Against an independent model (seven digits): the worked example's beam and
// column under NTC 2018 and EC2, horizontal and hardening steel, a class
// whose parabola has a non-integer exponent.
TEST(Materials, CodeModelsAgainstIndependentValues) {
  SectionData column = workedExample();
  column.topCover = column.bottomCover = 45;
  column.topSteelArea = column.bottomSteelArea = 1257;
  column.steelYieldStrength = 450;
  const struct {
    const char* named;
    SectionData section;
    MaterialModel material;
    double axialMin, axialMax;
    std::vector<std::array<double, 3>> moments;  // N, MRd−, MRd+
    double etaN, etaM, eta;
  } cases[] = {
      {"(a) NTC 2018, horizontal", workedExample(), codeModel(24.9, 0.85, 430, 1), -2938.361, 821.8609,
       {{0, -151.2232, 200.1664}, {-1000, -298.6803, 290.5930}, {500, -45.81580, 95.21205}, {800, 19.26528, 30.04637}},
       -1000, 290, 0.9985535},
      {"(c) NTC 2018, horizontal without a limit", workedExample(), withoutLimit(codeModel(24.9, 0.85, 430, 1)),
       -2938.361, 821.8609, {{0, -151.2232, 200.1664}, {-1000, -298.6803, 290.5930}, {800, 19.24862, 30.06303}}, 0, 0,
       0},
      {"(b) NTC 2018, hardening", workedExample(), codeModel(24.9, 0.85, 430, 1.15), -2938.581, 932.4969,
       {{0, -159.0913, 207.7394}, {-1000, -299.0197, 290.8740}, {800, -2.057733, 56.78433}}, 0, 0, 0},
      {"(d) EC2 C70/85, horizontal", column, codeModel(70, 1.0, 450, 1), -7983.739, 983.7391,
       {{0, -213.4635, 213.4635}, {-2000, -537.6360, 537.6360}, {-4000, -485.6820, 485.6820}}, -3000, 200, 0.5681432},
      {"(e) EC2 C70/85, hardening", column, codeModel(70, 1.0, 450, 1.15), -7984.667, 1116.149,
       {{0, -221.5812, 221.5812}, {-2000, -537.8595, 537.8595}, {-4000, -485.7957, 485.7957}}, -3000, 200, 0.5680578},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    ExactDomain domain = prepareExactDomain(c.section, c.material);
    const double range = c.axialMax - c.axialMin;
    EXPECT_NEAR(domain.axialMin, c.axialMin, 1e-6 * range);
    EXPECT_NEAR(domain.axialMax, c.axialMax, 1e-6 * range);
    double largest = 0;
    for (const auto& m : c.moments) largest = std::max({largest, std::fabs(m[1]), std::fabs(m[2])});
    for (const auto& m : c.moments) {
      MomentRange r = momentRangeAt(domain, m[0]);
      ASSERT_TRUE(r.exists) << m[0];
      EXPECT_NEAR(r.lowest, m[1], 1e-6 * largest) << m[0];
      EXPECT_NEAR(r.highest, m[2], 1e-6 * largest) << m[0];
    }
    if (c.eta > 0) {
      EXPECT_NEAR(radialUtilisation(domain, c.etaN, c.etaM), c.eta, 1e-6 * c.eta);
    }
  }
}

// Random admissible planes of each law and class lie inside the domain built for it.
TEST(Materials, NoAdmissiblePlaneLiesOutside) {
  std::mt19937 random(5);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  for (int section = 0; section < 60; ++section) {
    SectionData s = workedExample();
    s.height = uniform(250, 900);
    s.topSteelArea = section % 5 == 0 ? 0 : uniform(0, 4000);
    s.bottomSteelArea = uniform(200, 4000);
    const double fck = std::vector<double>{25, 45, 55, 70, 90}[static_cast<size_t>(section) % 5];
    const MaterialModel m = codeModel(fck, section % 2 ? 0.85 : 1.0, uniform(400, 550), section % 3 ? 1.15 : 1);
    SCOPED_TRACE(section);
    ExactDomain domain = prepareExactDomain(s, m);
    const double h = s.height, ecu = m.ultimateStrain, esu = m.steelLimit, pivot = (1 - m.peakStrain / ecu) * h;
    for (int tried = 0; tried < 300;) {
      const double top = uniform(-esu, ecu), bottom = uniform(-esu, ecu);
      auto at = [&](double y) { return top + (bottom - top) * y / h; };
      const bool admissible = std::max(top, bottom) <= ecu &&
                              (top >= bottom ? at(pivot) : at(h - pivot)) <= m.peakStrain &&
                              (s.topSteelArea == 0 || at(s.topCover) >= -esu) && at(h - s.bottomCover) >= -esu;
      if (!admissible) continue;
      ++tried;
      const DomainNode p = evaluatePlane(domain, top, bottom);
      ASSERT_LE(radialUtilisation(domain, p.axialForce, p.moment), 1 + 1e-7) << top << " " << bottom;
    }
  }
}

}  // namespace

namespace {

// The strain state at failure, against an independent model: the worked
// example at N −1000, pivot B on both sides (strains in ‰, tension positive).
TEST(ExactDomain, StrainStateAtFailure) {
  const SectionData s = workedExample();
  const ExactDomain domain = prepareExactDomain(s);
  const double h = s.height;
  const struct {
    bool highest;
    double top, topBar, bottomBar, bottom;  // strains [‰]
    double topStress, bottomStress;         // [MPa]
    double neutralFromTop;                  // [mm]
  } cases[] = {
      {true, -3.5, -3.063341, 1.521578, 1.958237, -373.9130, 304.3156, 320.6163},
      {false, 2.869826, 2.360240, -2.990414, -3.5, 373.9130, -373.9130, 225.2672},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.highest ? "MRd+" : "MRd-");
    const StrainPlane plane = failurePlaneAt(domain, -1000, c.highest);
    ASSERT_TRUE(plane.exists);
    EXPECT_EQ(plane.pivot, 'B');
    auto at = [&](double y) { return plane.topStrain + (plane.bottomStrain - plane.topStrain) * y / h; };
    EXPECT_NEAR(plane.topStrain * 1000, c.top, 1e-6);
    EXPECT_NEAR(at(s.topCover) * 1000, c.topBar, 1e-6);
    EXPECT_NEAR(at(h - s.bottomCover) * 1000, c.bottomBar, 1e-6);
    EXPECT_NEAR(plane.bottomStrain * 1000, c.bottom, 1e-6);
    EXPECT_NEAR(barStress(domain, at(s.topCover)), c.topStress, 1e-4);
    EXPECT_NEAR(barStress(domain, at(h - s.bottomCover)), c.bottomStress, 1e-4);
    // The neutral axis where the strain is zero.
    EXPECT_NEAR(h * plane.topStrain / (plane.topStrain - plane.bottomStrain), c.neutralFromTop, 1e-4);
  }
  EXPECT_FALSE(failurePlaneAt(domain, 5000, true).exists);
}

}  // namespace

namespace {

/// How many doubles lie between a and b.
double unitsApart(double a, double b) {
  return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

}  // namespace

// The power of the parabola's exponent, the same bits on every platform:
// close to the C library's (which differs between platforms in the last
// place), exact where the answer is.
TEST(PortableMath, PowerLogarithmAndExponentialAgreeWithTheLibrary) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> ratio(1e-9, 1.0), exponent(1.4, 3.5), argument(-700, 700);
  double worstPower = 0, worstLog = 0, worstExp = 0;
  for (int k = 0; k < 200000; ++k) {
    const double x = ratio(random), y = exponent(random), t = argument(random);
    worstPower = std::max(worstPower, unitsApart(portablePow(x, y), std::pow(x, y)));
    worstLog = std::max(worstLog, unitsApart(portableLog(x), std::log(x)));
    worstExp = std::max(worstExp, unitsApart(portableExp(t), std::exp(t)));
  }
  EXPECT_LE(worstPower, 64);
  EXPECT_LE(worstLog, 8);
  EXPECT_LE(worstExp, 8);
  for (auto [x, y, power] : {std::tuple{0.0, 2.4, 0.0}, {1.0, 1.437, 1.0}, {0.3, 0.0, 1.0}, {4.0, 0.5, 2.0}, {0.5, 3.0, 0.125}})
    EXPECT_LE(unitsApart(portablePow(x, y), power), 2) << x << "^" << y;
  EXPECT_TRUE(std::isnan(portablePow(NAN, 2)));
  EXPECT_EQ(portableExp(-1000), 0);
  EXPECT_EQ(portableExp(1000), INFINITY);
}

// The sections as drawn turn their planes and read their circles with
// sines, cosines and angles of the same bits on every platform: within a
// unit of the C library's over a few turns, exact where the answer is, and
// every quadrant's sign and zero as the library's.
TEST(PortableMath, SineCosineAndAngleAgreeWithTheLibrary) {
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> angle(-40, 40), coordinate(-1e3, 1e3);
  double worstSine = 0, worstCosine = 0, worstAngle = 0;
  for (int k = 0; k < 200000; ++k) {
    const double x = k % 4 == 0 ? angle(random) * 1e-6 : angle(random), a = coordinate(random), b = coordinate(random);
    // Near a zero of sine or cosine, the result's own unit is tiny: measured against 1e-16.
    auto apart = [](double p, double q) { return std::fabs(p - q) <= 1e-16 ? 0 : unitsApart(p, q); };
    worstSine = std::max(worstSine, apart(portableSin(x), std::sin(x)));
    worstCosine = std::max(worstCosine, apart(portableCos(x), std::cos(x)));
    worstAngle = std::max(worstAngle, unitsApart(portableAtan2(a, b), std::atan2(a, b)));
    double c = 0, s = 0;
    portableCosSin(x, c, s);
    EXPECT_TRUE(c == portableCos(x) && s == portableSin(x)) << x;
  }
  EXPECT_LE(worstSine, 1);
  EXPECT_LE(worstCosine, 1);
  EXPECT_LE(worstAngle, 1);
  EXPECT_EQ(portableSin(0.0), 0);
  EXPECT_EQ(portableCos(0.0), 1);
  EXPECT_EQ(portableAtan2(0.0, 1.0), 0);
  EXPECT_EQ(portableAtan2(1.0, 0.0), std::numbers::pi / 2);
  EXPECT_EQ(portableAtan2(0.0, -1.0), std::numbers::pi);
  EXPECT_EQ(portableAtan2(-0.0, -1.0), -std::numbers::pi);
  EXPECT_EQ(portableAtan2(-1.0, 0.0), -std::numbers::pi / 2);
  EXPECT_EQ(portableAtan2(1.0, 1.0), std::numbers::pi / 4);
  EXPECT_TRUE(std::isnan(portableSin(INFINITY)));
  EXPECT_TRUE(std::isnan(portableCos(NAN)));
  EXPECT_TRUE(std::isnan(portableAtan2(NAN, 1)));
}

namespace {

/// A row of the table: project,b,h,c_top,c_bot,A_top,A_bot,fyk,Rck,N_Ed,M_Ed,eps_cu,eps_su,kc.
SectionData rowSection(std::array<double, 13> v) {
  SectionData s;
  double* fields[] = {&s.width, &s.height, &s.topCover, &s.bottomCover, &s.topSteelArea, &s.bottomSteelArea,
                      &s.steelYieldStrength, &s.concreteCubeStrength, &s.designAxialForce, &s.designMoment,
                      &s.concreteUltimateStrain, &s.steelUltimateStrain, &s.concreteStrengthFactor};
  for (size_t i = 0; i < v.size(); ++i) *fields[i] = v[i];
  return s;
}

MaterialChoice codeChoice(DesignCode code, const char* cls, const char* grade, const char* law) {
  MaterialChoice c;
  c.code = code;
  c.concreteClass = cls;
  c.steelGrade = grade;
  c.steelLaw = law;
  return c;
}

struct Checked {
  ExactDomain domain;
  ExactCheck check;
  bool verified;
};

Checked checkRow(const SectionData& s, const MaterialChoice& choice) {
  MaterialsResult m = resolveMaterials(s, choice);
  EXPECT_TRUE(m.resolved) << m.problem;
  Checked c{prepareExactDomain(s, m.used.model), {}, false};
  c.check = checkExactly(c.domain, s.designAxialForce, s.designMoment);
  c.verified = isVerified(c.check, s.designAxialForce, s.designMoment);
  return c;
}

// The verdict at the edges of the codes' materials, against an independent model.
TEST(ExactDomain, VerdictAtTheCodesEdges) {
  const MaterialChoice file;
  {
    SCOPED_TRACE("C90/105: εc2 capped at εcu2");
    const SectionData s = rowSection({300, 500, 45, 45, 1257, 1257, 450, 30, -3000, 200, -0.0035, 0.01, 0.85});
    const Checked c = checkRow(s, codeChoice(DesignCode::ec2, "C90/105", "B450C", ""));
    EXPECT_NEAR(c.domain.axialMin, -9985.0391, 5e-5);  // as printed, to four decimals
    const MomentRange r = momentRangeAt(c.domain, -9000);
    EXPECT_NEAR(r.highest, 107.30003, 2e-5);
    EXPECT_NEAR(r.lowest, -107.30003, 2e-5);
    EXPECT_NEAR(c.check.utilisation, 0.4769155, 1e-6 * 0.4769155);
  }
  {
    SCOPED_TRACE("no steel: the same η whatever the strain limit");
    const SectionData s = rowSection({400, 400, 40, 40, 0, 0, 450, 30, -1000, 50, -0.0035, 0.01, 0.85});
    for (const char* law : {"b", "c"}) {
      SCOPED_TRACE(law);
      const Checked c = checkRow(s, codeChoice(DesignCode::ntc2018, "C25/30", "", law));
      EXPECT_NEAR(c.check.utilisation, 0.6045186, 1e-6);
      EXPECT_TRUE(c.verified);
    }
    MaterialModel huge = fileMaterial(s);
    huge.steelLimit = 1e6;
    ExactDomain domain = prepareExactDomain(s, huge);
    EXPECT_NEAR(radialUtilisation(domain, -1000, 50), radialUtilisation(prepareExactDomain(s), -1000, 50), 1e-9);
  }
  {
    SCOPED_TRACE("plain concrete at a tiny compression: inside, with its moments");
    const SectionData s =
        rowSection({731, 479, 113, 104, 0, 0, 575, 72, -5.246843495434785e-06, 9.899830678552724e-07, -0.00261, 0.0184, 0.87});
    const Checked c = checkRow(s, file);
    ASSERT_TRUE(c.check.moments.exists);
    // The sliver's resultant may sit up to h/2 from the centroid: |M| <= |N|·h/2.
    EXPECT_NEAR(c.check.moments.highest, 5.246843495434785e-06 * 0.2395, 1e-10);
    EXPECT_TRUE(c.verified);
    EXPECT_LT(c.check.utilisation, 1e-8);
  }
  {
    SCOPED_TRACE("a point typed from the printed MRd: small against the domain");
    const SectionData s = rowSection(
        {300, 600, 50, 50, 0, 2000, 450, 30, -33.91304347826099, -19.769121984447256, -0.003, 0.02, 0.9});
    const Checked c = checkRow(s, codeChoice(DesignCode::ec2, "C55/67", "", ""));
    EXPECT_NEAR(c.check.utilisation, 1, 1e-12);
    EXPECT_TRUE(c.verified);
  }
  {
    SCOPED_TRACE("a notch next to uniform compression: η is the ray's first exit");
    const SectionData s =
        rowSection({1049, 391, 69, 73, 972, 0, 670, 15, -3514.7604650128123, 49.1586084, -0.00216, 0.0303, 0.98});
    const Checked c = checkRow(s, file);
    ASSERT_TRUE(c.check.moments.exists);
    EXPECT_NEAR(c.check.moments.highest, 49.11032, 1e-5);
    EXPECT_GT(c.check.utilisation, 1);
    EXPECT_FALSE(c.verified);
  }
}

// No steel in a tiny section: the twelve nodes' η as precise as a design point's.
TEST(ExactDomain, NodesOfASmallSectionWithoutSteel) {
  const SectionData s = rowSection({7, 10, 2, 2, 0, 0, 500, 50, -1, 0, -0.0023, 0.07, 0.7});
  const SectionResistance r = assessResistance(s);
  ASSERT_EQ(r.unsafeNodes.size(), 8u);
  for (const UnsafeNode& node : r.unsafeNodes)
    EXPECT_NEAR(node.utilisation, node.node == 6 || node.node == 8 ? 1.0502355 : 1.0541189, 1e-6) << node.node;
}

}  // namespace

namespace {

// What a row may choose: every override within its stated range, εud within
// the steel's ductility, no class or grade without a code, law a without a grade.
TEST(Materials, ChoicesOutsideTheirRangesAreProblemsNamingTheCell) {
  const SectionData s = workedExample();
  auto choice = [](DesignCode code, const char* grade, const char* law, double MaterialChoice::*field, double v) {
    MaterialChoice c = codeChoice(code, "C25/30", grade, law);
    if (field) c.*field = v;
    return c;
  };
  const DesignCode ntc = DesignCode::ntc2018;
  const struct {
    MaterialChoice choice;
    const char* problem;  // empty: resolved
    const char* columns;  // the table's columns it concerns
  } cases[] = {
      {choice(ntc, "", "", &MaterialChoice::gammaS, 0), "gamma_s = 0 fuori dall'intervallo ammesso: da 1 a 1.5", "gamma_s"},
      {choice(ntc, "", "", &MaterialChoice::gammaS, -1.15), "gamma_s = -1.15 fuori", "gamma_s"},
      {choice(ntc, "", "", &MaterialChoice::gammaS, 1.5), "", ""},
      {choice(ntc, "", "", &MaterialChoice::gammaC, 0), "gamma_c = 0 fuori dall'intervallo ammesso: da 1 a 2", "gamma_c"},
      {choice(ntc, "", "", &MaterialChoice::alphaCc, -0.85), "alpha_cc = -0.85 fuori dall'intervallo ammesso: da 0.5 a 1", "alpha_cc"},
      {choice(ntc, "", "", &MaterialChoice::alphaCc, std::numeric_limits<double>::infinity()), "alpha_cc = inf fuori", "alpha_cc"},
      {choice(ntc, "B450C", "a", &MaterialChoice::epsUd, 1), "eps_ud = 1 fuori dall'intervallo ammesso", "eps_ud"},
      {choice(ntc, "B450C", "a", &MaterialChoice::epsUd, 0.075), "", ""},
      {choice(ntc, "B450A", "c", &MaterialChoice::epsUd, 0.03), "(eps_uk di B450A)", "eps_ud"},
      {choice(ntc, "", "c", &MaterialChoice::epsUd, 0.001), "oltre eps_yd", "eps_ud"},
      {choice(ntc, "", "c", &MaterialChoice::epsUd, 0.1), "", ""},
      {choice(ntc, "", "c", &MaterialChoice::epsUd, 0.11), "fino a 0.1", "eps_ud"},
      {choice(ntc, "", "b", &MaterialChoice::epsUd, 0.05), "non si applica alla legge b", "eps_ud"},
      {choice(DesignCode::file, "", "", nullptr, 0), "cls = C25/30 senza norma", "cls"},
      {choice(DesignCode::file, "B450A", "", nullptr, 0), "cls = C25/30 senza norma", "cls"},
      {choice(ntc, "", "a", nullptr, 0), "", ""},
  };
  for (const auto& c : cases) {
    const MaterialsResult m = resolveMaterials(s, c.choice);
    SCOPED_TRACE(m.problem);
    EXPECT_EQ(m.resolved, !*c.problem);
    EXPECT_NE(m.problem.find(c.problem), std::string::npos);
    std::string columns;
    for (const std::string& name : m.columns) columns += (columns.empty() ? "" : " ") + name;
    EXPECT_EQ(columns, c.columns);
  }
  // A name no list knows, and fck beyond the codes' classes from each of its sources: the column it came from.
  SectionData strong = s;
  strong.concreteCubeStrength = 200;
  const struct {
    MaterialChoice choice;
    const SectionData& section;
    const char* columns;
  } named[] = {
      {codeChoice(ntc, "C99/99", "", ""), s, "cls"},
      {codeChoice(ntc, "C25/30", "B999", ""), s, "acciaio"},
      {codeChoice(ntc, "C25/30", "", "z"), s, "legge_acciaio"},
      {choice(ntc, "", "", &MaterialChoice::fck, 95), s, "fck"},
      {codeChoice(ntc, "", "", ""), strong, "Rck"},
  };
  for (const auto& c : named) {
    MaterialChoice choice = c.choice;
    if (c.columns == std::string("fck") || c.columns == std::string("Rck")) choice.concreteClass.clear();
    const MaterialsResult m = resolveMaterials(c.section, choice);
    ASSERT_EQ(m.columns.size(), 1u) << m.problem;
    EXPECT_EQ(m.columns[0], c.columns) << m.problem;
  }
  MaterialChoice grade;
  grade.steelGrade = "B450A";
  EXPECT_NE(resolveMaterials(s, grade).problem.find("acciaio = B450A senza norma"), std::string::npos);
  // Law a with the row's own fyk: B450C's k and εuk, εud 0.9·εuk.
  const MaterialsResult inclined = resolveMaterials(s, choice(ntc, "", "a", nullptr, 0));
  EXPECT_EQ(inclined.used.fyk, 430);
  EXPECT_EQ(inclined.used.k, 1.15);
  EXPECT_DOUBLE_EQ(inclined.used.model.steelLimit, 0.0675);
  EXPECT_DOUBLE_EQ(inclined.used.model.hardening, 0.15 * (430 / 1.15) / (0.075 - 430 / 1.15 / 200000));
}

}  // namespace
