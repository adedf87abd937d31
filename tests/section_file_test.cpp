// The section file: sections as drawn, read into their geometry, and hostile
// files refused with the file, the line and what is wrong.
#include "input/section_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

SectionFile readText(const std::string& text) { return readSectionFile(textSource(text), "sezioni.txt"); }

const char* const drawnSections = R"(# the file of the sections as drawn
sezione P1
rettangolo 400 600              # b h, centred on the origin
barra -150 -250 25
barra 150 -250 25
barra -150 250 25
barra 150 250 25
barre linea 0 -250 0 250 2 20
barre linea -150 -125 -150 125 3 20
barre linea 150 -125 150 125 3 20
norma ntc2018
cls C30/37
acciaio B450C

sezione T12
rettangolo 1200 150 0 375       # the flange
rettangolo 300 600 0 0          # the web, touching it
barre linea -100 -250 100 -250 4 24
barra 0 -200 16
barra_area 0 -150 201

sezione palo
cerchio 800 64
foro cerchio 500 64
barre cerchio 0 0 325 16 20

SEZIONE parete
poligono 0 0 600 0 600 250 250 250 250 600 0 600
barre linea 50 50 550 50 4 20
riferimento 235.5263 235.5263
)";

// The issue's own file: every keyword, and values worked out by hand.
TEST(SectionFile, SectionsAsDrawn) {
  const SectionFile file = readText(drawnSections);
  ASSERT_EQ(file.problem, "");
  ASSERT_EQ(file.sections.size(), 4u);
  for (const NamedSection& s : file.sections) EXPECT_EQ(s.problem, "") << s.name;

  const NamedSection& column = *findSection(file.sections, "P1");
  EXPECT_EQ(column.geometry.bars.size(), 12u);
  EXPECT_DOUBLE_EQ(column.area, 240000);
  EXPECT_NEAR(column.centroid.x, 0, 1e-9);
  EXPECT_NEAR(column.reference.y, 0, 1e-9);
  EXPECT_NEAR(column.geometry.bars[0].area, std::numbers::pi * 25 * 25 / 4, 1e-9);
  EXPECT_TRUE(column.codeGiven);
  EXPECT_EQ(column.materials.code, DesignCode::ntc2018);
  EXPECT_EQ(column.materials.concreteClass, "C30/37");
  EXPECT_EQ(column.materials.steelGrade, "B450C");
  // n bars from end to end, ends included.
  EXPECT_DOUBLE_EQ(column.geometry.bars[4].at.y, -250);
  EXPECT_DOUBLE_EQ(column.geometry.bars[5].at.y, 250);
  EXPECT_DOUBLE_EQ(column.geometry.bars[7].at.y, 0);

  // A T cast with its slab: the shapes touch along the web's top.
  const NamedSection& tee = *findSection(file.sections, "T12");
  EXPECT_EQ(tee.geometry.shapes.size(), 2u);
  EXPECT_DOUBLE_EQ(tee.area, 1200 * 150 + 300 * 600);
  EXPECT_NEAR(tee.centroid.y, (1200 * 150 * 375.0) / (1200 * 150 + 300 * 600), 1e-9);
  EXPECT_EQ(tee.geometry.bars.back().area, 201);

  // A hollow pile: 64-sided polygons inscribed in the circles, the first vertex on +x.
  const NamedSection& pile = *findSection(file.sections, "palo");
  ASSERT_EQ(pile.geometry.shapes.size(), 1u);
  ASSERT_EQ(pile.geometry.shapes[0].holes.size(), 1u);
  EXPECT_EQ(pile.geometry.shapes[0].outline.size(), 64u);
  EXPECT_DOUBLE_EQ(pile.geometry.shapes[0].outline[0].x, 400);
  const double sector = 32 * std::sin(2 * std::numbers::pi / 64);  // the polygon's area over r²
  EXPECT_NEAR(pile.area, sector * (400.0 * 400 - 250.0 * 250), 1e-6);
  EXPECT_EQ(pile.geometry.bars.size(), 16u);
  EXPECT_DOUBLE_EQ(pile.geometry.bars[0].at.x, 325);
  EXPECT_NEAR(pile.geometry.bars[4].at.y, 325, 1e-9);

  // The L of a wall end: its centroid (235.5263158, 235.5263158), the reference as typed.
  const NamedSection& wall = *findSection(file.sections, "parete");
  EXPECT_DOUBLE_EQ(wall.area, 600 * 250 + 250 * 350);
  EXPECT_NEAR(wall.centroid.x, 235.5263158, 1e-7);
  EXPECT_NEAR(wall.centroid.y, 235.5263158, 1e-7);
  EXPECT_TRUE(wall.referenceGiven);
  EXPECT_DOUBLE_EQ(wall.reference.x, 235.5263);
  EXPECT_EQ(findSection(file.sections, "nessuna"), nullptr);
}

