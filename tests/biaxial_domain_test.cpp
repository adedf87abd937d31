// The exact N-Mx-My domain of sections as drawn, against an independent model
// (Green's theorem over the polygon, EC2 6.1 pivots): NTC 2018 C30/37 (fcd 17),
// B450C law c with εud 6.75 % (fyd 391.3043, horizontal), gross concrete,
// moments about the centroid; (Mx, My) = |M|·(cos α, sin α).
#include "domain/biaxial_domain.h"
#include "input/section_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace {

MaterialModel c30B450C() {
  MaterialModel m;
  m.fcd = 0.85 * 30 / 1.5;
  m.peakStrain = 0.002;
  m.ultimateStrain = 0.0035;
  m.exponent = 2;
  m.fyd = 450 / 1.15;
  m.steelLimit = 0.0675;
  return m;
}

BiaxialDomain domainOf(const char* text) {
  const SectionFile file = readSectionFile(textSource(text), "sezioni.txt");
  EXPECT_EQ(file.sections.size(), 1u);
  EXPECT_EQ(file.sections[0].problem, "");
  return prepareBiaxialDomain(file.sections[0].geometry, file.sections[0].reference, c30B450C());
}

constexpr double degrees = std::numbers::pi / 180;

struct Expected {
  double n, alphaDegrees, lowest, highest;
};

void expectMoments(const BiaxialDomain& d, double nMin, double nMax, std::initializer_list<Expected> cases) {
  EXPECT_NEAR(d.axialMin, nMin, 1e-6 * (nMax - nMin));
  EXPECT_NEAR(d.axialMax, nMax, 1e-6 * (nMax - nMin));
  double largest = 0;
  for (const Expected& e : cases) largest = std::max({largest, std::fabs(e.lowest), std::fabs(e.highest)});
  for (const Expected& e : cases) {
    SCOPED_TRACE(std::to_string(e.n) + " at " + std::to_string(e.alphaDegrees) + "°");
    const DirectionalMoments m = momentsAlong(d, e.n, e.alphaDegrees * degrees);
    ASSERT_TRUE(m.exists);
    EXPECT_NEAR(m.highest, e.highest, 1e-6 * largest);
    EXPECT_NEAR(m.lowest, e.lowest, 1e-6 * largest);
  }
}

TEST(BiaxialDomain, ColumnWithBarsOnFourSides) {
  const BiaxialDomain column = domainOf(
      "sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\nbarra 150 250 25\n"
      "barre linea 0 -250 0 250 2 20\nbarre linea -150 -125 -150 125 3 20\nbarre linea 150 -125 150 125 3 20\n");
  expectMoments(column, -5831.7794, 1751.7794,
                {{0, 0, -429.61563, 429.61563}, {0, 90, -274.71463, 274.71463}, {0, 225, -326.75944, 326.75944},
                 {-2419.178, 0, -565.90012, 565.90012}, {-2419.178, 90, -388.26561, 388.26561},
                 {-5073.424, 0, -162.44814, 162.44814}});
  for (const auto& [n, mx, my, eta] : {std::array<double, 4>{-2421.597178, 0, 388.6538726, 1.001},
                                        {-143.96589, -240.1885312, -240.1885312, 0.999}, {-5656.8260004, 0, 0, 0.97}})
    EXPECT_NEAR(biaxialUtilisation(column, n, mx, my), eta, 1e-6 * eta) << n << " " << mx << " " << my;
}

TEST(BiaxialDomain, LShapedWallEnd) {
  const BiaxialDomain wall = domainOf(
      "sezione L\npoligono 0 0 600 0 600 250 250 250 250 600 0 600\n"
      "barra_area 50 50 314.16\nbarra_area 200 50 314.16\nbarra_area 375 50 314.16\nbarra_area 550 50 314.16\n"
      "barra_area 550 200 314.16\nbarra_area 375 200 314.16\nbarra_area 200 200 314.16\nbarra_area 50 200 314.16\n"
      "barra_area 50 375 314.16\nbarra_area 200 375 314.16\nbarra_area 50 550 314.16\nbarra_area 200 550 314.16\n");
  expectMoments(wall, -5512.6861, 1475.1861,
                {{0, 0, -278.70224, 291.65786}, {0, 45, -355.89942, 355.89942}, {0, 300, -263.45701, 235.01023},
                 {-5407.868, 0, -14.360340, 18.535222}});
  for (const auto& [n, mx, my, eta] : {std::array<double, 4>{-2370.512144, 368.0399195, 368.0399195, 1.001},
                                        {-271.510218, 131.5687222, -227.8837116, 0.999}})
    EXPECT_NEAR(biaxialUtilisation(wall, n, mx, my), eta, 1e-6 * eta) << n << " " << mx << " " << my;
}

}  // namespace

