#pragma once
// The pieces every picture for print is drawn with (SVG 1.1): numbers and
// texts as markup, lines, round ticks, and the room that marks and texts
// take, so that labels are placed off them.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

/// Text with &, <, >, " and ' written as entities, for XML and HTML.
std::string escapedForMarkup(std::string_view text);

/// The step of round ticks (1, 2 or 5 times a power of ten) for about `count` over `span`.
double roundTickStep(double span, int count);

/// `v` with `decimals` decimals (the shortest form with an exponent where fixed notation is too long).
void appendFixed(std::string& out, double v, int decimals = 2);

/// The label of a tick: no decimals unless the step needs them; an exponent
/// for values no one reads digit by digit; a minus sign, not a hyphen.
std::string tickLabel(double v, double step);

void appendText(std::string& out, double x, double y, std::string_view anchor, std::string_view text,
                int size = 12, std::string_view extra = "");

/// The ids of the marks a page makes live, each a prefix and the mark's
/// number from 1 in the order the picture was given them: a node's, and a
/// combination's (a section as drawn has one in its Mx-My panel and one in
/// its N-M panel). Valid XML names, unique within a picture.
inline constexpr const char* nodeMarkPrefix = "nodo-";
inline constexpr const char* combinationMarkPrefixes[] = {"combinazione-", "nm-combinazione-"};
inline std::string markId(const char* prefix, size_t index) { return prefix + std::to_string(index + 1); }

void appendLine(std::string& out, double x1, double y1, double x2, double y2, std::string_view style);

/// The round values from `low` to `high` at `step`, zero left out (the
/// origin has its own label). Taken by index, as a sum of steps would drift
/// off the round values; never more than a few dozen, whatever the values.
std::vector<double> tickValues(double low, double high, double step);

/// A rectangle of the picture a mark or a text takes: labels are placed off them.
struct Box {
  double left, top, right, bottom;
  bool meets(const Box& b) const { return left < b.right && b.left < right && top < b.bottom && b.top < bottom; }
};

/// What a text of `size` takes at (x, y), by an estimate of its glyphs
/// (a common sans-serif's digits are 0.64 em wide, its line 1.17 em high
/// from 0.93 em above the baseline): generous, never short.
inline Box textBox(double x, double y, std::string_view anchor, std::string_view text, int size) {
  double characters = 0;
  for (char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  const double width = 0.68 * size * characters;
  const double left = anchor == "start" ? x : anchor == "end" ? x - width : x - width / 2;
  return {left, y - 0.95 * size, left + width, y + 0.3 * size};
}

/// The boxes taken, found by the cells of a coarse grid over the picture:
/// placing a thousand labels stays linear, not quadratic.
struct TakenBoxes {
  static constexpr double cell = 40;
  // Cells over the largest picture drawn; a box beyond it counts in the edge's cells.
  static constexpr int columns = 1200 / 40 + 1, rows = 1200 / 40 + 1;
  std::vector<Box> boxes;
  std::vector<std::vector<int>> cells = std::vector<std::vector<int>>(columns * rows);

  /// The cells a box covers, clamped to the picture.
  template <typename Visit>
  static void forCells(const Box& b, Visit&& visit) {
    auto index = [](double v, int count) { return std::clamp(static_cast<int>(std::floor(v / cell)), 0, count - 1); };
    if (!(b.left <= b.right && b.top <= b.bottom)) return;  // NaN or empty: nowhere
    for (int r = index(b.top, rows); r <= index(b.bottom, rows); ++r)
      for (int c = index(b.left, columns); c <= index(b.right, columns); ++c) visit(r * columns + c);
  }
  void push_back(const Box& b) {
    boxes.push_back(b);
    forCells(b, [&](int k) { cells[static_cast<size_t>(k)].push_back(static_cast<int>(boxes.size() - 1)); });
  }
  bool meets(const Box& b) const {
    bool met = false;
    forCells(b, [&](int k) {
      for (int i : cells[static_cast<size_t>(k)]) met = met || boxes[static_cast<size_t>(i)].meets(b);
    });
    return met;
  }
};


/// A text that labels keep off: written, and the room it takes taken.
inline void appendTakenText(std::string& out, TakenBoxes& taken, double x, double y, std::string_view anchor,
                            std::string_view text, int size, std::string_view extra = "") {
  appendText(out, x, y, anchor, text, size, extra);
  taken.push_back(textBox(x, y, anchor, text, size));
}

/// Where a label of `size` goes beside a mark at (x, y): around it, then
/// farther out, the first place whose box, `margin` wider on every side,
/// meets no taken box and stays within `area` (a picture's edge or its
/// panel), taken then; false where none is free (no label rather than one
/// over another's).
struct PlacedLabel {
  double x = 0, y = 0;
  const char* anchor = "start";
};
bool placeLabel(TakenBoxes& taken, const Box& area, double x, double y, std::string_view text, int size,
                PlacedLabel& placed, double margin = 0);
