// The domain plot on an in-memory 1920 × 1017 canvas.
#include "output/domain_plot.h"
#include "base/canvas.h"
#include "tests/worked_example.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int blue = 9, red = 4, grey = 7, cyan = 11, green = 10;

struct DomainPlotTest : ::testing::Test {
  SectionData section = workedExample();
  DomainNodes nodes = computeDomainNodes(section);

  Canvas canvas;

  const Canvas& draw() {
    canvas = makeCanvas(1920, 1017);
    drawDomainPlot(canvas, section, nodes);
    return canvas;
  }
};

int at(const Canvas& c, int x, int y) { return c.pixels[static_cast<size_t>(y * c.width + x)]; }

/// Pixels of `colour` inside [x1, x2] × [y1, y2], and in a frame of `margin` around it.
std::pair<int, int> countInAndAround(const Canvas& c, int colour, int x1, int y1, int x2, int y2, int margin) {
  int inside = 0, around = 0;
  for (int y = y1 - margin; y <= y2 + margin; ++y)
    for (int x = x1 - margin; x <= x2 + margin; ++x) {
      if (at(c, x, y) != colour) continue;
      (x >= x1 && x <= x2 && y >= y1 && y <= y2 ? inside : around)++;
    }
  return {inside, around};
}

TEST_F(DomainPlotTest, WorkedExamplePositions) {
  PlotLayout layout = layOutPlot(section, nodes, 1919, 1016);
  EXPECT_EQ(layout.x0, 1437);
  EXPECT_EQ(layout.y0, 508);
  const struct {
    int node, x, y;
  } expected[] = {{1, 1765, 484}, {4, 1099, 215}, {5, 706, 348}, {7, 315, 532}, {10, 1005, 801}};
  for (auto e : expected) {
    EXPECT_EQ(layout.nodes[e.node - 1].x, e.x) << e.node;
    EXPECT_EQ(layout.nodes[e.node - 1].y, e.y) << e.node;
  }
  EXPECT_EQ(layout.design.x, 1437 - 400);
  EXPECT_EQ(layout.design.y, 508 - 200);
}

TEST_F(DomainPlotTest, DesignPointRoundsHalvesToEven) {
  const struct {
    double nsd, msd;
    int64_t dx, dy;
    const char* label;
  } cases[] = {{-1251.25, 100.5, -500, -100, "-1251"}, {-1248.75, -100.5, -500, 100, "-1248"},
               {1.25, 2.5, 0, -2, "1"}, {3.75, -0.5, 2, 0, "3"}};
  for (auto c : cases) {
    section.designAxialForce = c.nsd;
    section.designMoment = c.msd;
    PlotLayout layout = layOutPlot(section, nodes, 1919, 1016);
    EXPECT_EQ(layout.design.x, 1437 + c.dx) << c.nsd;
    EXPECT_EQ(layout.design.y, 508 + c.dy) << c.msd;
    EXPECT_EQ(plotLabel(c.nsd), c.label);
  }
}

TEST(PlotLabel, CutsToSixCharacters) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double v;
    const char* text;
  } cases[] = {{-1234567.8, "-12345"}, {-123456, "-12345"}, {999999.9, "999999"}, {123.9, "123"}, {-0.7, "0"},
               {0, "0"}, {-0.0, "0"}, {821.86, "821"}, {-2806.07, "-2806"}, {1e23, "999999"},
               {-1e300, "-10000"}, {std::numeric_limits<double>::quiet_NaN(), "Nan"}, {inf, "+Inf"}, {-inf, "-Inf"}};
  for (auto c : cases) EXPECT_EQ(plotLabel(c.v), c.text) << c.v;
}