#include "domain/section_assessment.h"

namespace {

const char* const wallFile =
    "sezione L\npoligono 0 0 600 0 600 250 250 250 250 600 0 600\n"
    "barra_area 50 50 314.16\nbarra_area 200 50 314.16\nbarra_area 375 50 314.16\nbarra_area 550 50 314.16\n"
    "barra_area 550 200 314.16\nbarra_area 375 200 314.16\nbarra_area 200 200 314.16\nbarra_area 50 200 314.16\n"
    "barra_area 50 375 314.16\nbarra_area 200 375 314.16\nbarra_area 50 550 314.16\nbarra_area 200 550 314.16\n";

// Turning a section and its actions by any angle leaves η as it was.
TEST(BiaxialDomain, TurningTheSectionAndItsActionsLeavesUtilisation) {
  const SectionFile file = readSectionFile(textSource(wallFile), "sezioni.txt");
  const NamedSection& wall = file.sections.at(0);
  const BiaxialDomain original = prepareBiaxialDomain(wall.geometry, wall.reference, c30B450C());
  for (double angle : {0.3, 1.1, 2.5, 4.0}) {
    const double c = std::cos(angle), s = std::sin(angle);
    auto turn = [&](Point p) {
      return Point{c * (p.x - wall.reference.x) - s * (p.y - wall.reference.y),
                   s * (p.x - wall.reference.x) + c * (p.y - wall.reference.y)};
    };
    SectionGeometry turned = wall.geometry;
    for (ConcreteShape& shape : turned.shapes)
      for (Point& p : shape.outline) p = turn(p);
    for (Bar& b : turned.bars) b.at = turn(b.at);
    const BiaxialDomain domain = prepareBiaxialDomain(turned, {0, 0}, c30B450C());
    for (const auto& [n, mx, my] : {std::array<double, 3>{-2370.512144, 368.0399195, 368.0399195},
                                    {-271.510218, 131.5687222, -227.8837116}, {-1000, 100, -50}}) {
      const double eta = biaxialUtilisation(original, n, mx, my);
      EXPECT_NEAR(biaxialUtilisation(domain, n, c * mx - s * my, s * mx + c * my), eta, 1e-12 * eta)
          << angle << " " << n << " " << mx << " " << my;
    }
  }
}

// The verdict where it is hardest: just inside and just outside a boundary
// point in several directions, near both N limits, for the L (coupled) and
// for a section whose bars all lie on one line.
TEST(BiaxialDomain, VerdictJustInsideAndJustOutside) {
  for (const char* text : {wallFile, "sezione R\nrettangolo 300 300\nbarre linea -100 0 100 0 3 20\n"}) {
    const SectionFile file = readSectionFile(textSource(text), "sezioni.txt");
    const BiaxialDomain d = prepareBiaxialDomain(file.sections.at(0).geometry, file.sections.at(0).reference, c30B450C());
    SCOPED_TRACE(file.sections.at(0).name);
    for (double fraction : {0.98, 0.5, 0.05})
      for (double alpha : {0.0, 37.0, 90.0, 200.0, 300.0}) {
        const double n = fraction > 0.04 && fraction < 0.06 ? fraction * d.axialMax : fraction * d.axialMin;
        const DirectionalMoments m = momentsAlong(d, n, alpha * degrees);
        ASSERT_TRUE(m.exists);
        if (!(m.highest > 0)) continue;
        for (const auto& [scale, verified] : {std::pair{0.999, true}, std::pair{1.001, false}}) {
          const double moment = scale * m.highest;
          const DrawnCheck check = checkDrawnActions(d, n, moment * std::cos(alpha * degrees), moment * std::sin(alpha * degrees));
          EXPECT_EQ(check.verified, verified) << n << " " << alpha << " " << scale << " η " << check.exact.utilisation;
        }
      }
    // Beyond either N limit, never; pure compression just inside, as η says:
    // an unsymmetric section's contour there need not enclose M = 0.
    EXPECT_FALSE(checkDrawnActions(d, d.axialMin * 1.001, 0, 0).verified);
    EXPECT_FALSE(checkDrawnActions(d, d.axialMax * 1.001, 0, 0).verified);
    const DrawnCheck compressed = checkDrawnActions(d, d.axialMin * 0.999, 0, 0);
    EXPECT_EQ(compressed.verified, compressed.exact.utilisation <= 1) << compressed.exact.utilisation;
  }
}

// Near NRd,max a T-beam's cut is a small cap well off M = 0 (the flange's
// and the web's bars yield about different points), thinner than the
// grid's rows: the line along α meets it at 314.2677935 and 324.9723157
// kN·m (a dense scan of 20 000 meridians, each crossing and its plane
// bisected to rounding), and only actions inside that cap are verified.
TEST(BiaxialDomain, ACapNearUniformTensionOffZeroMoment) {
  const SectionFile file = readSectionFile(textSource(
      "sezione T\nrettangolo 1200 150 0 375\nrettangolo 300 600 0 0\nbarre linea -100 -250 100 -250 4 24\n"
      "barra 0 -200 16\nbarra_area 0 -150 201\nbarre linea -500 400 500 400 6 12\n"), "sezioni.txt");
  const BiaxialDomain beam = prepareBiaxialDomain(file.sections.at(0).geometry, file.sections.at(0).reference, c30B450C());
  const double n = 1077.88, alpha = 0.0868072;
  const DirectionalMoments m = momentsAlong(beam, n, alpha);
  ASSERT_TRUE(m.exists);
  EXPECT_NEAR(m.lowest, 314.2677935, 1e-6 * 324.97);
  EXPECT_NEAR(m.highest, 324.9723157, 1e-6 * 324.97);
  for (const auto& [moment, verified] : {std::pair{0.999 * 314.2677935, false}, std::pair{1.001 * 314.2677935, true},
                                         std::pair{322.416, true}, std::pair{0.999 * 324.9723157, true},
                                         std::pair{1.001 * 324.9723157, false}, std::pair{0.0, false}}) {
    const DrawnCheck check = checkDrawnActions(beam, n, moment * std::cos(alpha), moment * std::sin(alpha));
    EXPECT_EQ(check.verified, verified) << moment << " η " << check.exact.utilisation;
    EXPECT_EQ(check.exact.utilisation <= 1, verified) << moment << " η " << check.exact.utilisation;
  }
}

}  // namespace

