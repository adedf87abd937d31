#include "output/domain_svg.h"

#include "output/svg_drawing.h"

#include "base/portable_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr double plotLeft = 80, plotRight = 770, plotTop = 60, plotBottom = 520;
constexpr double padding = 0.06;  // of each range, around the data
constexpr const char* domainColour = "#1565c0";
constexpr const char* nodesColour = "#424242";
constexpr const char* verifiedColour = "#2e7d32";
constexpr const char* notVerifiedColour = "#c62828";
constexpr const char* axisColour = "#000000";

/// The ranges shown. Differences are taken by halves: values near the
/// largest double must not overflow to infinity and NaN.
struct Frame {
  double nMin = -1, nMax = 1, mMin = -1, mMax = 1;
  double x(double n) const { return plotLeft + (n / 2 - nMin / 2) / (nMax / 2 - nMin / 2) * (plotRight - plotLeft); }
  double y(double m) const { return plotBottom - (m / 2 - mMin / 2) / (mMax / 2 - mMin / 2) * (plotBottom - plotTop); }
};

/// The range widened by `padding` of its span on each side, within the doubles.
void pad(double& low, double& high) {
  const double halfSpan = high / 2 - low / 2;
  const double step = halfSpan > 0 ? 2 * padding * halfSpan : 1;
  const double largest = std::numeric_limits<double>::max();
  low = low > -largest + step ? low - step : -largest;
  high = high < largest - step ? high + step : largest;
}

void include(Frame& f, double n, double m, bool& any) {
  if (!std::isfinite(n) || !std::isfinite(m)) return;
  if (!any) {
    f.nMin = f.nMax = n;
    f.mMin = f.mMax = m;
    any = true;
    return;
  }
  f.nMin = std::min(f.nMin, n);
  f.nMax = std::max(f.nMax, n);
  f.mMin = std::min(f.mMin, m);
  f.mMax = std::max(f.mMax, m);
}

Frame frameFor(const std::vector<DomainNode>& boundary, const DomainNodes* nodes,
               const std::vector<ActionPoint>& actions) {
  Frame f;
  bool any = false;
  include(f, 0, 0, any);
  for (const DomainNode& p : boundary) include(f, p.axialForce, p.moment, any);
  if (nodes)
    for (const DomainNode& p : *nodes) include(f, p.axialForce, p.moment, any);
  for (const ActionPoint& a : actions) include(f, a.axialForce, a.moment, any);
  pad(f.nMin, f.nMax);
  pad(f.mMin, f.mMax);
  return f;
}

void appendPoints(std::string& out, const Frame& f, double n, double m) {
  appendFixed(out, f.x(n), 3);
  out += ',';
  appendFixed(out, f.y(m), 3);
  out += ' ';
}

void appendAxes(std::string& out, const Frame& f, TakenBoxes& taken) {
  const double x0 = f.x(0), y0 = f.y(0);
  const std::string axisStyle = std::string("stroke=\"") + axisColour + "\" stroke-width=\"1\"";
  out += "<g id=\"assi\">\n";
  appendLine(out, plotLeft, y0, plotRight, y0, axisStyle);
  appendLine(out, x0, plotTop, x0, plotBottom, axisStyle);
  const double nStep = roundTickStep(f.nMax / 2 - f.nMin / 2, 4), mStep = roundTickStep(f.mMax / 2 - f.mMin / 2, 4);
  // Every tick and text is taken room: no label of an action goes there.
  auto text = [&](double x, double y, std::string_view anchor, std::string_view words, int size,
                  std::string_view extra = "") { appendTakenText(out, taken, x, y, anchor, words, size, extra); };
  for (double n : tickValues(f.nMin, f.nMax, nStep)) {
    appendLine(out, f.x(n), y0 - 4, f.x(n), y0 + 4, axisStyle);
    taken.push_back({f.x(n) - 1, y0 - 4, f.x(n) + 1, y0 + 4});
    text(f.x(n), y0 + 18, "middle", tickLabel(n, nStep), 11);
  }
  for (double m : tickValues(f.mMin, f.mMax, mStep)) {
    appendLine(out, x0 - 4, f.y(m), x0 + 4, f.y(m), axisStyle);
    taken.push_back({x0 - 4, f.y(m) - 1, x0 + 4, f.y(m) + 1});
    text(x0 - 8, f.y(m) + 4, "end", tickLabel(m, mStep), 11);
  }
  text(x0 - 8, y0 + 18, "end", "0", 11);
  text(plotRight, y0 + 36, "end", "N [kN]", 13, "font-style=\"italic\"");
  text(x0 + 10, plotTop + 4, "start", "M [kN\xc2\xb7m]", 13, "font-style=\"italic\"");
  out += "</g>\n";
}

/// Half the diagonal of an action's mark.
constexpr double actionSize = 6;

/// An action's mark: a diamond outlined in black, unlike the nodes' dots.
/// A combination's diamond; `id`, when given, names it for the page.
std::string actionMark(double x, double y, const char* colour, const std::string& id = "") {
  std::string out = id.empty() ? "<path d=\"M" : "<path id=\"" + id + "\" d=\"M";
  appendFixed(out, x, 3);
  out += ',';
  appendFixed(out, y - actionSize, 3);
  out += "l6,6l-6,6l-6,-6z\" stroke=\"#000000\" stroke-width=\"1.2\" fill=\"";
  out += colour;
  out += "\"/>\n";
  return out;
}