// Hostile files: every fault named with the file and its line, for the
// section it spoils, never a section that could be checked.
TEST(SectionFile, FaultsNameTheFileAndTheLine) {
  const struct {
    const char* body;  // after "sezione S\n" (line 1)
    const char* problem;
  } cases[] = {
      {"poligono 0 0 100 100 100 0 0 100\n", "sezioni.txt, riga 2: il contorno interseca se stesso"},
      {"poligono 0 0 100 0 50 0 50 50\n", "sezioni.txt, riga 2: il contorno torna su se stesso"},
      {"poligono 0 0 100 0 200 0\n", "sezioni.txt, riga 2: il contorno torna su se stesso"},
      {"rettangolo 100 100\nrettangolo 100 100 50 0\n", "sezioni.txt, riga 3: la forma si sovrappone a un'altra"},
      {"rettangolo 100 100\nrettangolo 100 100\n", "sezioni.txt, riga 3: la forma si sovrappone a un'altra"},
      {"rettangolo 200 100\nrettangolo 100 100 50 0\n", "riga 3: la forma si sovrappone"},
      {"rettangolo 100 100\nfor cerchio 10 8\n", "riga 3: parola chiave sconosciuta \"for\""},
      {"rettangolo 100 100\nforo rettangolo 50 50 40 0\n", "sezioni.txt, riga 3: il foro esce dalla sua forma"},
      {"rettangolo 100 100\nforo cerchio 40 16 -20 0\nforo cerchio 40 16 10 0\n", "riga 4: il foro si sovrappone"},
      {"rettangolo 100 100\nbarra 60 0 10\n", "sezioni.txt, riga 3: barra in (60, 0) fuori dal calcestruzzo"},
      {"rettangolo 100 100\nforo cerchio 50 16\nbarra 0 0 10\n", "sezioni.txt, riga 4: barra in (0, 0) dentro un foro"},
      {"rettangolo 100 100\nbarra 10 10 10\nbarra 20 20 10\nbarra 10 10 12\n", "riga 5: due barre nello stesso punto (10, 10)"},
      {"rettangolo 0 100\n", "sezioni.txt, riga 2: b = 0 deve essere positivo"},
      {"rettangolo 100 -5\n", "riga 2: h = -5 deve essere positivo"},
      {"rettangolo 100 100\nbarra 0 0 -12\n", "riga 3: \xc3\x98 = -12 deve essere positivo"},
      {"rettangolo 100 100\nbarra_area 0 0 0\n", "riga 3: A = 0 deve essere positivo"},
      {"cerchio 100 2\n", "riga 2: lati = 2: un numero intero da 3 a 1024"},
      {"cerchio 100 6.5\n", "riga 2: lati = 6.5"},
      {"rettangolo 1O0 100\n", "sezioni.txt, riga 2: \"1O0\" non \xc3\xa8 un numero"},
      {"rettangolo 100 1e999\n", "riga 2: valore non finito"},
      {"rettangolo 100\n", "riga 2: servono b h oppure b h x y"},
      {"rettangolo 100 100 5\n", "riga 2: servono b h oppure b h x y"},
      {"poligono 0 0 100 0 100\n", "riga 2: servono almeno 3 vertici x y"},
      {"poligono 0 0 100 0 100 100 0\n", "riga 2: le coordinate dei vertici vanno a coppie x y"},
      {"quadrato 100\n", "sezioni.txt, riga 2: parola chiave sconosciuta \"quadrato\""},
      {"barra 0 0 10\n", "sezioni.txt, riga 1: la sezione non ha calcestruzzo"},
      {"rettangolo 100 100\nbarre linea 0 0 10 0 1 10\n", "riga 3: n = 1: un numero intero da 2 a 1000"},
      {"rettangolo 100 100\nbarre spirale 0 0 10\n", "riga 3: barre linea oppure barre cerchio"},
      {"rettangolo 100 100\nforo triangolo 1 2\n", "riga 3: un foro \xc3\xa8 un cerchio, un poligono o un rettangolo"},
      {"rettangolo 100 100\nnorma ec3\n", "riga 3: \"ec3\" non \xc3\xa8 una norma"},
      {"rettangolo 100 100\ncls\n", "riga 3: serve un valore per cls"},
      {"rettangolo 100 100\ngamma_c uno\n", "riga 3: \"uno\" non \xc3\xa8 un numero"},
      {"rettangolo 100 100\nriferimento 1\n", "riga 3: servono x y"},
      // Slips that would give a verdict from null or absurd values.
      {"rettangolo 400 600\nbarra 0 0 2000\n", "riga 3: l'area delle barre supera quella del calcestruzzo"},
      {"rettangolo 400 600\nbarra 0 0 20\nbarra_area 0 100 300000\n", "riga 4: l'area delle barre supera"},
      {"rettangolo 400 600\nbarra_area 0 0 1e308\n", "riga 3: l'area delle barre supera"},
      {"rettangolo 400 600\nforo rettangolo 400 600\n", "riga 2: i fori tolgono tutto il calcestruzzo della forma"},
      {"rettangolo 1e80 1e80\n", "riga 2: coordinata oltre \xc2\xb1" "1e10 mm"},
      {"rettangolo 100 100\nrettangolo 100 100 2e10 0\n", "riga 3: coordinata oltre"},
      {"rettangolo 100 100\nbarra 0 0 10\nbarra 2e10 0 10\n", "riga 4: coordinata oltre"},
      {"rettangolo 2e7 100\n", "riga 2: la sezione supera 1e7 mm (10 km) di lato"},
      {"rettangolo 100 100\nrettangolo 100 100 0 1e7\n", "riga 3: la sezione supera 1e7 mm"},
      {"rettangolo 100 100\nriferimento 1e300 0\n", "riga 3: il punto di riferimento dista dal baricentro oltre 1000 volte"},
      {"rettangolo 100 100\nbarra 0 0 10\nriferimento 0 80000\nnorma ec2\n", "riga 4: il punto di riferimento"},
  };
  for (const auto& c : cases) {
    const SectionFile file = readText(std::string("sezione S\n") + c.body);
    ASSERT_EQ(file.sections.size(), 1u) << c.body;
    EXPECT_NE(file.sections[0].problem.find(c.problem), std::string::npos) << c.body << "\n" << file.sections[0].problem;
  }
  // A name given twice spoils both; the others stay sound.
  const SectionFile twice = readText("sezione A\nrettangolo 10 10\nsezione B\nrettangolo 10 10\nsezione A\nrettangolo 20 20\n");
  ASSERT_EQ(twice.sections.size(), 3u);
  EXPECT_NE(twice.sections[2].problem.find("riga 5: la sezione A \xc3\xa8 gi\xc3\xa0 definita alla riga 1"), std::string::npos);
  EXPECT_NE(twice.sections[0].problem.find("riga 1: la sezione A \xc3\xa8 definita di nuovo alla riga 5"), std::string::npos);
  EXPECT_EQ(twice.sections[1].problem, "");
  // Text before any section, and a section without a name.
  EXPECT_EQ(readText("rettangolo 10 10\n").problem, "sezioni.txt, riga 1: \"rettangolo\" prima di una riga \"sezione NOME\"");
  EXPECT_NE(readText("sezione   # no name\n").sections[0].problem.find("la sezione non ha nome"), std::string::npos);
  // A shape touching another along an edge, a hole touching nothing, a bar on the outline: sound.
  const SectionFile sound = readText("sezione L\nrettangolo 100 100\nrettangolo 100 100 100 0\n"
                                     "foro rettangolo 20 20 100 0\nbarra 50 0 10\nbarra -50 50 8\n");
  EXPECT_EQ(sound.sections[0].problem, "");
  // A core standing in a hollow pile's hole, with a hole of its own: both shapes' concrete, the bars in either.
  const SectionFile core = readText("sezione C\ncerchio 1000 64\nforo cerchio 800 64\ncerchio 400 32 0 100\n"
                                    "foro cerchio 200 16 0 100\nbarra 0 -50 20\nbarre cerchio 0 0 450 8 16\n");
  ASSERT_EQ(core.sections[0].problem, "");
  ASSERT_EQ(core.sections[0].geometry.shapes.size(), 2u);
  EXPECT_EQ(core.sections[0].geometry.shapes[0].holes.size(), 1u);
  EXPECT_EQ(core.sections[0].geometry.shapes[1].holes.size(), 1u);
  auto polygonArea = [](double d, int sides) { return sides * d * d / 8 * std::sin(2 * std::numbers::pi / sides); };
  EXPECT_NEAR(core.sections[0].area,
              polygonArea(1000, 64) - polygonArea(800, 64) + polygonArea(400, 32) - polygonArea(200, 16), 1e-6);
  EXPECT_NE(readText("sezione C\ncerchio 1000 64\nforo cerchio 800 64\ncerchio 400 32\nbarra 0 300 20\n")
                .sections[0].problem.find("riga 5: barra in (0, 300) dentro un foro"), std::string::npos);
  EXPECT_NE(readText("sezione C\ncerchio 1000 64\nforo cerchio 800 64\ncerchio 900 32\n")
                .sections[0].problem.find("riga 4: la forma si sovrappone a un'altra"), std::string::npos);
  // At the edges of the ranges: a reference a few sizes away, a section 10 km wide, steel just under the concrete.
  for (const char* body : {"rettangolo 100 100\nriferimento 0 60000\n", "rettangolo 1e7 100\n",
                           "rettangolo 100 100 -9999999900 9999999900\nforo rettangolo 50 50 -9999999900 9999999900\n"
                           "barra_area -9999999900 9999999860 7499\n"}) {
    EXPECT_EQ(readText(std::string("sezione S\n") + body).sections[0].problem, "") << body;
  }
}


