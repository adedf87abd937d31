#pragma once
// The section's exact domain as a vector picture for print (SVG 1.1).

#include "domain/domain_nodes.h"
#include "output/svg_drawing.h"

#include <string>
#include <string_view>
#include <vector>

/// A design point, its verdict and the number that names it beside it (none when empty).
struct ActionPoint {
  double axialForce = 0, moment = 0;
  bool verified = false;
  std::string label;
};

/// Rows of one section drawn in one picture at most: memory stays bounded,
/// and the page draws the first picture the batch draws.
constexpr size_t largestPictureGroup = 1000;

/// Width and height of the picture in pixels (its user units).
constexpr int svgWidth = 800, svgHeight = 600;

/// White background, the exact boundary as a closed line, the twelve-node
/// polygon dashed over it with the nodes numbered (when there are `nodes`:
/// a code's section has none), the action points coloured
/// by verdict, axes through the origin with ticks at round values and their
/// titles, `title` (UTF-8) on top, and a legend. Self-contained: no external
/// files, generic sans-serif text.
std::string domainSvg(std::string_view title, const std::vector<DomainNode>& boundary, const DomainNodes* nodes,
                      const std::vector<ActionPoint>& actions);