#include "domain/biaxial_slice.h"

namespace {

// The cut at N, followed one root at a time, is a second road to every
// crossing: on unsymmetric sections under a steel that hardens (where N
// turns back near uniform compression) and with bars on one line, it gives
// the search's MRd± wherever that finds them, and η agrees with MRd±: an
// action is within η ≤ 1 exactly when it lies between MRd− and MRd+.
TEST(BiaxialDomain, TheCutAtNAgreesWithTheSearchOverTheSurface) {
  MaterialModel hardening = c30B450C();
  hardening.hardening = (1.15 - 1) * hardening.fyd / (0.0675 - hardening.fyd / 200000);
  for (const char* text : {wallFile, "sezione T\nrettangolo 1200 150 0 375\nrettangolo 300 600 0 0\n"
                                     "barre linea -100 -250 100 -250 4 24\nbarra 0 -200 16\nbarre linea -500 400 500 400 6 12\n",
                           "sezione R\nrettangolo 300 500\nbarre linea -100 0 100 0 3 20\n"}) {
    const SectionFile file = readSectionFile(textSource(text), "sezioni.txt");
    const BiaxialDomain d = prepareBiaxialDomain(file.sections.at(0).geometry, file.sections.at(0).reference, hardening);
    SCOPED_TRACE(file.sections.at(0).name);
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 150; ++i) {
      const double n = d.axialMin + (d.axialMax - d.axialMin) * unit(random);
      const double alpha = 2 * std::numbers::pi * unit(random), moment = 0.3 * d.momentBound * unit(random);
      const DirectionalMoments search = momentsAlong(d, n, alpha), cut = momentsOnSlice(d, n, alpha);
      ASSERT_EQ(search.exists, cut.exists) << n << " " << alpha;
      if (cut.exists) {
        EXPECT_NEAR(search.lowest, cut.lowest, 1e-9 * d.momentBound) << n << " " << alpha;
        EXPECT_NEAR(search.highest, cut.highest, 1e-9 * d.momentBound) << n << " " << alpha;
      }
      const double eta = biaxialUtilisation(d, n, moment * std::cos(alpha), moment * std::sin(alpha));
      const bool within = cut.exists && moment > cut.lowest && moment < cut.highest;
      if (std::fabs(eta - 1) > 1e-9) {
        EXPECT_EQ(eta < 1, within) << n << " " << alpha << " " << moment << " η " << eta;
      }
      // The ray against the cuts at its N (the road taken where the search
      // cannot settle a crossing), here and at 3× the action: beyond the N
      // range, its exit near a tip.
      if (i % 5 == 0)
        for (double k : {1.0, 3.0}) {
          const double mx = k * moment * std::cos(alpha), my = k * moment * std::sin(alpha);
          const double surface = biaxialUtilisation(d, k * n, mx, my), slices = utilisationOnSlices(d, k * n, mx, my);
          EXPECT_NEAR(slices, surface, 1e-10 * surface) << k * n << " " << mx << " " << my;
        }
    }
  }
}