// Files that would take the batch forever are refused quickly.
TEST(SectionFile, SizesAreBounded) {
  std::string many = "sezione G\npoligono";
  for (int k = 0; k < 5000; ++k) many += " " + std::to_string(k) + " " + std::to_string(k % 2);
  EXPECT_NE(readText(many + "\n").sections[0].problem.find("troppi valori: al massimo 8192"), std::string::npos);
  std::string circles;
  for (int k = 0; k < 70; ++k) circles += "sezione C" + std::to_string(k) + "\ncerchio 100 1024\n";
  const SectionFile file = readText(circles);
  EXPECT_EQ(file.sections[0].problem, "");
  EXPECT_NE(file.sections[69].problem.find("vertici nel file"), std::string::npos) << file.sections[69].problem;
  std::string bars = "sezione B\ncerchio 10000 64\n";
  for (int k = 0; k < 11; ++k) bars += "barre cerchio 0 0 " + std::to_string(100 + 10 * k) + " 1000 1\n";
  EXPECT_NE(readText(bars).sections[0].problem.find("oltre 10000 barre"), std::string::npos);
  EXPECT_NE(readText("sezione X\n" + std::string(70000, 'x') + "\n").sections[0].problem.find("riga di oltre"),
            std::string::npos);
  // A file's bars together: a megabyte of "barre" lines must not take gigabytes.
  std::string many_bars;
  for (int s = 0; s < 14; ++s) {
    many_bars += "sezione B" + std::to_string(s) + "\nrettangolo 20000 20000\n";
    for (int k = 0; k < 10; ++k) many_bars += "barre linea -9000 " + std::to_string(-9000 + 1000 * k) + " 9000 " + std::to_string(-9000 + 1000 * k) + " 1000 1\n";
  }
  const SectionFile full = readText(many_bars);
  EXPECT_EQ(full.sections[12].problem, "");
  EXPECT_NE(full.sections[13].problem.find("riga 160: oltre 131072 barre nel file"), std::string::npos) << full.sections[13].problem;
  EXPECT_TRUE(full.sections[13].geometry.bars.empty());
  // A polygon exported point by point along its edges: the same concrete, its corners alone.
  std::string edges = "sezione E\npoligono";
  for (int k = 0; k < 100; ++k) edges += " " + std::to_string(4 * k) + " 0";
  for (int k = 0; k < 100; ++k) edges += " 400 " + std::to_string(6 * k);
  edges += " 400 600 200 600 0 600 0 300\n";
  const NamedSection merged = readText(edges).sections[0];
  ASSERT_EQ(merged.problem, "");
  EXPECT_EQ(merged.geometry.shapes[0].outline.size(), 4u);
  EXPECT_DOUBLE_EQ(merged.area, 240000);
}

}  // namespace

