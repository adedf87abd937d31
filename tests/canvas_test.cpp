// Drawing on an in-memory canvas, pixel by pixel.
#include "base/canvas.h"

#include <gtest/gtest.h>

#include <tuple>
#include <set>

namespace {

struct Pixel {
  int x, y;
  // Compares y before x, so a set runs row by row and begin() is the leftmost pixel of the topmost
  // row; the viewport test relies on this.
  auto operator<=>(const Pixel& o) const { return std::tie(y, x) <=> std::tie(o.y, o.x); }
  bool operator==(const Pixel&) const = default;
};

std::set<Pixel> setPixels(const Canvas& canvas) {
  std::set<Pixel> set;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x)
      if (canvas.pixels[static_cast<size_t>(y * canvas.width + x)] != 0) set.insert({x, y});
  return set;
}

// The view limits are inclusive, hence the - 1: a canvas 64 wide ends at column 63.
DrawingState stateFor(const Canvas& canvas) {
  DrawingState state;
  state.viewRight = canvas.width - 1;
  state.viewBottom = canvas.height - 1;
  return state;
}

// x and y must lie on the canvas: the index is row-major, so x == width would read the next row's
// first pixel.
bool isSet(const Canvas& canvas, int x, int y) {
  return canvas.pixels[static_cast<size_t>(y * canvas.width + x)] != 0;
}

TEST(Canvas, CentreLinePatternIsTiedToCanvasCoordinates) {
  Canvas canvas = makeCanvas(64, 64);
  DrawingState state = stateFor(canvas);
  state.lineStyle = LineStyle::centre;
  drawLine(canvas, state, 40, 3, 5, 3);  // drawn right to left: the pattern still follows x
  drawLine(canvas, state, 60, 7, 60, 50);
  // Indexed by coordinate % 16. Pixel 40 gives index 8, a gap; a pattern counted from the line's
  // start would light it.
  const char* pattern = "1111110001111000";
  for (int x = 5; x <= 40; ++x) EXPECT_EQ(isSet(canvas, x, 3), pattern[x % 16] == '1') << "x " << x;
  for (int y = 7; y <= 50; ++y) EXPECT_EQ(isSet(canvas, 60, y), pattern[y % 16] == '1') << "y " << y;
  // Columns 4 and 41 fall on dashes (indices 4 and 9), so blanks here prove that the line ended,
  // not that a gap follows.
  EXPECT_FALSE(isSet(canvas, 4, 3));
  EXPECT_FALSE(isSet(canvas, 41, 3));
}

TEST(Canvas, DiagonalPatternCountsFromTheFirstEnd) {
  Canvas canvas = makeCanvas(64, 64);
  DrawingState state = stateFor(canvas);
  state.lineStyle = LineStyle::centre;
  drawLine(canvas, state, 10, 10, 30, 30);
  // Indexed by steps from the start: i = 3 is lit, though its coordinate 13 would fall in a gap.
  const char* pattern = "1111110001111000";
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(isSet(canvas, 10 + i, 10 + i), pattern[i % 16] == '1') << i;
}

TEST(Canvas, ThickLines) {
  Canvas canvas = makeCanvas(40, 40);
  DrawingState state = stateFor(canvas);
  state.thickness = 3;
  drawLine(canvas, state, 5, 5, 9, 5);
  // Five columns by three rows: thickness widens the line across its direction and adds nothing at
  // the ends.
  EXPECT_EQ(setPixels(canvas).size(), 15u);
  for (int x = 5; x <= 9; ++x)
    for (int y = 4; y <= 6; ++y) EXPECT_TRUE(isSet(canvas, x, y));

  canvas = makeCanvas(40, 40);
  drawLine(canvas, state, 20, 10, 20, 12);
  std::set<Pixel> vertical = setPixels(canvas);
  EXPECT_EQ(vertical, (std::set<Pixel>{{19, 10}, {20, 10}, {21, 10}, {19, 11}, {20, 11}, {21, 11},
                                       {19, 12}, {20, 12}, {21, 12}}));

  // Steeper than 45 degrees: neighbours left and right of each pixel.
  canvas = makeCanvas(40, 40);
  drawLine(canvas, state, 10, 10, 12, 16);
  for (Pixel p : setPixels(canvas)) EXPECT_TRUE(p.y >= 10 && p.y <= 16) << p.x << "," << p.y;
  EXPECT_TRUE(isSet(canvas, 9, 10) && isSet(canvas, 11, 10));
  EXPECT_TRUE(isSet(canvas, 11, 16) && isSet(canvas, 13, 16));

  // 45 degrees or flatter: neighbours above and below.
  canvas = makeCanvas(40, 40);
  drawLine(canvas, state, 10, 10, 16, 12);
  for (Pixel p : setPixels(canvas)) EXPECT_TRUE(p.x >= 10 && p.x <= 16) << p.x << "," << p.y;
  EXPECT_TRUE(isSet(canvas, 10, 9) && isSet(canvas, 10, 11));
}

