#include "output/svg_drawing.h"

#include <charconv>
#include <cmath>

void appendFixed(std::string& out, double v, int decimals) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  // Too long for fixed notation: the shortest form, with an exponent.
  if (error != std::errc()) end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  out.append(buffer, end);
}

std::string tickLabel(double v, double step) {
  // As many decimals as the step has (0.25 needs two), at most six.
  int decimals = 0;
  for (double scaled = step; decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * scaled; scaled *= 10)
    ++decimals;
  std::string out;
  if (std::fabs(v) < step * 1e-9) v = 0;
  if (std::fabs(v) >= 1e15) {
    char buffer[32];
    out.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 3).ptr);
  } else {
    appendFixed(out, v, std::min(decimals, 6));
  }
  // A minus sign, not a hyphen, as print wants it.
  if (!out.empty() && out[0] == '-') out.replace(0, 1, "\xe2\x88\x92");
  return out;
}

void appendText(std::string& out, double x, double y, std::string_view anchor, std::string_view text,
                int size, std::string_view extra) {
  out += "<text x=\"";
  appendFixed(out, x, 3);
  out += "\" y=\"";
  appendFixed(out, y, 3);
  out += "\" text-anchor=\"";
  out += anchor;
  out += "\" font-size=\"" + std::to_string(size) + "\"";
  if (!extra.empty()) {
    out += ' ';
    out += extra;
  }
  out += '>';
  out += escapedForMarkup(text);
  out += "</text>\n";
}

void appendLine(std::string& out, double x1, double y1, double x2, double y2, std::string_view style) {
  out += "<line x1=\"";
  appendFixed(out, x1);
  out += "\" y1=\"";
  appendFixed(out, y1);
  out += "\" x2=\"";
  appendFixed(out, x2);
  out += "\" y2=\"";
  appendFixed(out, y2);
  out += "\" ";
  out += style;
  out += "/>\n";
}

std::vector<double> tickValues(double low, double high, double step) {
  std::vector<double> ticks;
  if (!(step > 0) || !std::isfinite(step) || !(high / step - low / step <= 64)) return ticks;
  const double first = std::ceil(low / step);
  for (double i = first; i * step <= high && ticks.size() < 64; ++i)
    if (i != 0) ticks.push_back(i * step);
  return ticks;
}

std::string escapedForMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // U+FFFE and U+FFFF are not characters XML allows.
    if (c == '\xef' && text.substr(i, 2) == "\xef\xbf" && i + 2 < text.size() &&
        (text[i + 2] == '\xbe' || text[i + 2] == '\xbf')) {
      out += "\xef\xbf\xbd";
      i += 2;
      continue;
    }
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default:
      // Control characters are not allowed in XML at all.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') out += ' ';
      else out += c;
    }
  }
  return out;
}

namespace {

/// The power of ten at or below x (x > 0, finite), by products of ten alone:
/// the platforms' log10 and pow may differ by a unit, and the page's
/// pictures must be the batch's byte for byte.
double decadeBelow(double x) {
  double power = 1;
  while (power * 10 <= x) power *= 10;
  for (double inverse = 1; power > x;) power = 1 / (inverse *= 10);
  return power;
}

}  // namespace

double roundTickStep(double span, int count) {
  if (!(span > 0) || !std::isfinite(span)) return 1;
  const double raw = span / count;
  if (!(raw > 0)) return 1;
  const double power = decadeBelow(raw);
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (factor * power >= raw) return factor * power;
  return 10 * power;
}

bool placeLabel(TakenBoxes& taken, const Box& area, double x, double y, std::string_view text, int size,
                PlacedLabel& placed, double margin) {
  constexpr struct {
    double dx, dy;
    const char* anchor;
  } places[] = {{8, -8, "start"}, {8, 14, "start"}, {-8, -8, "end"}, {-8, 14, "end"}, {0, -11, "middle"},
                {0, 20, "middle"}, {10, 4, "start"}, {-10, 4, "end"}};
  for (double reach : {1.0, 1.5, 2.0, 3.0, 4.0, 5.0})
    for (const auto& p : places) {
      const double tx = x + reach * p.dx, ty = y + reach * p.dy;
      Box box = textBox(tx, ty, p.anchor, text, size);
      box = {box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
      if (box.left < area.left || box.right > area.right || box.top < area.top || box.bottom > area.bottom) continue;
      if (taken.meets(box)) continue;
      placed = {tx, ty, p.anchor};
      taken.push_back(box);
      return true;
    }
  return false;
}
