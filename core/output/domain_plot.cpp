#include "output/domain_plot.h"

#include "domain/section_data.h"
#include "base/canvas.h"
#include "base/pc_colours.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr double largestPosition = 4611686018427387904.0;  // 2^62: keeps clipping products in 128 bits
constexpr size_t labelLength = 6;

// The picture's layout, in pixels.
constexpr int titleX = 10, titleY = 10, projectY = 30;
constexpr int arrowHead = 25;           // legs of the axes' arrow heads
constexpr int axisLetterInset = 40;     // "N" left of the N axis' end, "M" right of the M axis
constexpr int axisLetterNRise = 50;    // "N" above the N axis
constexpr int axisLetterM_Y = 5;
constexpr int momentLabelGap = 5;       // right of the M axis
constexpr int momentLabelRise = 15;     // above the centre line
constexpr int axialLabelDrop = 5;       // below the N axis
constexpr int compressionLabelShift = 5;  // node 7's label left of its line
constexpr int crossArm = 10;            // half a stroke of the design point's cross
constexpr int designTextX = 20, designValueX = 225;
constexpr int designAxialRise = 40, designMomentRise = 20;  // above the bottom edge
constexpr int smallText = 2, largeText = 3;
constexpr int horizontal = 0, vertical = 1;

PlotCoordinate truncated(double quotient) {
  if (!(std::fabs(quotient) < largestPosition)) return std::nullopt;  // NaN too
  return static_cast<int64_t>(std::trunc(quotient));
}

PlotCoordinate roundedHalfEven(double quotient) {
  if (!(std::fabs(quotient) < largestPosition)) return std::nullopt;
  double whole = std::trunc(quotient);
  double fraction = quotient - whole;  // exact for doubles of this size
  auto r = static_cast<int64_t>(whole);
  if (std::fabs(fraction) > 0.5 || (std::fabs(fraction) == 0.5 && r % 2 != 0)) r += quotient < 0 ? -1 : 1;
  return r;
}

PlotCoordinate offset(int64_t origin, PlotCoordinate step, int sign) {
  if (!step) return std::nullopt;
  return origin + sign * *step;
}

PlotCoordinate plus(PlotCoordinate a, int64_t b) {
  if (!a) return std::nullopt;
  return *a + b;
}

bool fits16(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

/// Rounds num / den (den > 0) to the nearest integer.
int64_t roundedQuotient(__int128 num, __int128 den) {
  __int128 q = num / den, r = num % den;
  if (2 * (r < 0 ? -r : r) >= den) q += num < 0 ? -1 : 1;
  return static_cast<int64_t>(q);
}

/// Clips the segment to the rectangle in exact arithmetic (Liang-Barsky with
/// rational parameters); false when nothing of it is inside.
bool clipSegment(int64_t& ax, int64_t& ay, int64_t& bx, int64_t& by, int64_t left, int64_t top, int64_t right,
                 int64_t bottom) {
  const __int128 dx = __int128{bx} - ax, dy = __int128{by} - ay;
  // Entering parameter tIn = inNum/inDen, leaving tOut = outNum/outDen, as fractions of the segment.
  __int128 inNum = 0, inDen = 1, outNum = 1, outDen = 1;
  const __int128 p[4] = {-dx, dx, -dy, dy};
  const __int128 q[4] = {__int128{ax} - left, __int128{right} - ax, __int128{ay} - top, __int128{bottom} - ay};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    // t = q / p; normalise the denominator to be positive.
    __int128 num = p[k] < 0 ? -q[k] : q[k], den = p[k] < 0 ? -p[k] : p[k];
    if (p[k] < 0) {
      if (num * inDen > inNum * den) inNum = num, inDen = den;
    } else {
      if (num * outDen < outNum * den) outNum = num, outDen = den;
    }
  }
  if (inNum * outDen > outNum * inDen) return false;
  int64_t newAx = ax + roundedQuotient(dx * inNum, inDen), newAy = ay + roundedQuotient(dy * inNum, inDen);
  int64_t newBx = ax + roundedQuotient(dx * outNum, outDen), newBy = ay + roundedQuotient(dy * outNum, outDen);
  ax = newAx, ay = newAy, bx = newBx, by = newBy;
  return true;
}

