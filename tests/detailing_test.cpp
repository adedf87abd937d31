// The code's rules beside the ultimate verdict, against values worked out by
// hand from the clauses (NTC 2018 §4.1.2.3.4.2, §4.1.6.1, §7.4.4.2.2.1,
// §7.4.6.2.2; EC2 §6.1(4), Table 3.1).
#include "check/detailing.h"
#include "domain/biaxial_domain.h"
#include "input/section_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

MaterialModel c30B450CLawA() {
  MaterialModel m;
  m.fcd = 0.85 * 30 / 1.5;
  m.ultimateStrain = 0.0035;
  m.fyd = 450 / 1.15;
  m.hardening = (1.15 - 1) * m.fyd / (0.075 - m.fyd / 200000);
  m.steelLimit = 0.0675;
  return m;
}

const char* const columnP1 =
    "sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\nbarra 150 250 25\n"
    "barre linea 0 -250 0 250 2 20\nbarre linea -150 -125 -150 125 3 20\nbarre linea 150 -125 150 125 3 20\n";

struct ColumnP1 {
  NamedSection section = readSectionFile(textSource(columnP1), "colonne.txt").sections.at(0);
  BiaxialDomain domain = prepareBiaxialDomain(section.geometry, section.reference, c30B450CLawA());

  /// The column under N alone, as a row of the batch states it.
  DetailingInput at(double n, DesignCode code, DuctilityClass cd = DuctilityClass::none) const {
    DetailingInput in;
    in.element = ElementKind::column;
    in.ductility = cd;
    in.code = code;
    in.geometry = &section.geometry;
    in.centroid = section.centroid;
    in.area = section.area;
    in.diametersKnown = true;
    in.fck = 30, in.fyk = 450, in.fyd = 450 / 1.15, in.fcd = 17;
    in.nEd = n;
    in.zeroMoment = true;
    const DirectionalMoments x = momentsAlong(domain, n, 0), y = momentsAlong(domain, n, std::numbers::pi / 2);
    in.along = {x.exists, x.lowest, x.highest};
    in.across = {y.exists, y.lowest, y.highest};
    in.bothAxes = true;
    return in;
  }
};

TEST(Detailing, TheExamplesColumnUnderItsCodes) {
  const ColumnP1 p1;
  // At N −5700, M 0: e0 = max(0.05·600, 20) = 30 mm, M 171 kN·m against MRd ±29.27 along Mx.
  DetailingResult r = checkDetailing(p1.at(-5700, DesignCode::ntc2018));
  EXPECT_EQ(r.e0Check, RuleCheck::fails);
  EXPECT_DOUBLE_EQ(r.e0, 30);
  EXPECT_NEAR(r.mE0, 171, 1e-9);
  EXPECT_NEAR(r.e0Resistance, 29.27, 0.005);
  EXPECT_EQ(r.failure.rfind("e0 30,0 mm: M 171,0 > MRd 29,3", 0), 0u) << r.failure;
  EXPECT_FALSE(detailingHolds(r));
  // Under EC2 e0 = max(600/30, 20) = 20 mm: 114 kN·m, which fails too.
  r = checkDetailing(p1.at(-5700, DesignCode::ec2));
  EXPECT_DOUBLE_EQ(r.e0, 20);
  EXPECT_NEAR(r.mE0, 114, 1e-9);
  EXPECT_EQ(r.e0Check, RuleCheck::fails);
  // At N −1500: 45 kN·m against MRd ±587.04: holds.
  r = checkDetailing(p1.at(-1500, DesignCode::ntc2018));
  EXPECT_NEAR(r.mE0, 45, 1e-9);
  EXPECT_EQ(r.e0Check, RuleCheck::holds);
  EXPECT_NEAR(p1.at(-1500, DesignCode::ntc2018).along.highest, 587.04, 0.005);
  // 4Ø25 + 8Ø20: As,tot 4477 mm², ρ 1.865 %; As,min at N −5700 = 0.10·5 700 000/391.30 = 1456.7 mm².
  r = checkDetailing(p1.at(-5700, DesignCode::ntc2018, DuctilityClass::b));
  EXPECT_NEAR(r.asProvided, 4476.8, 0.1);
  EXPECT_NEAR(r.asMin, 1456.7, 0.05);
  EXPECT_NEAR(r.asMax, 9600, 1e-9);
  EXPECT_EQ(r.asCheck, RuleCheck::holds);
  EXPECT_DOUBLE_EQ(r.phiMin, 20);
  EXPECT_EQ(r.phiCheck, RuleCheck::holds);
  EXPECT_NEAR(r.rhoL, 0.01865, 0.00001);
  EXPECT_EQ(r.rhoCheck, RuleCheck::holds);
  EXPECT_NEAR(r.nuD, 1.397, 0.0005);
  // νd = NEd/(Ac·fcd): 0.368 at N −1500, 0.613 at −2500 (fails CD A's 0.55, holds CD B's 0.65).
  EXPECT_NEAR(checkDetailing(p1.at(-1500, DesignCode::ntc2018, DuctilityClass::a)).nuD, 0.368, 0.0005);
  const DetailingResult a = checkDetailing(p1.at(-2500, DesignCode::ntc2018, DuctilityClass::a));
  const DetailingResult b = checkDetailing(p1.at(-2500, DesignCode::ntc2018, DuctilityClass::b));
  EXPECT_NEAR(a.nuD, 0.613, 0.0005);
  EXPECT_EQ(a.nuDCheck, RuleCheck::fails);
  EXPECT_EQ(b.nuDCheck, RuleCheck::holds);
  // Without a class, no seismic rule; in tension, no minimum eccentricity.
  EXPECT_EQ(checkDetailing(p1.at(-1500, DesignCode::ntc2018)).nuDCheck, RuleCheck::notApplicable);
  EXPECT_EQ(checkDetailing(p1.at(500, DesignCode::ntc2018)).e0Check, RuleCheck::notApplicable);
}