void appendLegend(std::string& out, bool nodes) {
  const double y = 565;
  out += "<g id=\"legenda\" font-size=\"12\">\n";
  appendLine(out, 80, y, 110, y, std::string("stroke=\"") + domainColour + "\" stroke-width=\"2.5\"");
  appendText(out, 116, y + 4, "start", "dominio esatto");
  if (nodes) {
    appendLine(out, 240, y, 270, y, std::string("stroke=\"") + nodesColour + "\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"");
    appendText(out, 276, y + 4, "start", "poligono dei 12 nodi");
  }
  out += actionMark(440, y, verifiedColour);
  appendText(out, 450, y + 4, "start", "sollecitazione verificata");
  out += actionMark(610, y, notVerifiedColour);
  appendText(out, 620, y + 4, "start", "non verificata");
  out += "</g>\n";
}

}  // namespace

std::string domainSvg(std::string_view title, const std::vector<DomainNode>& boundary, const DomainNodes* nodesGiven,
                      const std::vector<ActionPoint>& actions) {
  const DomainNodes nodes = nodesGiven ? *nodesGiven : DomainNodes{};
  const Frame f = frameFor(boundary, nodesGiven, actions);
  std::string out;
  out.reserve(16384 + boundary.size() * 20);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(svgWidth) +
         "\" height=\"" + std::to_string(svgHeight) + "\" viewBox=\"0 0 " + std::to_string(svgWidth) + " " +
         std::to_string(svgHeight) + "\" font-family=\"sans-serif\">\n";
  out += "<title>" + escapedForMarkup(title) + " - dominio N-M</title>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(svgWidth) + "\" height=\"" + std::to_string(svgHeight) +
         "\" fill=\"#ffffff\"/>\n";
  appendText(out, svgWidth / 2.0, 32, "middle", title, 18, "font-weight=\"bold\"");
  // The title above and the legend below are taken, as the axes' texts are.
  TakenBoxes taken;
  taken.push_back({0, 0, static_cast<double>(svgWidth), plotTop - 14});
  taken.push_back({0, 548, static_cast<double>(svgWidth), static_cast<double>(svgHeight)});
  appendAxes(out, f, taken);

  out += "<polygon id=\"dominio-esatto\" fill=\"";
  out += domainColour;
  out += "\" fill-opacity=\"0.08\" stroke=\"";
  out += domainColour;
  out += "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" points=\"";
  // A point that prints as the one before it adds nothing to the line (the
  // boundary's samples crowd at its pivots): left out, the picture shrinks.
  size_t previous = std::string::npos;
  for (const DomainNode& p : boundary) {
    const size_t start = out.size();
    appendPoints(out, f, p.axialForce, p.moment);
    if (previous != std::string::npos && out.compare(start, out.size() - start, out, previous, start - previous) == 0)
      out.resize(start);
    else
      previous = start;
  }
  out += "\"/>\n";

  if (nodesGiven) {
    out += "<polygon id=\"nodi\" fill=\"none\" stroke=\"";
    out += nodesColour;
    out += "\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\" points=\"";
    for (const DomainNode& p : nodes)
      if (std::isfinite(p.axialForce) && std::isfinite(p.moment)) appendPoints(out, f, p.axialForce, p.moment);
    out += "\"/>\n<g id=\"numeri-nodi\" fill=\"";
    out += nodesColour;
    out += "\">\n";
    for (size_t k = 0; k < nodes.size(); ++k) {
      const DomainNode& p = nodes[k];
      if (!std::isfinite(p.axialForce) || !std::isfinite(p.moment)) continue;
      // The number stands off the node, away from the origin.
      const double dx = f.x(p.axialForce) - f.x(0), dy = f.y(p.moment) - f.y(0);
      const double length = std::max(portableHypot(dx, dy), 1.0);
      out += "<circle id=\"" + markId(nodeMarkPrefix, k) + "\" cx=\"";
      appendFixed(out, f.x(p.axialForce), 3);
      out += "\" cy=\"";
      appendFixed(out, f.y(p.moment), 3);
      out += "\" r=\"2.5\"/>\n";
      const double tx = f.x(p.axialForce) + 12 * dx / length, ty = f.y(p.moment) + 12 * dy / length + 4;
      appendTakenText(out, taken, tx, ty, "middle", std::to_string(k + 1), 11);
      taken.push_back({f.x(p.axialForce) - 3, f.y(p.moment) - 3, f.x(p.axialForce) + 3, f.y(p.moment) + 3});
    }
    out += "</g>\n";
  }
  out += "<g id=\"azioni\">\n";
  // The marks first, all of them taken room; then each label where it meets
  // no mark, text or tick, nor the picture's edge.
  for (size_t k = 0; k < actions.size(); ++k) {
    const ActionPoint& a = actions[k];
    if (!std::isfinite(a.axialForce) || !std::isfinite(a.moment)) continue;
    out += actionMark(f.x(a.axialForce), f.y(a.moment), a.verified ? verifiedColour : notVerifiedColour,
                      markId(combinationMarkPrefixes[0], k));
    taken.push_back({f.x(a.axialForce) - actionSize, f.y(a.moment) - actionSize, f.x(a.axialForce) + actionSize,
                     f.y(a.moment) + actionSize});
  }
  for (const ActionPoint& a : actions) {
    if (!std::isfinite(a.axialForce) || !std::isfinite(a.moment) || a.label.empty()) continue;
    PlacedLabel placed;
    // Nowhere free (marks crowd): no number rather than one over another's;
    // the table beside the picture names every row.
    if (!placeLabel(taken, {2, 2, svgWidth - 2.0, svgHeight - 2.0}, f.x(a.axialForce), f.y(a.moment), a.label, 10, placed))
      continue;
    appendText(out, placed.x, placed.y, placed.anchor, a.label, 10);
  }
  out += "</g>\n";
  appendLegend(out, nodesGiven != nullptr);
  out += "</svg>\n";
  return out;
}