// The cut's outline for the pictures: every point on the domain (where the
// line through it from M = 0 crosses the cut, found by the other search), and
// every chord's middle within the tolerance of the cut along its own line;
// the T-beam's cap near NRd,max, off M = 0, is a closed line too.
TEST(BiaxialDomain, TheCutsOutlineLiesOnTheDomain) {
  const SectionFile wall = readSectionFile(textSource(wallFile), "sezioni.txt");
  const SectionFile beam = readSectionFile(textSource(
      "sezione T\nrettangolo 1200 150 0 375\nrettangolo 300 600 0 0\nbarre linea -100 -250 100 -250 4 24\n"
      "barra 0 -200 16\nbarra_area 0 -150 201\nbarre linea -500 400 500 400 6 12\n"), "sezioni.txt");
  for (const auto& [file, n] : {std::pair{&wall, 0.0}, std::pair{&wall, -3000.0}, std::pair{&beam, 1077.88}}) {
    const BiaxialDomain d = prepareBiaxialDomain(file->sections[0].geometry, file->sections[0].reference, c30B450C());
    const double tolerance = 1e-3 * 300;
    const auto lines = cutOutline(d, n, tolerance);
    ASSERT_EQ(lines.size(), 1u) << n;
    const auto& line = lines[0];
    ASSERT_GE(line.size(), 50u);
    EXPECT_EQ(line.front().mx, line.back().mx);
    EXPECT_EQ(line.front().my, line.back().my);
    std::vector<SliceCrossing> crossings;
    // How far a point lies from the cut along its own line from M = 0.
    auto offCut = [&](double mx, double my) {
      const double reach = std::hypot(mx, my);
      EXPECT_TRUE(crossingsOnSlice(d, n, std::atan2(my, mx), crossings));
      double nearest = std::numeric_limits<double>::infinity();
      for (const SliceCrossing& c : crossings) nearest = std::min(nearest, std::fabs(c.moment - reach));
      return nearest;
    };
    for (size_t k = 0; k + 1 < line.size(); k += 5) {
      EXPECT_LE(offCut(line[k].mx, line[k].my), 1e-9 * d.momentBound) << n << " point " << k;
      const double mx = (line[k].mx + line[k + 1].mx) / 2, my = (line[k].my + line[k + 1].my) / 2;
      EXPECT_LE(offCut(mx, my), 2 * tolerance) << n << " chord " << k;
    }
  }
}

}  // namespace

#include "domain/section_data.h"

#include <random>
#include <tuple>