/// A rectangle as the batch reads a table row: four vertices, two lumped layers.
SectionGeometry rectangle(double b, double h, double cTop, double aTop, double cBot, double aBot) {
  SectionGeometry g;
  g.shapes.push_back({{{-b / 2, -h / 2}, {b / 2, -h / 2}, {b / 2, h / 2}, {-b / 2, h / 2}}, {}});
  if (aTop > 0) g.bars.push_back({{0, h / 2 - cTop}, aTop, 0});
  if (aBot > 0) g.bars.push_back({{0, -h / 2 + cBot}, aBot, 0});
  return g;
}

DetailingInput rectangleInput(const SectionGeometry& g, double b, double h, ElementKind element) {
  DetailingInput in;
  in.element = element;
  in.geometry = &g;
  in.area = b * h;
  in.fck = 30, in.fyk = 450, in.fyd = 450 / 1.15, in.fcd = 17;
  return in;
}

TEST(Detailing, ABeamsReinforcementBothWays) {
  EXPECT_NEAR(meanTensileStrength(30), 2.8965, 0.00005);
  EXPECT_NEAR(meanTensileStrength(60), 2.12 * std::log(1 + 6.8), 1e-12);
  // 300×500, 2Ø16 top at 40, 4Ø20 bottom at 45, sagging: d 455, bt 300,
  // As,min = max(0.26·2.8965/450, 0.0013)·300·455 = 228.4 mm², As 1256.6 holds, As,max 6000.
  const SectionGeometry beam = rectangle(300, 500, 40, 402.1, 45, 1256.6);
  DetailingInput in = rectangleInput(beam, 300, 500, ElementKind::beam);
  DetailingResult r = checkDetailing(in);
  EXPECT_NEAR(r.asMin, 228.4, 0.05);
  EXPECT_DOUBLE_EQ(r.asProvided, 1256.6);
  EXPECT_DOUBLE_EQ(r.asCompressed, 402.1);
  EXPECT_DOUBLE_EQ(r.asMax, 6000);
  EXPECT_EQ(r.asCheck, RuleCheck::holds);
  EXPECT_EQ(r.e0Check, RuleCheck::notApplicable);
  // Hogging (the moment vector along −x): the top layer is the stretched one, d 460.
  in.alpha = std::numbers::pi;
  r = checkDetailing(in);
  EXPECT_DOUBLE_EQ(r.asProvided, 402.1);
  EXPECT_NEAR(r.asMin, std::max(0.26 * meanTensileStrength(30) / 450, 0.0013) * 300 * 460, 1e-9);
  EXPECT_EQ(r.asCheck, RuleCheck::holds);
  // No bar on the stretched side: the rule fails, said.
  const SectionGeometry topOnly = rectangle(300, 500, 40, 402.1, 45, 0);
  r = checkDetailing(rectangleInput(topOnly, 300, 500, ElementKind::beam));
  EXPECT_EQ(r.asCheck, RuleCheck::fails);
  EXPECT_EQ(r.failure, "nessuna barra nel lato teso");
  // A T in sagging: the web's width.
  SectionGeometry tee;
  tee.shapes.push_back({{{-600, 300}, {600, 300}, {600, 450}, {-600, 450}}, {}});
  tee.shapes.push_back({{{-150, -300}, {150, -300}, {150, 300}, {-150, 300}}, {}});
  tee.bars.push_back({{0, -250}, 1809.6, 0});
  DetailingInput t = rectangleInput(tee, 0, 0, ElementKind::beam);
  t.area = 1200 * 150 + 300 * 600;
  t.centroid = {0, (1200 * 150 * 375.0 + 300 * 600 * 0.0) / t.area};
  r = checkDetailing(t);
  EXPECT_NEAR(r.asMin, std::max(0.26 * meanTensileStrength(30) / 450, 0.0013) * 300 * (450 + 250), 1e-9);
}