TEST(Canvas, LinesAreClippedToTheViewport) {
  Canvas canvas = makeCanvas(20, 20);
  DrawingState state = stateFor(canvas);
  drawLine(canvas, state, -5, 3, 30, 3);
  EXPECT_EQ(setPixels(canvas).size(), 20u);
  canvas = makeCanvas(20, 20);
  // Both lines span rows of the canvas but stay left of column 0 or right of column 19, so x alone
  // must reject them.
  drawLine(canvas, state, -10, -10, -1, 30);
  drawLine(canvas, state, 21, 0, 40, 19);
  EXPECT_TRUE(setPixels(canvas).empty());
  state.viewLeft = 5, state.viewTop = 5, state.viewRight = 9, state.viewBottom = 9;
  // The corner offset turns x -5..10 into 0..15, which is then clipped to columns 5..9: five
  // pixels.
  drawLine(canvas, state, -5, 0, 10, 0);  // relative to the viewport's corner: row 5
  std::set<Pixel> set = setPixels(canvas);
  ASSERT_EQ(set.size(), 5u);
  EXPECT_EQ(set.begin()->x, 5);
  EXPECT_EQ(set.begin()->y, 5);
}

TEST(Canvas, VerticalTextTurnsCounterClockwiseAndReadsUpwards) {
  Canvas canvas = makeCanvas(64, 64);
  DrawingState state = stateFor(canvas);
  state.textDirection = 1;
  drawText(canvas, state, 20, 10, "FF");
  // Columns x-8 to x-1, rows y+1 to y+16.
  for (Pixel p : setPixels(canvas)) EXPECT_TRUE(p.x >= 12 && p.x <= 19 && p.y >= 11 && p.y <= 26);
  // The F's stem (glyph column 1) lies along row 6 of each cell, its top bar
  // (glyph row 0) along the cell's left column, reaching up from the stem.
  for (int cellTop : {11, 19}) {
    // Glyph row r lands in column 12 + r and glyph column c in row cellTop + 7 - c, so the stem, c
    // = 1, is row cellTop + 6. Column 19 holds glyph row 7, which is blank.
    for (int x = 12; x <= 18; ++x) EXPECT_TRUE(isSet(canvas, x, cellTop + 6)) << x;
    for (int y = cellTop + 2; y <= cellTop + 6; ++y) EXPECT_TRUE(isSet(canvas, 12, y)) << y;
    EXPECT_FALSE(isSet(canvas, 19, cellTop + 6));
    EXPECT_FALSE(isSet(canvas, 13, cellTop + 2));
  }
}

TEST(Canvas, FirstCharacterOfVerticalTextIsInTheLowestCell) {
  Canvas one = makeCanvas(64, 64), two = makeCanvas(64, 64);
  DrawingState state = stateFor(one);
  state.textDirection = 1;
  state.textSize = 2;
  drawText(one, state, 40, 5, "8");
  // At size 2 a cell is 16 pixels, and y gives the top of the whole text. Two characters need 32
  // rows, so starting 16 higher keeps the bottom at row 21 in both drawings.
  drawText(two, state, 40, 5 - 16, "81");  // the "8" lands in the same, lowest, cell
  std::set<Pixel> eight = setPixels(one), both = setPixels(two);
  // Only a subset check, because the "1" may add pixels of its own to the second canvas.
  for (Pixel p : eight) EXPECT_TRUE(both.count(p)) << p.x << "," << p.y;
  for (Pixel p : eight) EXPECT_TRUE(p.x >= 24 && p.x <= 39 && p.y >= 6 && p.y <= 21);
}

TEST(Canvas, TextAnchorOutsideLeavesTheTextOut) {
  Canvas canvas = makeCanvas(40, 40);
  DrawingState state = stateFor(canvas);
  // An anchor one pixel off drops the whole string: plain clipping would still show the "B", whose
  // cell starts at column 7.
  drawText(canvas, state, -1, 0, "AB");
  drawText(canvas, state, 0, 40, "AB");
  state.textDirection = 1;
  drawText(canvas, state, 7, 0, "A");    // anchor x = 7 - 8 < 0
  drawText(canvas, state, 20, 32, "A");  // anchor y = 32 + 8 > 39
  EXPECT_TRUE(setPixels(canvas).empty());
  // An anchor inside: drawn, and clipped at the edge.
  state.textDirection = 0;
  drawText(canvas, state, 36, 0, "MM");
  // Pixels running past column 39 without clipping would wrap to the start of the next row, where
  // x is below 36.
  for (Pixel p : setPixels(canvas)) EXPECT_GE(p.x, 36);
  EXPECT_FALSE(setPixels(canvas).empty());
}

TEST(Canvas, FontHasEveryPrintableLatin1Character) {
  // Starts after the space, which is blank, and skips delete, the control codes and the no-break
  // space. Where char is signed, codes from 0xa1 reach drawText as negative values, so the glyph
  // lookup has to cope with them.
  for (int c = 0x21; c <= 0xff; ++c) {
    if (c >= 0x7f && c <= 0xa0) continue;
    Canvas canvas = makeCanvas(8, 8);
    drawText(canvas, stateFor(canvas), 0, 0, std::string(1, static_cast<char>(c)));
    EXPECT_FALSE(setPixels(canvas).empty()) << std::hex << c;
  }
}

}  // namespace