namespace {

// Drawn rectangles with bars in two layers (one, or none) against the
// rectangle's own engine, an independent search: NRd, MRd± and η under
// every kind of material (a steel that hardens, one that never gives out, a
// high class's parabola, the data file's own), actions of either sign
// anywhere in the N range and beyond it, and turned by a right angle.
TEST(BiaxialDomain, RectanglesAgreeWithTheRectangleEngine) {
  MaterialModel horizontal = c30B450C();
  MaterialModel hardening = horizontal;
  hardening.hardening = (1.15 - 1) * hardening.fyd / (0.0675 - hardening.fyd / 200000);
  MaterialModel endless = horizontal;
  endless.steelLimit = 1e6;
  MaterialModel highClass = horizontal;
  highClass.fcd = 0.85 * 90 / 1.5, highClass.peakStrain = 0.0026, highClass.ultimateStrain = 0.0026;
  highClass.exponent = 1.4;
  MaterialModel dataFile = horizontal;
  dataFile.fcd = 0.83 * 30 / 1.6, dataFile.ultimateStrain = 0.0035, dataFile.steelLimit = 0.01;
  const MaterialModel models[] = {horizontal, hardening, endless, highClass, dataFile};
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> unit(0, 1);
  int compared = 0, unsettled = 0;
  for (int i = 0; i < 60; ++i) {
    SectionData s;
    s.width = 200 + 600 * unit(random), s.height = 200 + 800 * unit(random);
    s.topCover = 20 + 60 * unit(random), s.bottomCover = 20 + 60 * unit(random);
    const int layers = i % 6;  // 0: none; 1: bottom only; else both
    s.bottomSteelArea = layers >= 1 ? 200 + 3000 * unit(random) : 0;
    s.topSteelArea = layers >= 2 ? 200 + 3000 * unit(random) : 0;
    const MaterialModel& m = models[i % 5];
    const ExactDomain rectangle = prepareExactDomain(s, m);
    SectionGeometry g;
    const double b = s.width / 2, h = s.height / 2;
    g.shapes.push_back({{{-b, -h}, {b, -h}, {b, h}, {-b, h}}, {}});
    if (s.topSteelArea > 0) g.bars.push_back({{0, h - s.topCover}, s.topSteelArea, 0});
    if (s.bottomSteelArea > 0) g.bars.push_back({{0, -h + s.bottomCover}, s.bottomSteelArea, 0});
    // The same section turned a quarter turn: Mx becomes My.
    SectionGeometry turned = g;
    for (ConcreteShape& shape : turned.shapes)
      for (Point& p : shape.outline) p = {-p.y, p.x};
    for (Bar& bar : turned.bars) bar.at = {-bar.at.y, bar.at.x};
    const BiaxialDomain drawn = prepareBiaxialDomain(g, {0, 0}, m);
    const BiaxialDomain quarter = prepareBiaxialDomain(turned, {0, 0}, m);
    const double axialRange = rectangle.axialMax - rectangle.axialMin;
    EXPECT_NEAR(drawn.axialMin, rectangle.axialMin, 1e-9 * axialRange) << i;
    EXPECT_NEAR(drawn.axialMax, rectangle.axialMax, 1e-9 * axialRange) << i;
    for (int k = 0; k < 12; ++k) {
      const double n = rectangle.axialMin - 0.05 * axialRange + 1.1 * axialRange * unit(random);
      const MomentRange reach = momentRangeAt(rectangle, std::clamp(n, rectangle.axialMin, rectangle.axialMax));
      const double mEd = (k % 3 == 0 ? 0 : 1.3 * (2 * unit(random) - 1)) * std::max(reach.highest, -reach.lowest);
      const ExactCheck expected = checkExactly(rectangle, n, mEd);
      SCOPED_TRACE(std::to_string(i) + ": N " + std::to_string(n) + " M " + std::to_string(mEd));
      // The moment vector turns with the section: (M, 0) becomes (0, M).
      for (const auto& [domain, mx, my] : {std::tuple{&drawn, mEd, 0.0}, std::tuple{&quarter, 0.0, mEd}}) {
        const DrawnCheck got = checkDrawnActions(*domain, n, mx, my);
        ++compared;
        // At zero moment the drawn section's line runs along +Mx, across the turned one's plane.
        const bool sameLine = domain == &drawn || mEd != 0;
        if (std::isnan(got.exact.utilisation) || (sameLine && !got.exact.moments.exists && expected.moments.exists)) {
          ADD_FAILURE() << "not settled: η " << got.exact.utilisation;
          ++unsettled;
          continue;
        }
        if (sameLine) {
          EXPECT_EQ(got.exact.moments.exists, expected.moments.exists);
        }
        const double scale = std::max(reach.highest, -reach.lowest) + 1e-9 * axialRange;
        if (expected.moments.exists && mEd >= 0 && domain == &drawn) {
          EXPECT_NEAR(got.exact.moments.highest, expected.moments.highest, 1e-9 * scale);
          EXPECT_NEAR(got.exact.moments.lowest, expected.moments.lowest, 1e-9 * scale);
        }
        if (std::isfinite(expected.utilisation))
          EXPECT_NEAR(got.exact.utilisation, expected.utilisation, 1e-9 * expected.utilisation);
        else
          EXPECT_EQ(got.exact.utilisation, expected.utilisation);
        EXPECT_EQ(got.verified, isVerified(expected, n, mEd));
      }
    }
  }
  EXPECT_EQ(compared, 60 * 12 * 2);
  EXPECT_EQ(unsettled, 0);
}

}  // namespace

namespace {

// η scales with the action whatever its size: huge and tiny actions neither
// overflow nor underflow on the way.
TEST(BiaxialDomain, HugeAndTinyActionsScaleUtilisation) {
  const BiaxialDomain column = domainOf(
      "sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\nbarra 150 250 25\n");
  for (const auto& [n, mx, my] : {std::array<double, 3>{-1000, 150, -80}, {0, 1, 0}, {300, 0, 0}}) {
    const double eta = biaxialUtilisation(column, n, mx, my);
    ASSERT_TRUE(std::isfinite(eta));
    for (double scale : {1e-300, 1e300}) {
      const double scaled = biaxialUtilisation(column, scale * n, scale * mx, scale * my);
      EXPECT_NEAR(scaled / scale, eta, 1e-12 * eta) << scale << " " << n << " " << mx << " " << my;
    }
  }
}

}  // namespace