// The rules where they switch: e0 from 20 mm to 0.05 h at h = 400 (NTC) and
// to h/30 at h = 600 (EC2); νd at its limits.
TEST(Detailing, WhereTheRulesSwitch) {
  for (const auto& [h, code, e0] : {std::tuple{380.0, DesignCode::ntc2018, 20.0}, {400.0, DesignCode::ntc2018, 20.0},
                                    {440.0, DesignCode::ntc2018, 22.0}, {570.0, DesignCode::ec2, 20.0},
                                    {600.0, DesignCode::ec2, 20.0}, {660.0, DesignCode::ec2, 22.0},
                                    {440.0, DesignCode::file, 22.0}}) {
    const SectionGeometry g = rectangle(300, h, 40, 1000, 40, 1000);
    DetailingInput in = rectangleInput(g, 300, h, ElementKind::column);
    in.code = code;
    in.nEd = -1000;
    in.zeroMoment = true;
    in.along = {true, -1e9, 1e9};
    const DetailingResult r = checkDetailing(in);
    EXPECT_NEAR(r.e0, e0, 1e-12) << h;
    EXPECT_NEAR(r.mE0, e0, 1e-12) << h;  // 1000 kN · e0 mm
    EXPECT_EQ(r.e0Check, RuleCheck::holds);
    // The resistance just short of it: fails; at it, holds.
    in.along = {true, -r.mE0, r.mE0};
    EXPECT_EQ(checkDetailing(in).e0Check, RuleCheck::holds) << h;
    in.along = {true, -r.mE0, r.mE0 * (1 - 1e-12)};
    EXPECT_EQ(checkDetailing(in).e0Check, RuleCheck::fails) << h;
    // Phi unknown on a rectangle's layers.
    EXPECT_EQ(r.phiCheck, RuleCheck::notApplicable);
  }
  const SectionGeometry g = rectangle(400, 500, 40, 1000, 40, 1000);
  DetailingInput in = rectangleInput(g, 400, 500, ElementKind::column);
  in.ductility = DuctilityClass::a;
  in.along = {true, -1e9, 1e9};
  in.nEd = -0.55 * 400 * 500 * 17 / 1000;
  EXPECT_EQ(checkDetailing(in).nuDCheck, RuleCheck::holds);
  in.nEd *= 1 + 1e-9;
  EXPECT_EQ(checkDetailing(in).nuDCheck, RuleCheck::fails);
  in.ductility = DuctilityClass::b;
  in.nEd = -0.65 * 400 * 500 * 17 / 1000;
  EXPECT_EQ(checkDetailing(in).nuDCheck, RuleCheck::holds);
  // ρ 2000/200 000 = 1 %: holds at the limit.
  EXPECT_EQ(checkDetailing(in).rhoCheck, RuleCheck::holds);
}

}  // namespace
