#include "output/drawn_svg.h"

#include "base/portable_math.h"
#include "domain/biaxial_slice.h"
#include "domain/section_assessment.h"
#include "output/svg_drawing.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <tuple>

namespace {

constexpr const char* concreteColour = "#9e9e9e";
constexpr const char* barColour = "#212121";
constexpr const char* axisColour = "#000000";
constexpr const char* verifiedColour = "#2e7d32";
constexpr const char* notVerifiedColour = "#c62828";
/// One colour for each cut at a distinct N and each N-M curve along a distinct direction.
constexpr const char* curveColours[mostDrawnCurves] = {"#1565c0", "#6a1b9a", "#00838f", "#ef6c00", "#5d4037", "#ad1457"};

/// A panel of the picture: its box in pixels and the values it shows.
struct Panel {
  Box box;
  double x0 = -1, x1 = 1, y0 = -1, y1 = 1;
  double x(double v) const { return box.left + (v / 2 - x0 / 2) / (x1 / 2 - x0 / 2) * (box.right - box.left); }
  double y(double v) const { return box.bottom - (v / 2 - y0 / 2) / (y1 / 2 - y0 / 2) * (box.bottom - box.top); }
};

/// The values' bounds, gathered finite only.
struct Bounds {
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  void add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
};

/// The panel fitted to the bounds with a margin; `sameScale` keeps a
/// millimetre (or a kN·m) as long across as up.
Panel fitPanel(Box box, Bounds b, bool sameScale) {
  Panel p;
  p.box = box;
  if (!(b.x0 <= b.x1)) b = {-1, 1, -1, 1};
  auto widen = [](double& low, double& high) {
    const double half = high / 2 - low / 2;
    const double margin = half > 0 ? 0.16 * half : std::max(1.0, std::fabs(low) * 0.1);
    low -= margin, high += margin;
  };
  widen(b.x0, b.x1);
  widen(b.y0, b.y1);
  if (sameScale) {
    const double width = box.right - box.left, height = box.bottom - box.top;
    const double scale = std::max((b.x1 - b.x0) / width, (b.y1 - b.y0) / height);
    const double cx = b.x0 / 2 + b.x1 / 2, cy = b.y0 / 2 + b.y1 / 2;
    b.x0 = cx - scale * width / 2, b.x1 = cx + scale * width / 2;
    b.y0 = cy - scale * height / 2, b.y1 = cy + scale * height / 2;
  }
  p.x0 = b.x0, p.x1 = b.x1, p.y0 = b.y0, p.y1 = b.y1;
  return p;
}

/// ` name="value"` for each, to two decimals.
void appendAttributes(std::string& out, std::initializer_list<std::pair<const char*, double>> attributes) {
  for (const auto& [name, value] : attributes) {
    out += ' ';
    out += name;
    out += "=\"";
    appendFixed(out, value, 2);
    out += '"';
  }
}

void appendPoint(std::string& out, const Panel& p, double x, double y) {
  appendFixed(out, p.x(x), 2);
  out += ',';
  appendFixed(out, p.y(y), 2);
  out += ' ';
}

/// Axes through zero (or along the panel's edge where zero is outside),
/// round ticks with their values, and the axes' titles: all taken room.
void appendPanelAxes(std::string& out, const Panel& p, std::string_view xTitle, std::string_view yTitle,
                     TakenBoxes& taken) {
  const double xAxis = std::clamp(p.y(0), p.box.top, p.box.bottom), yAxis = std::clamp(p.x(0), p.box.left, p.box.right);
  const std::string style = std::string("stroke=\"") + axisColour + "\" stroke-width=\"1\"";
  out += "<g class=\"assi\">\n";
  appendLine(out, p.box.left, xAxis, p.box.right, xAxis, style);
  appendLine(out, yAxis, p.box.top, yAxis, p.box.bottom, style);
  auto text = [&](double x, double y, std::string_view anchor, std::string_view words, int size,
                  std::string_view extra = "") { appendTakenText(out, taken, x, y, anchor, words, size, extra); };
  const double xStep = roundTickStep(p.x1 / 2 - p.x0 / 2, 3), yStep = roundTickStep(p.y1 / 2 - p.y0 / 2, 3);
  for (double v : tickValues(p.x0, p.x1, xStep)) {
    appendLine(out, p.x(v), xAxis - 3, p.x(v), xAxis + 3, style);
    taken.push_back({p.x(v) - 1, xAxis - 3, p.x(v) + 1, xAxis + 3});
    text(p.x(v), xAxis + 15, "middle", tickLabel(v, xStep), 10);
  }
  for (double v : tickValues(p.y0, p.y1, yStep)) {
    appendLine(out, yAxis - 3, p.y(v), yAxis + 3, p.y(v), style);
    taken.push_back({yAxis - 3, p.y(v) - 1, yAxis + 3, p.y(v) + 1});
    text(yAxis - 6, p.y(v) + 4, "end", tickLabel(v, yStep), 10);
  }
  text(p.box.right, xAxis - 8, "end", xTitle, 12, "font-style=\"italic\"");
  text(yAxis + 6, p.box.top + 10, "start", yTitle, 12, "font-style=\"italic\"");
  out += "</g>\n";
}

constexpr double markSize = 5.5;

/// Room kept around each label: the browsers' fonts are a little taller than the estimate.
constexpr double labelMargin = 1.5;

/// A combination's mark: a diamond outlined in black, unlike a bar's dot or a curve.
void appendActionMark(std::string& out, double x, double y, bool verified, TakenBoxes& taken,
                      const std::string& id = "") {
  out += "<path class=\"combinazione\"";
  if (!id.empty()) out += " id=\"" + id + "\"";
  out += " d=\"M";
  appendFixed(out, x, 2);
  out += ',';
  appendFixed(out, y - markSize, 2);
  out += "l5.5,5.5l-5.5,5.5l-5.5,-5.5z\" stroke=\"#000000\" stroke-width=\"1.2\" fill=\"";
  out += verified ? verifiedColour : notVerifiedColour;
  out += "\"/>\n";
  taken.push_back({x - markSize, y - markSize, x + markSize, y + markSize});
}

void appendLabel(std::string& out, TakenBoxes& taken, const Box& area, double x, double y, const std::string& text) {
  PlacedLabel placed;
  if (text.empty() || !placeLabel(taken, area, x, y, text, 10, placed, labelMargin)) return;
  appendText(out, placed.x, placed.y, placed.anchor, text, 10, "class=\"etichetta\"");
}

/// Which colour is which curve: a key on white in the first corner of the
/// panel that meets no tick, title or mark (top right, top left, bottom
/// right, bottom left; the first when none is free); taken room. Each entry
/// is its text and its colour's index.
void appendCurveKey(std::string& out, TakenBoxes& taken, const Box& panel,
                    const std::vector<std::pair<std::string, size_t>>& entries) {
  if (entries.empty()) return;
  double widest = 0;
  for (const auto& entry : entries) {
    const Box b = textBox(0, 0, "start", entry.first, 10);
    widest = std::max(widest, b.right - b.left);
  }
  const double width = 24 + widest, height = 13 * static_cast<double>(entries.size()) + 4;
  const double corners[][2] = {{panel.right - 2 - width, panel.top + 16}, {panel.left + 2, panel.top + 16},
                               {panel.right - 2 - width, panel.bottom - 24 - height}, {panel.left + 2, panel.bottom - 24 - height}};
  double left = corners[0][0], top = corners[0][1];
  for (const auto& corner : corners)
    if (!taken.meets({corner[0], corner[1], corner[0] + width, corner[1] + height})) {
      left = corner[0], top = corner[1];
      break;
    }
  out += "<g class=\"chiave\"><rect";
  appendAttributes(out, {{"x", left}, {"y", top}, {"width", width}, {"height", height}});
  out += " fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#bdbdbd\" stroke-width=\"0.5\"/>\n";
  for (size_t k = 0; k < entries.size(); ++k) {
    const double y = top + 13 * static_cast<double>(k + 1);
    const std::string colour = curveColours[entries[k].second];
    appendLine(out, left + 4, y - 3.5, left + 18, y - 3.5, "stroke=\"" + colour + "\" stroke-width=\"2\"");
    appendText(out, left + 21, y, "start", entries[k].first, 10, "fill=\"" + colour + "\"");
  }
  out += "</g>\n";
  taken.push_back({left, top, left + width, top + height});
}

/// A ring as a path's closed figure.
void appendRing(std::string& out, const Panel& p, const Ring& ring, Point offset) {
  for (size_t k = 0; k < ring.size(); ++k) {
    out += k == 0 ? 'M' : 'L';
    appendFixed(out, p.x(ring[k].x + offset.x), 2);
    out += ',';
    appendFixed(out, p.y(ring[k].y + offset.y), 2);
  }
  out += 'Z';
}

/// The part of a rectangle where the strain is compressive: the rectangle
/// cut by the plane's zero line (one pass of polygon clipping); `ends`, when
/// given, gets where the zero line crosses the rectangle's edges.
Ring compressedPart(const PlaneStrain& plane, Point reference, double x0, double y0, double x1, double y1,
                    std::vector<Point>* ends = nullptr) {
  const Ring corners = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  auto strain = [&](Point q) { return plane.at + plane.slopeX * (q.x - reference.x) + plane.slopeY * (q.y - reference.y); };
  Ring part;
  for (size_t k = 0; k < corners.size(); ++k) {
    const Point a = corners[k], b = corners[(k + 1) % corners.size()];
    const double ea = strain(a), eb = strain(b);
    if (ea >= 0) part.push_back(a);
    if ((ea >= 0) != (eb >= 0)) {
      const double share = ea / (ea - eb);
      part.push_back({a.x + share * (b.x - a.x), a.y + share * (b.y - a.y)});
      if (ends) ends->push_back(part.back());
    }
  }
  return part;
}

/// The bar's radius [mm]: from its diameter, else from its area.
double barRadius(const Bar& bar) {
  return bar.diameter > 0 ? bar.diameter / 2 : std::sqrt(std::max(bar.area, 0.0) / std::numbers::pi);
}

/// A combination, its moment's direction and size, and the state where MRd is reached along it.
struct Checked {
  const DrawnActionPoint* action;
  size_t index;   ///< in the actions given
  double alpha;   ///< [rad]
  double moment;  ///< |M| [kN·m]
  DrawnFailureState state;
};

/// The distinct values, in order of first appearance, the first `mostDrawnCurves`.
std::vector<double> distinct(const std::vector<Checked>& checked, double (*of)(const Checked&)) {
  std::vector<double> values;
  for (const Checked& c : checked) {
    const double v = of(c);
    if (std::isfinite(v) && std::find(values.begin(), values.end(), v) == values.end() &&
        values.size() < mostDrawnCurves)
      values.push_back(v);
  }
  return values;
}

void appendSection(std::string& out, const BiaxialDomain& d, const std::vector<Checked>& checked, const Box& box,
                   TakenBoxes& taken) {
  const Point r = d.reference;
  Bounds b;
  for (const ConcreteShape& s : d.geometry.shapes)
    for (Point q : s.outline) b.add(q.x + r.x, q.y + r.y);
  b.add(0, 0);
  b.add(r.x, r.y);
  const Bounds concrete = b;
  const Panel p = fitPanel(box, b, true);
  out += "<g id=\"sezione\">\n<clipPath id=\"cls\"><path clip-rule=\"evenodd\" d=\"";
  std::string shapes;
  for (const ConcreteShape& s : d.geometry.shapes) {
    appendRing(shapes, p, s.outline, r);
    for (const Ring& hole : s.holes) appendRing(shapes, p, hole, r);
  }
  out += shapes + "\"/></clipPath>\n";
  out += "<path class=\"calcestruzzo\" fill=\"#eeeeee\" fill-rule=\"evenodd\" stroke=\"" + std::string(concreteColour) +
         "\" stroke-width=\"1.5\" d=\"" + shapes + "\"/>\n";
  // The outline is taken room, box by box along its edges.
  for (const ConcreteShape& s : d.geometry.shapes) {
    auto takeRing = [&](const Ring& ring) {
      for (size_t k = 0; k < ring.size(); ++k) {
        const Point a = ring[k], c = ring[(k + 1) % ring.size()];
        const double ax = p.x(a.x + r.x), ay = p.y(a.y + r.y), cx = p.x(c.x + r.x), cy = p.y(c.y + r.y);
        const int pieces = std::clamp(static_cast<int>(portableHypot(cx - ax, cy - ay) / 8) + 1, 1, 200);
        for (int i = 0; i < pieces; ++i) {
          const double x0 = ax + (cx - ax) * i / pieces, y0 = ay + (cy - ay) * i / pieces;
          const double x1 = ax + (cx - ax) * (i + 1) / pieces, y1 = ay + (cy - ay) * (i + 1) / pieces;
          taken.push_back({std::min(x0, x1) - 1.5, std::min(y0, y1) - 1.5, std::max(x0, x1) + 1.5, std::max(y0, y1) + 1.5});
        }
      }
    };
    takeRing(s.outline);
    for (const Ring& hole : s.holes) takeRing(hole);
  }
  // Each combination's compressed side at failure, shaded within the concrete, and its neutral axis.
  const double x0 = concrete.x0, x1 = concrete.x1, y0 = concrete.y0, y1 = concrete.y1;
  const double spanX = x1 - x0, spanY = y1 - y0;
  const double ex0 = x0 - 0.08 * spanX, ex1 = x1 + 0.08 * spanX, ey0 = y0 - 0.08 * spanY, ey1 = y1 + 0.08 * spanY;
  // The first combinations' alone (the governing ones, with many): thirty shadings would hide the section.
  out += "<g class=\"assi-neutri\">\n";
  for (size_t k = 0; k < checked.size() && k < mostDrawnCurves; ++k) {
    const Checked& c = checked[k];
    if (!c.state.exists) continue;
    const Ring part = compressedPart(c.state.plane, r, x0, y0, x1, y1);
    if (part.size() >= 3) {
      out += "<path class=\"compresso\" clip-path=\"url(#cls)\" fill=\"#e65100\" fill-opacity=\"0.10\" d=\"";
      appendRing(out, p, part, {0, 0});
      out += "\"/>\n";
    }
    // The zero line across the drawing's box, a little beyond the concrete.
    std::vector<Point> ends;
    compressedPart(c.state.plane, r, ex0, ey0, ex1, ey1, &ends);
    if (ends.size() != 2) continue;
    appendLine(out, p.x(ends[0].x), p.y(ends[0].y), p.x(ends[1].x), p.y(ends[1].y),
               "stroke=\"#e65100\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"");
    appendLabel(out, taken, box, p.x(ends[1].x), p.y(ends[1].y), c.action->label);
  }
  out += "</g>\n<g class=\"barre\" fill=\"" + std::string(barColour) + "\">\n";
  for (const Bar& bar : d.geometry.bars) {
    const double x = p.x(bar.at.x + r.x), y = p.y(bar.at.y + r.y);
    const double radius = std::max(barRadius(bar) * (p.box.right - p.box.left) / (p.x1 - p.x0), 1.5);
    out += "<circle";
    appendAttributes(out, {{"cx", x}, {"cy", y}, {"r", radius}});
    out += "/>\n";
    taken.push_back({x - radius, y - radius, x + radius, y + radius});
  }
  out += "</g>\n";
  // The axes of the file's coordinates, with their positive directions, and the reference point
  // (hollow: a bar there stays in view).
  const double ox = p.x(0), oy = p.y(0), arrow = 0.18 * std::min(box.right - box.left, box.bottom - box.top);
  const std::string axis = "stroke=\"#000000\" stroke-width=\"1\"";
  out += "<g class=\"assi\">\n";
  appendLine(out, ox, oy, ox + arrow, oy, axis);
  appendLine(out, ox, oy, ox, oy - arrow, axis);
  out += "<path d=\"M";
  appendFixed(out, ox + arrow, 2);
  out += ',';
  appendFixed(out, oy, 2);
  out += "l-7,-3v6zM";
  appendFixed(out, ox, 2);
  out += ',';
  appendFixed(out, oy - arrow, 2);
  out += "l-3,7h6z\" fill=\"#000000\"/>\n";
  taken.push_back({ox - 1, oy - 4, ox + arrow, oy + 4});
  taken.push_back({ox - 4, oy - arrow, ox + 4, oy + 1});
  for (const auto& [x, y, name] : {std::tuple{ox + arrow, oy, "x"}, std::tuple{ox, oy - arrow, "y"}}) {
    PlacedLabel placed;
    if (placeLabel(taken, box, x, y, name, 12, placed, labelMargin))
      appendText(out, placed.x, placed.y, placed.anchor, name, 12, "class=\"etichetta\" font-style=\"italic\"");
  }
  const double rx = p.x(r.x), ry = p.y(r.y);
  out += "<g class=\"riferimento\"><circle";
  appendAttributes(out, {{"cx", rx}, {"cy", ry}});
  out += " r=\"4\" fill=\"none\" stroke=\"#000000\"/>";
  appendLine(out, rx - 4, ry, rx + 4, ry, axis);
  appendLine(out, rx, ry - 4, rx, ry + 4, axis);
  out += "</g>\n";
  taken.push_back({rx - 4, ry - 4, rx + 4, ry + 4});
  // A scale bar under the drawing.
  const double length = roundTickStep(p.x1 - p.x0, 4);
  const double sx = box.left + 6, sy = box.bottom - 6;
  appendLine(out, sx, sy, sx + length * (box.right - box.left) / (p.x1 - p.x0), sy, "stroke=\"#000000\" stroke-width=\"2\"");
  appendTakenText(out, taken, sx, sy - 5, "start", tickLabel(length, length) + " mm", 10);
  taken.push_back({sx, sy - 2, sx + length * (box.right - box.left) / (p.x1 - p.x0), sy + 2});
  out += "</g>\n</g>\n";
}

/// The Mx-My cuts at each distinct N, each combination's point and its ray to the boundary.
void appendCuts(std::string& out, const BiaxialDomain& d, const std::vector<Checked>& checked, const Box& box,
                TakenBoxes& taken) {
  const std::vector<double> levels = distinct(checked, [](const Checked& c) { return c.action->axialForce; });
  std::vector<std::vector<std::vector<MomentPoint>>> cuts;
  Bounds b;
  b.add(0, 0);
  for (double n : levels) {
    // Straight chords within 1e-3 of the cut's largest |M|.
    cuts.push_back(cutOutline(d, n, 0, 1e-3));
    for (const auto& line : cuts.back())
      for (MomentPoint q : line) b.add(q.mx, q.my);
  }
  for (const Checked& c : checked) b.add(c.action->momentX, c.action->momentY);
  const Panel p = fitPanel(box, b, true);
  out += "<g id=\"contorni\">\n";
  appendPanelAxes(out, p, "Mx [kN\xc2\xb7m]", "My [kN\xc2\xb7m]", taken);
  for (size_t k = 0; k < cuts.size(); ++k) {
    for (const auto& line : cuts[k]) {
      out += "<polyline class=\"contorno\" fill=\"none\" stroke=\"" + std::string(curveColours[k]) +
             "\" stroke-width=\"1.8\" stroke-linejoin=\"round\" points=\"";
      for (MomentPoint q : line) appendPoint(out, p, q.mx, q.my);
      out += "\"/>\n";
    }
  }
  // Each cut's N in a key, before the marks and numbers keep off it.
  std::vector<std::pair<std::string, size_t>> key;
  for (size_t k = 0; k < levels.size(); ++k)
    if (!cuts[k].empty()) key.push_back({"N " + tickLabel(levels[k], 0.01) + " kN", k});
  appendCurveKey(out, taken, box, key);
  // The rays first, then the marks, then the numbers off them all.
  for (const Checked& c : checked) {
    if (!c.state.exists || !(c.state.moment > 0)) continue;
    const double ca = portableCos(c.alpha), sa = portableSin(c.alpha);
    appendLine(out, p.x(0), p.y(0), p.x(c.state.moment * ca), p.y(c.state.moment * sa),
               "class=\"raggio\" stroke=\"#616161\" stroke-width=\"0.8\" stroke-dasharray=\"3 3\"");
  }
  for (const Checked& c : checked)
    appendActionMark(out, p.x(c.action->momentX), p.y(c.action->momentY), c.action->verified, taken,
                     markId(combinationMarkPrefixes[0], c.index));
  for (const Checked& c : checked)
    appendLabel(out, taken, box, p.x(c.action->momentX), p.y(c.action->momentY), c.action->label);
  out += "</g>\n";
}

/// The N-M curves in the plane of each distinct direction: MRd± along it over N.
void appendMeridians(std::string& out, const BiaxialDomain& d, const std::vector<Checked>& checked, const Box& box,
                     TakenBoxes& taken) {
  const std::vector<double> directions = distinct(checked, [](const Checked& c) { return c.alpha; });
  struct Curve {
    std::vector<std::array<double, 2>> high, low;
  };
  std::vector<Curve> curves;
  Bounds b;
  b.add(0, 0);
  b.add(d.axialMin, 0);
  b.add(d.axialMax, 0);
  constexpr int samples = 40;
  for (double alpha : directions) {
    Curve curve;
    // Closer near both ends, where the curve turns; not at the ends themselves, where the line only grazes a tip.
    for (int i = 1; i < samples; ++i) {
      const double share = (1 - portableCos(std::numbers::pi * i / samples)) / 2;
      const double n = d.axialMin + share * (d.axialMax - d.axialMin);
      const DirectionalMoments m = momentsAlong(d, n, alpha);
      if (!m.exists) continue;
      curve.high.push_back({n, m.highest});
      curve.low.push_back({n, m.lowest});
      b.add(n, m.highest);
      b.add(n, m.lowest);
    }
    curves.push_back(std::move(curve));
  }
  for (const Checked& c : checked) b.add(c.action->axialForce, c.moment);
  const Panel p = fitPanel(box, b, false);
  out += "<g id=\"meridiani\">\n";
  appendPanelAxes(out, p, "N [kN]", "M [kN\xc2\xb7m]", taken);
  for (size_t k = 0; k < curves.size(); ++k) {
    out += "<polyline class=\"meridiano\" fill=\"none\" stroke=\"" + std::string(curveColours[k]) +
           "\" stroke-width=\"1.8\" stroke-linejoin=\"round\" points=\"";
    for (const auto& q : curves[k].high) appendPoint(out, p, q[0], q[1]);
    for (auto q = curves[k].low.rbegin(); q != curves[k].low.rend(); ++q) appendPoint(out, p, (*q)[0], (*q)[1]);
    if (!curves[k].high.empty()) appendPoint(out, p, curves[k].high[0][0], curves[k].high[0][1]);
    out += "\"/>\n";
  }
  // The marks first: every label keeps off them.
  for (const Checked& c : checked)
    appendActionMark(out, p.x(c.action->axialForce), p.y(c.moment), c.action->verified, taken,
                     markId(combinationMarkPrefixes[1], c.index));
  // Each curve's direction in a key.
  std::vector<std::pair<std::string, size_t>> key;
  for (size_t k = 0; k < directions.size(); ++k) {
    if (curves[k].high.empty()) continue;
    std::string text = "\xce\xb1 ";
    appendFixed(text, directions[k] * 180 / std::numbers::pi, 1);
    key.push_back({text + "\xc2\xb0", k});
  }
  appendCurveKey(out, taken, box, key);
  // NRd,min and NRd,max on the N axis.
  const double axisY = std::clamp(p.y(0), box.top, box.bottom);
  for (const auto& [n, name] : {std::pair{d.axialMin, "NRd,min"}, std::pair{d.axialMax, "NRd,max"}}) {
    appendLine(out, p.x(n), axisY - 6, p.x(n), axisY + 6, "stroke=\"#000000\" stroke-width=\"2\"");
    taken.push_back({p.x(n) - 1, axisY - 6, p.x(n) + 1, axisY + 6});
    PlacedLabel placed;
    if (placeLabel(taken, box, p.x(n), axisY - 10, name, 10, placed, labelMargin))
      appendText(out, placed.x, placed.y, placed.anchor, name, 10, "class=\"etichetta\"");
  }
  for (const Checked& c : checked) appendLabel(out, taken, box, p.x(c.action->axialForce), p.y(c.moment), c.action->label);
  out += "</g>\n";
}

void appendLegend(std::string& out, double y, TakenBoxes& taken) {
  out += "<g id=\"legenda\" font-size=\"11\">\n";
  TakenBoxes unused;
  appendActionMark(out, 30, y, true, unused);
  appendText(out, 40, y + 4, "start", "verificata", 11);
  appendActionMark(out, 130, y, false, unused);
  appendText(out, 140, y + 4, "start", "non verificata", 11);
  out += "<rect x=\"250\" y=\"" + std::to_string(static_cast<int>(y) - 5) +
         "\" width=\"16\" height=\"10\" fill=\"#e65100\" fill-opacity=\"0.25\"/>\n";
  appendLine(out, 250, y, 266, y, "stroke=\"#e65100\" stroke-width=\"1.2\" stroke-dasharray=\"5 3\"");
  appendText(out, 272, y + 4, "start", "asse neutro a rottura, lato compresso", 11);
  out += "<circle cx=\"530\" cy=\"" + std::to_string(static_cast<int>(y)) +
         "\" r=\"4\" fill=\"none\" stroke=\"#000000\"/>\n";
  appendText(out, 540, y + 4, "start", "riferimento dei momenti", 11);
  out += "</g>\n";
  taken.push_back({0, y - 10, static_cast<double>(drawnSvgWidth), y + 10});
}

}  // namespace

std::string drawnSectionSvg(std::string_view title, const BiaxialDomain& d, const std::vector<DrawnActionPoint>& actions) {
  std::vector<Checked> checked;
  for (size_t k = 0; k < actions.size(); ++k) {
    const DrawnActionPoint& a = actions[k];
    if (!std::isfinite(a.axialForce) || !std::isfinite(a.momentX) || !std::isfinite(a.momentY)) continue;
    const double alpha = momentDirection(a.momentX, a.momentY);
    checked.push_back({&a, k, alpha, portableHypot(a.momentX, a.momentY), failureStateAlong(d, a.axialForce, alpha, true)});
  }
  // More combinations than curves: the governing ones (largest η, none counting as the largest) first.
  if (checked.size() > mostDrawnCurves)
    std::stable_sort(checked.begin(), checked.end(), [](const Checked& a, const Checked& b) {
      const double ea = a.action->utilisation, eb = b.action->utilisation;
      return (std::isnan(ea) && !std::isnan(eb)) || ea > eb;
    });
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(drawnSvgWidth) +
         "\" height=\"" + std::to_string(drawnSvgHeight) + "\" viewBox=\"0 0 " + std::to_string(drawnSvgWidth) + " " +
         std::to_string(drawnSvgHeight) + "\" font-family=\"sans-serif\">\n";
  out += "<title>" + escapedForMarkup(title) + " - sezione e dominio N-Mx-My</title>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(drawnSvgWidth) + "\" height=\"" +
         std::to_string(drawnSvgHeight) + "\" fill=\"#ffffff\"/>\n";
  // A long title keeps what fits the width and an ellipsis.
  std::string heading(title);
  const size_t fits = static_cast<size_t>((drawnSvgWidth - 20) / (0.68 * 18));
  size_t characters = 0;
  for (size_t k = 0; k < heading.size(); ++k)
    if ((static_cast<unsigned char>(heading[k]) & 0xc0) != 0x80 && ++characters > fits - 1) {
      heading = heading.substr(0, k) + "\xe2\x80\xa6";
      break;
    }
  appendText(out, drawnSvgWidth / 2.0, 30, "middle", heading, 18, "font-weight=\"bold\"");
  TakenBoxes taken;
  taken.push_back({0, 0, static_cast<double>(drawnSvgWidth), 40});
  appendTakenText(out, taken, 20, 58, "start", "Sezione", 12, "font-weight=\"bold\"");
  appendTakenText(out, taken, 420, 58, "start", "Mx-My a NEd", 12, "font-weight=\"bold\"");
  appendTakenText(out, taken, 20, 418, "start", "N-M nel piano del momento di ogni combinazione", 12, "font-weight=\"bold\"");
  appendSection(out, d, checked, {20, 66, 380, 396}, taken);
  appendCuts(out, d, checked, {420, 66, 780, 396}, taken);
  appendMeridians(out, d, checked, {60, 426, 780, 736}, taken);
  appendLegend(out, 760, taken);
  out += "</svg>\n";
  return out;
}