namespace {

// The state at failure of a drawn rectangle is the rectangle's own: its
// pivot, its edges' and bars' strains, and the neutral axis along x with
// the compressed side to its left.
TEST(BiaxialDomain, StateAtFailureOfARectangle) {
  SectionData s;
  s.width = 300, s.height = 500, s.topCover = 40, s.bottomCover = 50, s.topSteelArea = 600, s.bottomSteelArea = 1500;
  const MaterialModel m = c30B450C();
  const ExactDomain rectangle = prepareExactDomain(s, m);
  SectionGeometry g;
  g.shapes.push_back({{{-150, -250}, {150, -250}, {150, 250}, {-150, 250}}, {}});
  g.bars = {{{0, 250 - 40}, 600, 0}, {{0, -250 + 50}, 1500, 0}};
  const BiaxialDomain drawn = prepareBiaxialDomain(g, {0, 0}, m);
  for (double share : {0.02, 0.2, 0.5, 0.8, 0.97})
    for (bool highest : {true, false}) {
      const double n = rectangle.axialMax + share * (rectangle.axialMin - rectangle.axialMax);
      SCOPED_TRACE(std::to_string(n) + (highest ? " MRd+" : " MRd-"));
      const StrainPlane expected = failurePlaneAt(rectangle, n, highest);
      const DrawnFailureState got = failureStateAlong(drawn, n, 0, highest);
      ASSERT_TRUE(expected.exists && got.exists);
      EXPECT_EQ(got.pivot, expected.pivot);
      // Tension positive there, compression here; the top compressed for MRd+.
      const double compressed = -(highest ? expected.topStrain : expected.bottomStrain);
      const double other = -(highest ? expected.bottomStrain : expected.topStrain);
      EXPECT_NEAR(got.compressedStrain, compressed, 1e-12);
      // The bars' strains, each at its depth below the compressed edge: the lesser is the more stretched.
      auto below = [&](double depth) { return compressed + (other - compressed) * depth / 500; };
      const double nearBar = below(highest ? 40 : 50), farBar = below(highest ? 450 : 460);
      EXPECT_NEAR(got.stretchedBarStrain, std::min(nearBar, farBar), 1e-12);
      EXPECT_NEAR(std::remainder(got.axisDirection - (highest ? 0 : std::numbers::pi), 2 * std::numbers::pi), 0, 1e-12);
      EXPECT_TRUE(got.axisDirection >= 0 && got.axisDirection < 2 * std::numbers::pi) << got.axisDirection;
      if (compressed > 0 && other < 0) {
        EXPECT_NEAR(got.depth, 500 * compressed / (compressed - other), 1e-9);
      }
    }
}

}  // namespace

namespace {

// A section drawn at site coordinates is the same section: its area,
// centroid and checks do not depend on how far the drawing lies from the
// file's origin (the products of large coordinates lose every digit). Its
// coordinates are whole millimetres, which every double up to 1e10 holds
// exactly: a circle's vertices there would be rounded to a micrometre.
TEST(BiaxialDomain, FarCoordinatesKeepTheCentroid) {
  auto sectionAt = [](double x, double y) {
    auto at = [&](double dx, double dy) {
      char text[96];
      std::snprintf(text, sizeof text, "%.17g %.17g", x + dx, y + dy);
      return std::string(text);
    };
    const std::string text = "sezione P\nrettangolo 400 600 " + at(0, 0) + "\nforo rettangolo 100 100 " + at(0, 100) +
                             "\nbarre linea " + at(-150, -250) + " " + at(150, -250) + " 3 20\nbarre linea " +
                             at(-150, 250) + " " + at(150, 250) + " 3 20\n";
    const SectionFile file = readSectionFile(textSource(text), "sezioni.txt");
    EXPECT_EQ(file.sections.at(0).problem, "") << x << " " << y;
    return file.sections.at(0);
  };
  const NamedSection origin = sectionAt(0, 0);
  // The hole's area off the rectangle's, its centroid below: by hand.
  const double hole = 100 * 100;
  EXPECT_NEAR(origin.area, 240000 - hole, 1e-9);
  EXPECT_NEAR(origin.centroid.y, -100 * hole / (240000 - hole), 1e-9);
  const BiaxialDomain near = prepareBiaxialDomain(origin.geometry, origin.reference, c30B450C());
  const std::array<double, 3> actions[] = {{-1000, 100, 50}, {0, -150, 20}, {200, 0, -30}, {-3000, 10, 300}};
  // The numbers at the origin: a third of the resistance, not 10^4 times it.
  EXPECT_NEAR(biaxialUtilisation(near, -1000, 100, 50), 0.36, 0.05);
  for (const auto& [x, y] : {std::pair{5e8, 4.5e9}, {1e9, 1e9}, {-9.9e9, 9.9e9}, {123456.789, -987654.321}}) {
    const NamedSection far = sectionAt(x, y);
    EXPECT_NEAR(far.area, origin.area, 1e-9 * origin.area) << x << " " << y;
    EXPECT_NEAR(far.centroid.x - x, origin.centroid.x, 1e-5) << x << " " << y;
    EXPECT_NEAR(far.centroid.y - y, origin.centroid.y, 1e-5) << x << " " << y;
    const BiaxialDomain d = prepareBiaxialDomain(far.geometry, far.reference, c30B450C());
    EXPECT_NEAR(d.axialMin, near.axialMin, 1e-9 * (near.axialMax - near.axialMin));
    for (const auto& [n, mx, my] : actions)
      EXPECT_NEAR(biaxialUtilisation(d, n, mx, my), biaxialUtilisation(near, n, mx, my), 1e-9)
          << x << " " << y << ": " << n << " " << mx << " " << my;
  }
}

}  // namespace