#include "domain/plane_integration.h"
#include "domain/section_data.h"
#include "tests/worked_example.h"

#include <random>

namespace {

/// The worked example's rectangle as drawn: centred on the origin, its two layers as one bar each.
SectionGeometry drawnRectangle(const SectionData& s) {
  SectionGeometry g;
  g.shapes.push_back({{{-s.width / 2, -s.height / 2}, {s.width / 2, -s.height / 2}, {s.width / 2, s.height / 2},
                       {-s.width / 2, s.height / 2}}, {}});
  g.bars.push_back({{0, s.height / 2 - s.topCover}, s.topSteelArea, 0});
  g.bars.push_back({{0, -s.height / 2 + s.bottomCover}, s.bottomSteelArea, 0});
  return g;
}

SectionGeometry turned(SectionGeometry g, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](Point& p) { p = {c * p.x - s * p.y, s * p.x + c * p.y}; };
  for (ConcreteShape& shape : g.shapes) {
    for (Point& p : shape.outline) turn(p);
    for (Ring& hole : shape.holes)
      for (Point& p : hole) turn(p);
  }
  for (Bar& b : g.bars) turn(b.at);
  return g;
}

// A plane over a drawn rectangle gives the rectangle engine's N and M, and
// the same N and |M| however the section and its plane are turned; a
// section drawn as one polygon or as pieces touching gives the same forces.
TEST(PlaneIntegration, AgreesWithTheRectangleEngineWhateverTheTurn) {
  std::mt19937 random(11);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  for (double exponent : {2.0, 1.43744, 1.75}) {
    SectionData s = workedExample();
    MaterialModel m = fileMaterial(s);
    m.exponent = exponent;
    m.peakStrain = exponent == 2 ? 0.002 : 0.0024;
    const ExactDomain domain = prepareExactDomain(s, m);
    const SectionGeometry g = drawnRectangle(s);
    for (int k = 0; k < 400; ++k) {
      const double top = uniform(-0.01, 0.0035), bottom = uniform(-0.01, 0.0035);
      const DomainNode expected = evaluatePlane(domain, top, bottom);
      const PlaneStrain plane{(top + bottom) / 2, 0, (top - bottom) / s.height};
      const SectionForces f = integratePlane(g, {0, 0}, m, plane);
      SCOPED_TRACE(std::to_string(top) + " " + std::to_string(bottom));
      EXPECT_NEAR(f.axialForce, expected.axialForce, 1e-12 * 3000);
      EXPECT_NEAR(f.momentX, expected.moment, 1e-12 * 300);
      EXPECT_NEAR(f.momentY, 0, 1e-12 * 300);
      const double angle = uniform(0, 2 * std::numbers::pi);
      const PlaneStrain turnedPlane{plane.at, -std::sin(angle) * plane.slopeY, std::cos(angle) * plane.slopeY};
      const SectionForces t = integratePlane(turned(g, angle), {0, 0}, m, turnedPlane);
      EXPECT_NEAR(t.axialForce, expected.axialForce, 1e-12 * 3000);
      EXPECT_NEAR(std::hypot(t.momentX, t.momentY), std::fabs(expected.moment), 1e-12 * 300);
    }
  }
  // The L of a wall end: one polygon, or two rectangles along a common edge.
  SectionGeometry one, two;
  one.shapes.push_back({{{0, 0}, {600, 0}, {600, 250}, {250, 250}, {250, 600}, {0, 600}}, {}});
  two.shapes.push_back({{{0, 0}, {600, 0}, {600, 250}, {0, 250}}, {}});
  two.shapes.push_back({{{0, 250}, {250, 250}, {250, 600}, {0, 600}}, {}});
  MaterialModel m = fileMaterial(workedExample());
  for (int k = 0; k < 200; ++k) {
    const PlaneStrain plane{uniform(-0.003, 0.003), uniform(-2e-5, 2e-5), uniform(-2e-5, 2e-5)};
    const Point reference{235.5263158, 235.5263158};
    const SectionForces a = integratePlane(one, reference, m, plane), b = integratePlane(two, reference, m, plane);
    EXPECT_NEAR(a.axialForce, b.axialForce, 1e-9 * 4000);
    EXPECT_NEAR(a.momentX, b.momentX, 1e-9 * 500);
    EXPECT_NEAR(a.momentY, b.momentY, 1e-9 * 500);
  }
  // Uniform compression at εc2: the whole gross area at fcd, no moment about the centroid.
  const SectionForces uniformly = integratePlane(one, {235.5263157894737, 235.5263157894737}, m, {0.002, 0, 0});
  EXPECT_NEAR(uniformly.axialForce, -m.fcd * 237500 / 1000, 1e-9);
  EXPECT_NEAR(uniformly.momentX, 0, 1e-9);
  EXPECT_NEAR(uniformly.momentY, 0, 1e-9);
}

}  // namespace
