#pragma once
// A section as drawn and its check as one vector picture for print (SVG
// 1.1): the section to scale with each combination's neutral axis at
// failure, the Mx-My cut of the domain at each combination's N, and the N-M
// curve in the plane of each combination's moment direction.

#include "domain/biaxial_domain.h"

#include <string>
#include <string_view>
#include <vector>

/// A combination: its actions, its verdict, and the number that names it.
struct DrawnActionPoint {
  double axialForce = 0, momentX = 0, momentY = 0;
  bool verified = false;
  std::string label;
  double utilisation = 0;  ///< η (NaN where there is none): with many combinations the governing ones are drawn first
};

/// Width and height of the picture in pixels (its user units).
constexpr int drawnSvgWidth = 800, drawnSvgHeight = 780;

/// The most cuts at distinct N, N-M curves along distinct directions and
/// neutral axes drawn (the combinations beyond are still marked); with more
/// combinations than that, those of the largest η are the ones drawn.
constexpr size_t mostDrawnCurves = 6;

/// White background, `title` (UTF-8) on top, three panels and a legend; the
/// marks and texts each panel's labels keep off are named by the elements'
/// ids: "sezione", "contorni", "meridiani", each with its "assi".
std::string drawnSectionSvg(std::string_view title, const BiaxialDomain& domain,
                            const std::vector<DrawnActionPoint>& actions);