namespace {

// The domain's tips, where the cut at N is one point: a point typed from a
// printed NRd limit is on the boundary, verified where the line along α
// passes through the tip (at M = 0 for a section symmetric about its
// reference point, at the tip's own moment for a T), and a hair of moment
// more is not; plain concrete's zero action is verified.
TEST(BiaxialDomain, APointTypedAtATipIsOnTheBoundary) {
  const BiaxialDomain column = domainOf(
      "sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\nbarra 150 250 25\n"
      "barre linea 0 -250 0 250 2 20\nbarre linea -150 -125 -150 125 3 20\nbarre linea 150 -125 150 125 3 20\n");
  for (double n : {column.axialMin, column.axialMax}) {
    SCOPED_TRACE(n);
    const DrawnCheck at = checkDrawnActions(column, n, 0, 0);
    EXPECT_TRUE(at.verified);
    EXPECT_TRUE(at.exact.moments.exists);
    EXPECT_NEAR(at.exact.moments.highest, 0, 1e-9);
    EXPECT_NEAR(at.exact.utilisation, 1, 1e-12);
    EXPECT_FALSE(checkDrawnActions(column, n, 1e-3, 0).verified);
    EXPECT_FALSE(checkDrawnActions(column, n, 0, -1e-3).verified);
    EXPECT_FALSE(checkDrawnActions(column, n + (n < 0 ? -1e-3 : 1e-3), 0, 0).verified);
    EXPECT_TRUE(failureStateAlong(column, n, 0, true).exists);
  }
  EXPECT_EQ(failureStateAlong(column, column.axialMin, 0, true).pivot, 'C');
  // A T's tip at NRd,min lies off M = 0: there the line along its own moment passes, no other.
  const BiaxialDomain tee = domainOf("sezione T\nrettangolo 1200 150 0 375\nrettangolo 300 600 0 0\n"
                                     "barre linea -100 -250 100 -250 4 24\n");
  const SectionForces tip = tee.tipMin.forces;
  ASSERT_GT(std::fabs(tip.momentX), 100);
  EXPECT_NEAR(tip.momentY, 0, 1e-9);
  EXPECT_FALSE(checkDrawnActions(tee, tee.axialMin, 0, 0).verified);
  const DrawnCheck typed = checkDrawnActions(tee, tee.axialMin, tip.momentX, 0);
  EXPECT_TRUE(typed.verified);
  EXPECT_NEAR(typed.exact.utilisation, 1, 1e-9);
  // Plain concrete: its NRd,max is 0, the zero action at its apex.
  const BiaxialDomain plain = domainOf("sezione C\nrettangolo 300 500\n");
  EXPECT_TRUE(checkDrawnActions(plain, 0, 0, 0).verified);
  EXPECT_FALSE(checkDrawnActions(plain, 0, 1e-3, 0).verified);
  // Along the cuts too: any tension leaves at the apex, and compression alone runs to NRd,min.
  EXPECT_EQ(utilisationOnSlices(plain, 10, 0, 0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(utilisationOnSlices(plain, 10, 5, -5), std::numeric_limits<double>::infinity());
  EXPECT_NEAR(utilisationOnSlices(plain, plain.axialMin / 2, 0, 0), 0.5, 1e-12);
  EXPECT_NEAR(utilisationOnSlices(column, column.axialMax / 4, 0, 0), 0.25, 1e-12);
}

}  // namespace

namespace {

// Sections where the search over the surface met its edges (a hole's
// section at N 0, a T near a crease of the pivots, plain concrete near its
// apex), turned, mirrored and moved with their actions: the same η to 1e-9.
TEST(BiaxialDomain, TurnedMirroredAndMovedCopiesAtTheSearchesEdges) {
  struct Case {
    const char* text;
    MaterialModel material;
    double n, mx, my;
  };
  MaterialModel hole = c30B450C(), tee = c30B450C(), plain = c30B450C();
  hole.fcd = 20.773606370875992, hole.hardening = 0.15 * hole.fyd / (0.075 - hole.fyd / 200000);
  tee.fcd = 61.60164271047228, tee.peakStrain = tee.ultimateStrain = 0.0026, tee.exponent = 1.4, tee.steelLimit = 0.0225;
  plain.fcd = 43.98466666666667, plain.peakStrain = 0.0024934776331359708, plain.ultimateStrain = 0.0026082214917075757;
  plain.exponent = 1.4054966544559222;
  const Case cases[] = {
      {"sezione B\npoligono -371.3 -519.4 -204.2 -468.9 -28.3 446.6\n"
       "foro poligono -271.472 -320.467 -202.478 -299.616 -129.851 78.384\n"
       "barra -244.67766058002906 -372.60852699377534 16\nbarra -244.83250628880782 -435.29399152938504 16\n"
       "barra_area -306.87673103200996 -447.67524646122604 201.06\n",
       hole, 0, 55.51709871982901, -22.206839487931603},
      {"sezione C\nrettangolo 298.4 379.7\nrettangolo 1312.9 147.5 0 -263.6\nbarre linea -102.9 143.55 102.9 143.55 4 16\n"
       "barre linea -610.15 -291.05 610.15 -291.05 8 16\nriferimento 0 -166.3006846307848\n",
       tee, 341.6282918541204, -6.408050325199954, 0},
      {"sezione H\npoligono -335.3097238430708 102.5589664353323 -308.01423472682103 -167.56546095675805 "
       "335.3097238430708 -102.5589664353323 387.39735887485347 -618.0339787073102 558.3269228747102 "
       "-600.7619159810793 426.85616369489514 700.312535954967 255.92659969503833 683.040473228736 "
       "308.01423472682103 167.56546095675805\n",
       plain, -0.17603312813599886, -0.0775973124024613, 0.02596336859838195},
  };
  for (const Case& c : cases) {
    const NamedSection section = readSectionFile(textSource(c.text), "sezioni.txt").sections.at(0);
    SCOPED_TRACE(section.name);
    const double eta = biaxialUtilisation(prepareBiaxialDomain(section.geometry, section.reference, c.material), c.n, c.mx, c.my);
    ASSERT_TRUE(std::isfinite(eta));
    // Moments about the reference turn with the section ((Mx, My) ~ ∫σ·(y, −x)); a mirror in x changes My's sign.
    auto copy = [&](auto move, bool mirror, double mx, double my) {
      SectionGeometry g = section.geometry;
      for (ConcreteShape& shape : g.shapes) {
        for (Point& p : shape.outline) p = move(p);
        for (Ring& ring : shape.holes)
          for (Point& p : ring) p = move(p);
        if (mirror) {
          std::reverse(shape.outline.begin(), shape.outline.end());
          for (Ring& ring : shape.holes) std::reverse(ring.begin(), ring.end());
        }
      }
      for (Bar& bar : g.bars) bar.at = move(bar.at);
      return biaxialUtilisation(prepareBiaxialDomain(g, move(section.reference), c.material), c.n, mx, my);
    };
    for (double turn : {0.5, 2.4, 4.0}) {
      const double cs = std::cos(turn), sn = std::sin(turn);
      EXPECT_NEAR(copy([&](Point p) { return Point{p.x * cs - p.y * sn, p.x * sn + p.y * cs}; }, false,
                       c.mx * cs - c.my * sn, c.mx * sn + c.my * cs), eta, 1e-9 * eta) << turn;
    }
    EXPECT_NEAR(copy([](Point p) { return Point{-p.x, p.y}; }, true, c.mx, -c.my), eta, 1e-9 * eta);
    EXPECT_NEAR(copy([](Point p) { return Point{p.x + 123456, p.y - 654321}; }, false, c.mx, c.my), eta, 1e-9 * eta);
  }
}

}  // namespace