struct Plotter {
  const PlotLayout& layout;
  Canvas& canvas;
  DrawingState state;

  /// Hands the line on as 16-bit coordinates, cut first to its visible part
  /// when an end lies beyond the 16-bit range; left out when an end is unknown.
  void drawLine(PlotCoordinate x1, PlotCoordinate y1, PlotCoordinate x2, PlotCoordinate y2) {
    if (!x1 || !y1 || !x2 || !y2) return;
    int64_t ax = *x1, ay = *y1, bx = *x2, by = *y2;
    if (!(fits16(ax) && fits16(ay) && fits16(bx) && fits16(by))) {
      // A margin of 2 keeps the neighbours of thick lines along the edges.
      if (!clipSegment(ax, ay, bx, by, -2, -2, layout.maxX + 2, layout.maxY + 2)) return;
    }
    ::drawLine(canvas, state, static_cast<int16_t>(ax), static_cast<int16_t>(ay), static_cast<int16_t>(bx),
               static_cast<int16_t>(by));
  }

  /// A text anchored beyond the 16-bit range lies outside the canvas: left out.
  void drawText(PlotCoordinate x, PlotCoordinate y, const std::string& text) {
    if (!x || !y || !fits16(*x) || !fits16(*y)) return;
    ::drawText(canvas, state, static_cast<int16_t>(*x), static_cast<int16_t>(*y), text);
  }

  void setColour(int colour) { state.colour = colour; }
  void setLine(LineStyle style, int thickness) {
    state.lineStyle = style;
    state.thickness = thickness;
  }
  void setText(int direction, int size) {
    state.textDirection = direction;
    state.textSize = size;
  }

  /// A dashed line from a node across to the M axis, labelled with its moment above the line.
  void drawMomentMark(const ScreenPoint& node, double moment) {
    drawLine(node.x, node.y, layout.x0, node.y);
    drawText(layout.x0 + momentLabelGap, plus(node.y, -momentLabelRise), plotLabel(moment));
  }

  /// A dashed line from a node down or up to the N axis, labelled below the axis.
  void drawAxialMark(const ScreenPoint& node, double axialForce, int labelShift) {
    drawLine(node.x, node.y, node.x, layout.y0);
    drawText(plus(node.x, -labelShift), layout.y0 + axialLabelDrop, plotLabel(axialForce));
  }
};

/// The axes cross three quarters across and half way down the canvas.
struct PlotOrigin {
  int x, y;
};
PlotOrigin plotOrigin(int maxX, int maxY) { return {(maxX / 4) * 3, maxY / 2}; }

}  // namespace

std::string plotLabel(double v) {
  if (std::isnan(v)) return "Nan";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  double whole = std::trunc(v);
  if (whole == 0) return "0";
  // Whole doubles print exactly in fixed notation, so 1e23 gives 999999...
  char buffer[400];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0).ptr;
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  return std::string(text.substr(0, labelLength));
}

PlotLayout layOutPlot(const SectionData& section, const DomainNodes& nodes, int maxX, int maxY) {
  PlotLayout layout;
  layout.maxX = maxX;
  layout.maxY = maxY;
  const PlotOrigin origin = plotOrigin(maxX, maxY);
  layout.x0 = origin.x;
  layout.y0 = origin.y;
  for (size_t k = 0; k < nodes.size(); ++k) {
    layout.nodes[k].x = offset(layout.x0, truncated(nodes[k].axialForce / section.axialScale), 1);
    layout.nodes[k].y = offset(layout.y0, truncated(nodes[k].moment / section.momentScale), -1);
  }
  layout.design.x = offset(layout.x0, roundedHalfEven(section.designAxialForce / section.axialScale), 1);
  layout.design.y = offset(layout.y0, roundedHalfEven(section.designMoment / section.momentScale), -1);
  return layout;
}

