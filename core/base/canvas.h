#pragma once
// A canvas of 8-bit palette indices and the drawing of lines and bitmap text
// on it. Knows nothing of windows.

#include <cstdint>
#include <string_view>
#include <vector>

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  ///< row by row, palette indices
};

Canvas makeCanvas(int width, int height);

/// The 256-colour palette as 0xRRGGBB; the first 16 are the PC colours.
uint32_t paletteColour(int index);

enum class LineStyle { solid = 0, centre = 2 };

/// What drawing depends on: colour, line style, text style and the viewport.
struct DrawingState {
  int colour = 15;
  LineStyle lineStyle = LineStyle::solid;
  int thickness = 1;
  int textDirection = 0;  ///< 0 horizontal, 1 vertical reading upwards
  int textSize = 1;
  int viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
  bool clip = true;
};

/// Both ends included. Style "centre" follows the pattern FC78 tied to x on
/// horizontal lines, y on vertical ones, counted from the first end otherwise.
/// Thickness 3 adds the neighbours across the line. Clipped to the viewport.
void drawLine(Canvas& canvas, const DrawingState& state, int x1, int y1, int x2, int y2);

/// Text in the 8 × 8 font at the state's size and direction; left out whole
/// when its anchor corner lies outside the canvas, else clipped.
void drawText(Canvas& canvas, const DrawingState& state, int x, int y, std::string_view latin1);