TEST_F(DomainPlotTest, AxesPolygonCrossAndLabels) {
  const Canvas& c = draw();
  for (int x : {0, 500, 1436, 1800}) EXPECT_EQ(at(c, x, 508), blue) << x;
  for (int y : {0, 300, 1016}) EXPECT_EQ(at(c, 1437, y), blue) << y;
  EXPECT_EQ(at(c, 1919 - 10, 508 - 10), blue);  // arrow head of the N axis
  for (auto [x, y] : {std::pair{1765, 484}, {1099, 215}, {706, 348}, {315, 532}, {1005, 801}})
    EXPECT_EQ(at(c, x, y), red) << x << "," << y;
  // The cross: 21 pixels each way around the design point (1037, 308), thick.
  EXPECT_EQ(at(c, 1037, 298), green);
  EXPECT_EQ(at(c, 1038, 318), green);
  EXPECT_EQ(at(c, 1027, 309), green);
  EXPECT_NE(at(c, 1037, 296), green);

  // Centre lines from nodes 4 and 1 to the axes, dashed by x or y.
  EXPECT_EQ(at(c, 1200, 215), grey);  // 1200 % 16 = 0: a dash
  EXPECT_EQ(at(c, 1206, 215), 0);     // 1206 % 16 = 6: a gap
  // Labels: node 4 "293" at (1442, 200), node 10 "-293" at (1442, 786).
  auto [in4, out4] = countInAndAround(c, grey, 1442, 200, 1442 + 3 * 16 - 1, 215, 3);
  EXPECT_GT(in4, 0);
  EXPECT_EQ(out4, 0);
  auto [in10, out10] = countInAndAround(c, grey, 1442, 786, 1442 + 4 * 16 - 1, 801, 3);
  EXPECT_GT(in10, 0);
  EXPECT_EQ(out10, 0);
  // Node 1's vertical label covers columns 1749-1764 and rows 514-561; the
  // centre line at column 1765 ends on the axis, above the label.
  auto [in1, out1] = countInAndAround(c, grey, 1749, 514, 1764, 561, 4);
  EXPECT_GT(in1, 0);
  EXPECT_EQ(out1, 0);
  // Its first character, the "8", is in the lowest cell: the same pixels as an "8" alone there.
  Canvas eight = makeCanvas(1920, 1017);
  DrawingState vertical;
  vertical.viewRight = 1919, vertical.viewBottom = 1016, vertical.textDirection = 1, vertical.textSize = 2;
  vertical.colour = grey;
  drawText(eight, vertical, 1765, 545, "8");
  for (int y = 546; y <= 561; ++y)
    for (int x = 1749; x <= 1764; ++x) EXPECT_EQ(at(c, x, y) == grey, at(eight, x, y) == grey) << x << "," << y;
  // Node 7's label is anchored at (310, 513): columns 294-309.
  auto [in7, out7] = countInAndAround(c, grey, 294, 514, 309, 514 + 5 * 16 - 1, 4);
  EXPECT_GT(in7, 0);
  EXPECT_EQ(out7, 0);
}

TEST_F(DomainPlotTest, TitleInTheBitmapFontWithoutTheStrokedFont) {
  const Canvas& c = draw();
  auto [inside, around] = countInAndAround(c, cyan, 10, 10, 409, 25, 8);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(around, 0);
  // The last cell, "]", at columns 394-409.
  EXPECT_GT(countInAndAround(c, cyan, 394, 10, 409, 25, 0).first, 0);
  EXPECT_GT(countInAndAround(c, 14, 10, 30, 10 + 29 * 16 - 1, 45, 0).first, 0);
  EXPECT_EQ(countInAndAround(c, 14, 10, 26, 10 + 29 * 16 - 1, 29, 0).first, 0);
}

TEST_F(DomainPlotTest, LabelNearTheTopIsLeftOutButItsLineIsDrawn) {
  section.momentScale = nodes[3].moment / 498.5;  // node 4 on row 10: its label would start on row -5
  const Canvas& c = draw();
  PlotLayout layout = layOutPlot(section, nodes, 1919, 1016);
  ASSERT_EQ(layout.nodes[3].y, 10);
  EXPECT_EQ(at(c, 1200, 10), grey);  // 1200 % 16 = 0: a dash
  auto [labelPixels, unused] = countInAndAround(c, grey, 1442, 0, 1500, 30, 0);
  EXPECT_EQ(labelPixels, 0);
}

TEST_F(DomainPlotTest, FarNodesAreClippedNotWrapped) {
  section.axialScale = section.momentScale = 1;
  nodes = {};
  nodes[0] = {1e6, 1e6};  // P1 a million pixels up and right; the lines to it go at 45 degrees
  const Canvas& c = draw();
  EXPECT_EQ(at(c, 1437 + 300, 508 - 300), red);
  EXPECT_EQ(at(c, 1437 + 480, 508 - 480), red);
  // A wrapped line would come back into the canvas elsewhere.
  EXPECT_EQ(countInAndAround(c, red, 0, 520, 1400, 1000, 0).first, 0);
}

TEST_F(DomainPlotTest, NonFiniteAndHugeValuesDrawWithoutHarm) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double scale : {0.0, 1e-300, inf, std::numeric_limits<double>::quiet_NaN()}) {
    section.axialScale = scale;
    section.momentScale = scale;
    nodes[2] = {std::numeric_limits<double>::quiet_NaN(), inf};
    nodes[5] = {1e300, -1e300};
    section.designAxialForce = -inf;
    const Canvas& c = draw();
    EXPECT_EQ(at(c, 1437, 5), blue) << scale;
    EXPECT_GT(countInAndAround(c, green, 225, 976, 300, 992, 0).first, 0) << "the -Inf label";
  }
}

}  // namespace