void drawDomainPlot(Canvas& canvas, const SectionData& section, const DomainNodes& nodes) {
  const int maxX = canvas.width - 1, maxY = canvas.height - 1;
  const PlotLayout layout = layOutPlot(section, nodes, maxX, maxY);
  Plotter plot{layout, canvas, {}};
  plot.state.viewRight = maxX;
  plot.state.viewBottom = maxY;
  const int64_t x0 = layout.x0, y0 = layout.y0;
  const auto& P = layout.nodes;
  const ScreenPoint& Pd = layout.design;
  // Titles and axis letters ask for the stroked font; the bitmap font stands in at the same sizes.
  plot.setColour(pcColour::lightCyan);
  plot.setLine(LineStyle::solid, 1);
  plot.setText(horizontal, smallText);
  plot.drawText(titleX, titleY, "DOMINIO N [KN] - M [KN*m]");

  plot.setColour(pcColour::yellow);
  plot.drawText(titleX, projectY, section.projectName);

  plot.setColour(pcColour::lightBlue);
  plot.drawLine(0, y0, maxX, y0);
  plot.drawLine(x0, 0, x0, maxY);
  plot.drawLine(maxX, y0, maxX - arrowHead, y0 - arrowHead);
  plot.drawLine(maxX, y0, maxX - arrowHead, y0 + arrowHead);
  plot.drawLine(x0, 0, x0 + arrowHead, arrowHead);
  plot.drawLine(x0, 0, x0 - arrowHead, arrowHead);

  plot.setText(horizontal, largeText);
  plot.drawText(maxX - axisLetterInset, y0 - axisLetterNRise, "N");
  plot.drawText(x0 + axisLetterInset, axisLetterM_Y, "M");

  plot.setText(horizontal, smallText);
  plot.setColour(pcColour::lightGrey);
  plot.setLine(LineStyle::centre, 1);
  plot.drawMomentMark(P[nodeIndex(4)], nodes[nodeIndex(4)].moment);
  plot.drawMomentMark(P[nodeIndex(10)], nodes[nodeIndex(10)].moment);

  plot.setText(vertical, smallText);
  plot.drawAxialMark(P[nodeIndex(1)], nodes[nodeIndex(1)].axialForce, 0);
  plot.drawAxialMark(P[nodeIndex(7)], nodes[nodeIndex(7)].axialForce, compressionLabelShift);

  plot.setColour(pcColour::red);
  plot.setLine(LineStyle::solid, 3);
  for (size_t k = 0; k < P.size(); ++k) {
    const ScreenPoint& next = P[(k + 1) % P.size()];
    plot.drawLine(P[k].x, P[k].y, next.x, next.y);
  }

  plot.setColour(pcColour::lightGreen);
  plot.drawLine(Pd.x, plus(Pd.y, -crossArm), Pd.x, plus(Pd.y, crossArm));
  plot.drawLine(plus(Pd.x, -crossArm), Pd.y, plus(Pd.x, crossArm), Pd.y);

  plot.setText(horizontal, smallText);
  plot.drawText(designTextX, maxY - designAxialRise, "Nsd [KN]: ");
  plot.drawText(designValueX, maxY - designAxialRise, plotLabel(section.designAxialForce));
  plot.drawText(designTextX, maxY - designMomentRise, "Msd [KN*m]: ");
  plot.drawText(designValueX, maxY - designMomentRise, plotLabel(section.designMoment));
}

PlotScales fitPlotScales(const SectionData& section, const DomainNodes& nodes, int width, int height) {
  const int maxX = width - 1, maxY = height - 1;
  const PlotOrigin origin = plotOrigin(maxX, maxY);
  const double x0 = origin.x, y0 = origin.y;
  // The room on each side of the origin, less a tenth.
  const double right = 0.9 * (maxX - x0), left = 0.9 * x0, up = 0.9 * y0, down = 0.9 * (maxY - y0);
  PlotScales scales{0, 0};
  auto fit = [&](double n, double m) {
    if (!std::isfinite(n) || !std::isfinite(m)) return;
    scales.axial = std::max(scales.axial, n > 0 ? n / right : -n / left);
    scales.moment = std::max(scales.moment, m > 0 ? m / up : -m / down);
  };
  for (const DomainNode& node : nodes) fit(node.axialForce, node.moment);
  fit(section.designAxialForce, section.designMoment);
  if (!(scales.axial > 0)) scales.axial = 1;
  if (!(scales.moment > 0)) scales.moment = 1;
  return scales;
}
