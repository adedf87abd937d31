#pragma once
// The domain plot in a graphics window of its own.

#include "domain/domain_nodes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct Canvas;
struct SectionData;

/// A canvas position; empty when the value is not finite or too large to
/// place (beyond 2^62 pixels), in which case what uses it is left out.
using PlotCoordinate = std::optional<int64_t>;

struct ScreenPoint {
  PlotCoordinate x;
  PlotCoordinate y;
};

/// Positions of one plot: the origin, the nodes P1..P12 (index 0..11)
/// truncated towards zero and the design point rounded half to even.
struct PlotLayout {
  int64_t maxX = 0;
  int64_t maxY = 0;
  int64_t x0 = 0;
  int64_t y0 = 0;
  std::array<ScreenPoint, 12> nodes;
  ScreenPoint design;
};

PlotLayout layOutPlot(const SectionData& section, const DomainNodes& nodes, int maxX, int maxY);

/// The integer part of v in plain decimal, cut to its first 6 characters
/// ("0" for zero, "Nan", "+Inf" or "-Inf" when not finite).
std::string plotLabel(double v);

/// Draws the domain, its axes, the extreme values and the design point onto
/// `canvas` (its size gives maxX and maxY), over what it already shows.
void drawDomainPlot(Canvas& canvas, const SectionData& section, const DomainNodes& nodes);

struct PlotScales {
  double axial = 1;   ///< kN per pixel
  double moment = 1;  ///< kN*m per pixel
};

/// Scales that fit the nodes and the design point in a canvas of this size,
/// around the plot's origin with a tenth of each side to spare: for sections
/// that come without scales (a table's rows).
PlotScales fitPlotScales(const SectionData& section, const DomainNodes& nodes, int width, int height);
