#include "output/domain_plot.h"

#include "input/section_data.h"
#include "platform/console.h"
#include "platform/graphics.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr double largestPosition = 4611686018427387904.0;  // 2^62: keeps clipping products in 128 bits
constexpr size_t labelLength = 6;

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

  /// Hands the line on as 16-bit coordinates, cut first to its visible part
  /// when an end lies beyond the 16-bit range; left out when an end is unknown.
  void drawLine(PlotCoordinate x1, PlotCoordinate y1, PlotCoordinate x2, PlotCoordinate y2) const {
    if (!x1 || !y1 || !x2 || !y2) return;
    int64_t ax = *x1, ay = *y1, bx = *x2, by = *y2;
    if (!(fits16(ax) && fits16(ay) && fits16(bx) && fits16(by))) {
      // A margin of 2 keeps the neighbours of thick lines along the edges.
      if (!clipSegment(ax, ay, bx, by, -2, -2, layout.maxX + 2, layout.maxY + 2)) return;
    }
    line(static_cast<int16_t>(ax), static_cast<int16_t>(ay), static_cast<int16_t>(bx), static_cast<int16_t>(by));
  }

  /// A text anchored beyond the 16-bit range lies outside the canvas: left out.
  void drawText(PlotCoordinate x, PlotCoordinate y, const std::string& text) const {
    if (!x || !y || !fits16(*x) || !fits16(*y)) return;
    outTextXY(static_cast<int16_t>(*x), static_cast<int16_t>(*y), text);
  }
};

void writeGraphicsFailure(int16_t code) {
  writeText(" Scheda grafica - Rilevato errore di codice: ");
  writeText(std::to_string(code));
  writeText(" .");
  endLine();
  writeText(" Impossibile entrare in ambiante grafico");
  endLine();
}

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
  layout.x0 = (maxX / 4) * 3;
  layout.y0 = maxY / 2;
  for (size_t k = 0; k < nodes.size(); ++k) {
    layout.nodes[k].x = offset(layout.x0, truncated(nodes[k].axialForce / section.axialScale), 1);
    layout.nodes[k].y = offset(layout.y0, truncated(nodes[k].moment / section.momentScale), -1);
  }
  layout.design.x = offset(layout.x0, roundedHalfEven(section.designAxialForce / section.axialScale), 1);
  layout.design.y = offset(layout.y0, roundedHalfEven(section.designMoment / section.momentScale), -1);
  return layout;
}

void drawDomainPlot(const SectionData& section, const DomainNodes& nodes) {
  setGraphicsWindowTitle("Dominio N-M - " + section.projectName);
  int16_t driver = 0, mode = 0;
  initGraph(driver, mode, graphicsDriverDirectory);
  int16_t code = graphResult();
  if (code != 0) {
    // Without a window there is nothing to draw on: the dialogue goes on.
    writeGraphicsFailure(code);
    return;
  }
  const int16_t maxX = getMaxX(), maxY = getMaxY();
  const PlotLayout layout = layOutPlot(section, nodes, maxX, maxY);
  const Plotter plot{layout};
  const int64_t x0 = layout.x0, y0 = layout.y0;
  const auto& P = layout.nodes;
  const ScreenPoint& Pd = layout.design;

  setViewPort(0, 0, maxX, maxY, true);

  setColor(11);
  setLineStyle(0, 0, 1);
  setTextStyle(4, 0, 2);
  plot.drawText(10, 10, "DOMINIO N [KN] - M [KN*m]");

  setColor(14);
  setTextStyle(4, 0, 2);
  plot.drawText(10, 30, section.projectName);

  setColor(9);
  plot.drawLine(0, y0, maxX, y0);
  plot.drawLine(x0, 0, x0, maxY);
  plot.drawLine(maxX, y0, maxX - 25, y0 - 25);
  plot.drawLine(maxX, y0, maxX - 25, y0 + 25);
  plot.drawLine(x0, 0, x0 + 25, 25);
  plot.drawLine(x0, 0, x0 - 25, 25);

  setTextStyle(4, 0, 3);
  plot.drawText(maxX - 40, y0 - 50, "N");
  plot.drawText(x0 + 40, 5, "M");

  setTextStyle(0, 0, 2);
  setColor(7);
  setLineStyle(2, 0, 1);

  plot.drawLine(P[3].x, P[3].y, x0, P[3].y);
  plot.drawText(x0 + 5, plus(P[3].y, -15), plotLabel(nodes[3].moment));
  plot.drawLine(P[9].x, P[9].y, x0, P[9].y);
  plot.drawText(x0 + 5, plus(P[9].y, -15), plotLabel(nodes[9].moment));

  setTextStyle(0, 1, 2);
  plot.drawLine(P[0].x, P[0].y, P[0].x, y0);
  plot.drawText(P[0].x, y0 + 5, plotLabel(nodes[0].axialForce));
  plot.drawLine(P[6].x, P[6].y, P[6].x, y0);
  plot.drawText(plus(P[6].x, -5), y0 + 5, plotLabel(nodes[6].axialForce));

  setColor(4);
  setLineStyle(0, 0, 3);
  for (size_t k = 0; k < 11; ++k) plot.drawLine(P[k].x, P[k].y, P[k + 1].x, P[k + 1].y);
  plot.drawLine(P[11].x, P[11].y, P[0].x, P[0].y);

  setColor(10);
  setLineStyle(0, 0, 3);
  plot.drawLine(Pd.x, plus(Pd.y, -10), Pd.x, plus(Pd.y, 10));
  plot.drawLine(plus(Pd.x, -10), Pd.y, plus(Pd.x, 10), Pd.y);

  setTextStyle(0, 0, 2);
  plot.drawText(20, maxY - 40, "Nsd [KN]: ");
  plot.drawText(225, maxY - 40, plotLabel(section.designAxialForce));
  plot.drawText(20, maxY - 20, "Msd [KN*m]: ");
  plot.drawText(225, maxY - 20, plotLabel(section.designMoment));
}
