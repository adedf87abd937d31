/*
 * Draws lines and bitmap text as palette indices into a pixel buffer held row by row. Each drawing
 * call first moves its coordinates by the viewport's origin, then takes a Pen from penFor, which
 * settles the allowed rectangle once. Every pixel goes through Pen::plot, so the drawing loops may
 * run past the edges without checking bounds themselves. Colours stay indices here; paletteColour
 * turns one into RGB separately.
 */
#include "base/canvas.h"

#include "base/font8x8.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Read from the top bit down: 6 on, 3 off, 4 on, 3 off, repeating every 16 pixels.
constexpr uint16_t centreLinePattern = 0xfc78;

constexpr uint32_t pcPalette[16] = {
    0x000000, 0x0000a8, 0x00a800, 0x00a8a8, 0xa80000, 0xa800a8, 0xa85400, 0xa8a8a8,
    0x545454, 0x5454fc, 0x54fc54, 0x54fcfc, 0xfc5454, 0xfc54fc, 0xfcfc54, 0xfcfcfc,
};

bool patternBit(LineStyle style, long position) {
  if (style == LineStyle::solid) return true;
  // The second modulo keeps the bit within 0 to 15 for negative positions left of or above the
  // canvas: position -1 gives 15 - 15 = bit 0, as position 15 does.
  long bit = 15 - ((position % 16) + 16) % 16;
  return (centreLinePattern >> bit) & 1;
}

/// Sets pixels in the current colour inside the clip area, worked out once per drawing.
struct Pen {
  Canvas& canvas;
  uint8_t colour;
  long left, top, right, bottom;

  void plot(long x, long y) const {
    if (x < left || x > right || y < top || y > bottom) return;
    canvas.pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x)] = colour;
  }
};

Pen penFor(Canvas& canvas, const DrawingState& state) {
  // The limits start as the whole canvas and the viewport can only narrow them, so plot's index
  // stays inside the buffer even with clipping off or a viewport larger than the canvas.
  Pen pen{canvas, static_cast<uint8_t>(state.colour), 0, 0, canvas.width - 1L, canvas.height - 1L};
  if (state.clip) {
    pen.left = std::max<long>(pen.left, state.viewLeft);
    pen.top = std::max<long>(pen.top, state.viewTop);
    pen.right = std::min<long>(pen.right, state.viewRight);
    pen.bottom = std::min<long>(pen.bottom, state.viewBottom);
  }
  return pen;
}

}  // namespace

Canvas makeCanvas(int width, int height) {
  Canvas canvas;
  canvas.width = width;
  canvas.height = height;
  canvas.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return canvas;
}

uint32_t paletteColour(int index) {
  if (index >= 0 && index < 16) return pcPalette[index];
  // The rest: a grey ramp, never used by the plot.
  uint32_t level = static_cast<uint32_t>(index) & 0xff;
  return level << 16 | level << 8 | level;
}

void drawLine(Canvas& canvas, const DrawingState& state, int x1, int y1, int x2, int y2) {
  // Coordinates are relative to the viewport's origin.
  long ax = long{x1} + state.viewLeft, ay = long{y1} + state.viewTop;
  long bx = long{x2} + state.viewLeft, by = long{y2} + state.viewTop;
  bool thick = state.thickness == 3;
  const Pen pen = penFor(canvas, state);
  // A line whose ends coincide also comes here and tries a single position, so the loop below
  // always has a direction to step in.
  if (ay == by) {
    for (long x = std::min(ax, bx); x <= std::max(ax, bx); ++x) {
      if (!patternBit(state.lineStyle, x)) continue;
      for (long dy = thick ? -1 : 0; dy <= (thick ? 1 : 0); ++dy) pen.plot(x, ay + dy);
    }
    return;
  }
  if (ax == bx) {
    for (long y = std::min(ay, by); y <= std::max(ay, by); ++y) {
      if (!patternBit(state.lineStyle, y)) continue;
      for (long dx = thick ? -1 : 0; dx <= (thick ? 1 : 0); ++dx) pen.plot(ax + dx, y);
    }
    return;
  }
  // Bresenham from the first end to the second.
  long dx = std::labs(bx - ax), dy = -std::labs(by - ay);
  long sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  bool steep = -dy > dx;
  // From (0,0) to (3,1): dx = 3, dy = -1, error = 2. The steps visit (1,0), (2,1) and (3,1); y
  // moves only when twice the error is at most dx.
  long error = dx + dy;
  long x = ax, y = ay;
  for (long count = 0;; ++count) {
    if (patternBit(state.lineStyle, count)) {
      pen.plot(x, y);
      if (thick && steep) {
        pen.plot(x - 1, y);
        pen.plot(x + 1, y);
      } else if (thick) {
        pen.plot(x, y - 1);
        pen.plot(x, y + 1);
      }
    }
    // Tested after plotting and before stepping, so the last point is drawn too.
    if (x == bx && y == by) break;
    long twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void drawText(Canvas& canvas, const DrawingState& state, int x, int y, std::string_view latin1) {
  const long s = state.textSize;
  const long cell = 8 * s;
  const long n = static_cast<long>(latin1.size());
  long ox = long{x} + state.viewLeft, oy = long{y} + state.viewTop;
  bool vertical = state.textDirection == 1;
  long anchorX = vertical ? ox - cell : ox;
  // Vertical text is anchored at the bottom row of its first character. With size 1 and two
  // characters that is oy + 16, the last row of the cell starting at oy + 9.
  long anchorY = vertical ? oy + cell * n : oy;
  if (anchorX < 0 || anchorY < 0 || anchorX > canvas.width - 1 || anchorY > canvas.height - 1) return;

  const FontTable& font = font8x8();
  const Pen pen = penFor(canvas, state);
  for (long k = 0; k < n; ++k) {
    const auto& glyph = font[static_cast<unsigned char>(latin1[static_cast<size_t>(k)])];
    // Top-left corner of the character's cell; vertical text stacks upwards.
    long cellX = vertical ? ox - cell : ox + cell * k;
    long cellY = vertical ? oy + 1 + cell * (n - 1 - k) : oy;
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (!((glyph[static_cast<size_t>(row)] >> (7 - col)) & 1)) continue;
        // Turned counter-clockwise: the glyph's top edge becomes the cell's left edge.
        long px = vertical ? row : col;
        // The glyph's leftmost column (col 0) lands on the cell's bottom row 7, so the text reads
        // upwards.
        long py = vertical ? 7 - col : row;
        for (long by = 0; by < s; ++by)
          for (long bx = 0; bx < s; ++bx) pen.plot(cellX + px * s + bx, cellY + py * s + by);
      }
    }
  }
}
