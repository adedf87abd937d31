/*
 * Reads a line-based text of cross-sections into sections with their geometry, materials and
 * numbers, putting an Italian message that names the line into any that fails. A first pass goes
 * line by line: a "sezione" line opens a section, and each later line adds to the last one opened,
 * while a parallel list notes where its shapes, holes and bars were typed. A second pass needs the
 * sections whole: it finds duplicate names, gives each hole to a shape, checks the geometry and
 * derives area, centroid and reference point. A section with a problem takes no further lines.
 */
#include "input/section_file.h"

#include "base/portable_math.h"
#include "base/text_encoding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

namespace {

// In bytes. The rest of a longer line is read and dropped, so the line count stays right and
// memory stays bounded.
constexpr size_t longestLine = 1 << 16;

/// Reads one line into `line` (without its end); false at the end of the input.
bool readLine(ChunkReader& in, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  // Tested before the loop, so that an empty line still returns true and a last line without a
  // line end is not lost.
  if (in.peek() < 0) return false;
  for (int c; (c = in.peek()) >= 0;) {
    ++in.pos;
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF is one line end, and a CR alone is one too; counting both bytes would put every
      // later line number off.
      if (in.peek() == '\n') ++in.pos;
      break;
    }
    if (line.size() < longestLine) line += static_cast<char>(c);
    else tooLong = true;
  }
  return true;
}

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    // Trailing blanks leave `end` equal to `at`, which would otherwise add an empty word.
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Changes ASCII letters only: the bytes of accented letters pass unchanged, whatever the encoding
// or locale.
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text that is all blanks has no first character to keep, and `substr` would throw on npos.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Gives the shortest text that reads back as the same double, with a point for decimals in any
// locale; 32 bytes hold the longest such text.
std::string shown(double v) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

/// The regular polygon inscribed in the circle of diameter d about c, its
/// first vertex on the +x axis, counterclockwise.
Ring circle(double d, int sides, Point c) {
  Ring ring;
  for (int k = 0; k < sides; ++k) {
    // With d = 800 and 4 sides about the origin the vertices are (400, 0), (0, 400), (−400, 0),
    // (0, −400). Being inscribed, the polygon has less area than the circle: about 0.16 % less
    // with 64 sides.
    const double angle = 2 * std::numbers::pi * k / sides;
    ring.push_back({c.x + d / 2 * portableCos(angle), c.y + d / 2 * portableSin(angle)});
  }
  return ring;
}

// Counterclockwise from the lower left corner, `c` being the centre: 300 by 500 about the origin
// runs from (−150, −250) to (150, 250).
Ring rectangle(double b, double h, Point c) {
  return {{c.x - b / 2, c.y - h / 2}, {c.x + b / 2, c.y - h / 2}, {c.x + b / 2, c.y + h / 2}, {c.x - b / 2, c.y + h / 2}};
}

// A diameter of 20 mm gives 314.16 mm².
double barArea(double diameter) { return std::numbers::pi * diameter * diameter / 4; }

/// One line's reading: its words after the keyword as numbers, or what is wrong.
struct LineReader {
  // A reference: the reader must not outlive the line's words.
  const std::vector<std::string>& words;
  size_t first;  ///< the first word after the keyword(s)
  std::string problem;

  // Unsigned, so `first` must not exceed the number of words or the count wraps round. "foro" or
  // "barre" alone would break this (`first` 2, one word), but they end in branches that do not ask
  // for numbers.
  size_t count() const { return words.size() - first; }
  /// The numbers, when there are `least` to `most` of them and each reads.
  bool numbers(size_t least, size_t most, std::vector<double>& out, const char* usage) {
    if (count() > most && count() > least) {
      problem = "troppi valori: al massimo " + std::to_string(most);
      return false;
    }
    if (count() < least || count() > most) {
      problem = std::string("servono ") + usage;
      return false;
    }
    // Cleared only once the count is right; after a failure further down `out` holds the numbers
    // read so far, so callers use it only on true.
    out.clear();
    for (size_t k = first; k < words.size(); ++k) {
      double v = 0;
      if (!parseDecimalNumber(words[k], v)) {
        problem = "\"" + asUtf8(words[k].substr(0, 40)) + "\" non \xc3\xa8 un numero";
        return false;
      }
      if (!std::isfinite(v)) {
        problem = "valore non finito: " + asUtf8(words[k].substr(0, 40));
        return false;
      }
      out.push_back(v);
    }
    return true;
  }
  // Text that is not valid UTF-8 is taken as Windows-1252; plain ASCII reads the same either way.
  static std::string asUtf8(const std::string& text) { return isValidUtf8(text) ? text : windows1252ToUtf8(text); }
};

/// A positive size, or what is wrong with it.
std::string positive(double v, const char* name) {
  return v > 0 ? std::string() : std::string(name) + " = " + shown(v) + " deve essere positivo";
}

/// A count of sides or bars: a whole number in its range.
std::string wholeIn(double v, int lowest, int highest, const char* name) {
  // The range also makes the callers' later cast to int well defined, so this must come before it.
  // For 3 to 100, 64 passes while 64.5 and 2 do not.
  if (v == std::floor(v) && v >= lowest && v <= highest) return {};
  return std::string(name) + " = " + shown(v) + ": un numero intero da " + std::to_string(lowest) + " a " +
         std::to_string(highest);
}

/// What the reader keeps of a section while reading it: where each shape,
/// hole and bar was typed, to name the line of a geometric problem.
struct SectionLines {
  // One entry for each shape and each bar, in the geometry's order: a "barre linea" of 5 bars
  // enters its line number five times.
  std::vector<long long> shapes, bars;
  std::vector<std::pair<Ring, long long>> holes;  ///< attached to their shape when the section ends
  long long reference = 0;
  // Counted as typed, before vertices on straight edges are dropped.
  size_t vertices = 0;
};

}  // namespace

SectionFile readSectionFile(ChunkSource source, std::string_view fileName) {
  SectionFile file;
  ChunkReader in;
  in.source = std::move(source);
  const std::string place(fileName);
  auto at = [&](long long line) { return place + ", riga " + std::to_string(line) + ": "; };
  // Runs parallel to `file.sections`: both grow together at a "sezione" line, so one index serves
  // both.
  std::vector<SectionLines> lines;
  // Bars of all sections so far; it does not go down when a section's geometry is dropped.
  size_t fileBars = 0;
  std::string text;
  bool tooLong = false;
  long long number = 0;
  while (readLine(in, text, tooLong)) {
    ++number;
    // A UTF-8 byte order mark would otherwise stick to the first keyword and make it unknown.
    if (number == 1 && text.rfind("\xef\xbb\xbf", 0) == 0) text.erase(0, 3);
    // A remark may start anywhere, even within a name: "sezione P#1" names the section "P".
    const size_t remark = text.find('#');
    const std::string content = remark == std::string::npos ? text : text.substr(0, remark);
    const std::vector<std::string> words = wordsOf(content);
    if (words.empty()) continue;
    const std::string keyword = lowered(words[0]);
    if (keyword == "sezione") {
      NamedSection section;
      section.source = place;
      section.line = number;
      // The name is all that follows the keyword, with its inner blanks and its case kept.
      section.name = LineReader::asUtf8(trimmed(content.substr(content.find(words[0]) + words[0].size())));
      if (section.name.empty()) section.problem = at(number) + "la sezione non ha nome";
      if (tooLong) section.problem = at(number) + "riga di oltre " + std::to_string(longestLine) + " byte";
      // Added even with a problem, so that the lines below it are skipped as its own and do not
      // fall to the section before.
      file.sections.push_back(std::move(section));
      lines.emplace_back();
      continue;
    }
    if (file.sections.empty()) {
      file.problem = at(number) + "\"" + LineReader::asUtf8(words[0].substr(0, 40)) + "\" prima di una riga \"sezione NOME\"";
      break;
    }
    // These references hold for the rest of this turn, since both vectors grow only in the
    // "sezione" branch above.
    NamedSection& section = file.sections.back();
    SectionLines& kept = lines.back();
    if (!section.problem.empty()) continue;  // the first problem names the section's
    const size_t barsBefore = section.geometry.bars.size();
    if (tooLong) {
      section.problem = at(number) + "riga di oltre " + std::to_string(longestLine) + " byte";
      continue;
    }
    const bool hole = keyword == "foro";
    // "foro cerchio 100 32" and "cerchio 100 32" both give "cerchio" here, so one branch reads
    // shapes and holes alike; only the first word of the numbers differs, 2 against 1.
    const std::string shape = hole && words.size() > 1 ? lowered(words[1]) : keyword;
    const bool bars = keyword == "barre";
    const std::string kind = bars && words.size() > 1 ? lowered(words[1]) : std::string();
    LineReader read{words, static_cast<size_t>(hole || bars ? 2 : 1), {}};
    std::vector<double> v;
    std::string problem;
    std::vector<Ring> rings;  // the shape this line adds
    if (shape == "rettangolo") {
      // Three values pass the count but would be an x without its y. `numbers` then leaves no
      // message, and the branch below supplies one.
      if (read.numbers(2, 4, v, "b h oppure b h x y") && v.size() != 3) {
        problem = positive(v[0], "b");
        if (problem.empty()) problem = positive(v[1], "h");
        rings.push_back(rectangle(v[0], v[1], v.size() == 4 ? Point{v[2], v[3]} : Point{}));
      } else if (read.problem.empty()) {
        read.problem = "servono b h oppure b h x y";
      }
    } else if (shape == "cerchio") {
      if (read.numbers(2, 4, v, "D lati oppure D lati x y") && v.size() != 3) {
        problem = positive(v[0], "D");
        if (problem.empty()) problem = wholeIn(v[1], 3, mostCircleSides, "lati");
        // Built only when the number of sides has passed its check, since the cast and the loop
        // rely on it.
        if (problem.empty()) rings.push_back(circle(v[0], static_cast<int>(v[1]), v.size() == 4 ? Point{v[2], v[3]} : Point{}));
      } else if (read.problem.empty()) {
        read.problem = "servono D lati oppure D lati x y";
      }
    } else if (shape == "poligono") {
      if (read.numbers(6, 2 * mostSectionVertices, v, "almeno 3 vertici x y") && v.size() % 2 == 1) {
        // An odd count passes `numbers`, whose limits bound only the total: 7 values are three
        // vertices and a lone x.
        read.problem = "le coordinate dei vertici vanno a coppie x y";
      } else if (read.problem.empty()) {
        Ring ring;
        for (size_t k = 0; k + 1 < v.size(); k += 2) ring.push_back({v[k], v[k + 1]});
        rings.push_back(std::move(ring));
      }
    } else if (hole) {
      read.problem = "un foro \xc3\xa8 un cerchio, un poligono o un rettangolo";
    } else if (keyword == "barra" || keyword == "barra_area") {
      const bool byArea = keyword == "barra_area";
      if (read.numbers(3, 3, v, byArea ? "x y A" : "x y \xc3\x98")) {
        problem = positive(v[2], byArea ? "A" : "\xc3\x98");
        // Stored even when the size is not positive; the problem then drops the whole geometry
        // further down. "barra 50 50 20" gets area 314.16 and diameter 20, "barra_area 50 50 314"
        // area 314 and diameter 0.
        section.geometry.bars.push_back({{v[0], v[1]}, byArea ? v[2] : barArea(v[2]), byArea ? 0 : v[2]});
        kept.bars.push_back(number);
      }
    } else if (bars && kind == "linea") {
      if (read.numbers(6, 6, v, "x1 y1 x2 y2 n \xc3\x98")) {
        problem = wholeIn(v[4], 2, 1000, "n");
        if (problem.empty()) problem = positive(v[5], "\xc3\x98");
        for (int k = 0; problem.empty() && k < static_cast<int>(v[4]); ++k) {
          // Both ends carry a bar: 5 bars from x = 0 to 200 have f = 0, 0.25, 0.5, 0.75, 1 and
          // stand at 0, 50, 100, 150, 200. The minimum of 2 bars keeps the divisor from zero.
          const double f = static_cast<double>(k) / (v[4] - 1);
          section.geometry.bars.push_back({{v[0] + f * (v[2] - v[0]), v[1] + f * (v[3] - v[1])}, barArea(v[5]), v[5]});
          kept.bars.push_back(number);
        }
      }
    } else if (bars && kind == "cerchio") {
      if (read.numbers(5, 6, v, "cx cy r n \xc3\x98 [angolo iniziale]")) {
        problem = positive(v[2], "r");
        if (problem.empty()) problem = wholeIn(v[3], 1, 1000, "n");
        if (problem.empty()) problem = positive(v[4], "\xc3\x98");
        const double start = v.size() == 6 ? v[5] * std::numbers::pi / 180 : 0;
        for (int k = 0; problem.empty() && k < static_cast<int>(v[3]); ++k) {
          // Divided by n, not n − 1, because the circle closes and the last bar would otherwise
          // fall on the first: 4 bars starting at 45° stand at 45°, 135°, 225° and 315°.
          const double angle = start + 2 * std::numbers::pi * k / v[3];
          section.geometry.bars.push_back({{v[0] + v[2] * portableCos(angle), v[1] + v[2] * portableSin(angle)}, barArea(v[4]), v[4]});
          kept.bars.push_back(number);
        }
      }
    } else if (bars) {
      read.problem = "barre linea oppure barre cerchio";
    } else if (keyword == "riferimento") {
      if (read.numbers(2, 2, v, "x y")) {
        // A second "riferimento" replaces the first, and its line with it.
        section.reference = {v[0], v[1]};
        section.referenceGiven = true;
        kept.reference = number;
      }
    } else if (keyword == elementColumn || keyword == ductilityColumn) {
      const bool element = keyword == elementColumn;
      if (words.size() != 2) {
        read.problem = std::string("serve un valore per ") + keyword;
      } else if (element ? !parseElementKind(words[1], section.element) : !parseDuctilityClass(words[1], section.ductility)) {
        read.problem = "\"" + LineReader::asUtf8(words[1].substr(0, 40)) + "\" non \xc3\xa8 " +
                       (element ? elementWords : ductilityWords);
      } else {
        section.materialLines.push_back({keyword, number});
      }
    } else if (const int field = parameterField(keyword); field >= 0) {
      // One of the file's parameters, as the table names it: the section's default.
      const char* name = sectionFields[field].column;
      if (words.size() != 2) {
        read.problem = std::string("serve un valore per ") + name;
      } else if (read.numbers(1, 1, v, "un numero")) {
        section.numbers.*sectionFields[field].member = v[0];
        // One bit for each field, field 3 setting 8, so that a value given as 0 differs from one
        // not given.
        section.numbersGiven |= 1u << field;
        section.materialLines.push_back({name, number});
      }
    } else {
      // A material column, as the table names it: the section's default.
      const MaterialColumn* column = nullptr;
      for (const MaterialColumn& c : materialColumns)
        if (keyword == c.name) column = &c;
      if (!column) {
        read.problem = "parola chiave sconosciuta \"" + LineReader::asUtf8(words[0].substr(0, 40)) + "\"";
      } else if (words.size() != 2) {
        read.problem = std::string("serve un valore per ") + column->name;
      } else if (column->number) {
        if (read.numbers(1, 1, v, "un numero")) section.materials.*column->number = v[0];
      } else if (column->text) {
        section.materials.*column->text = LineReader::asUtf8(words[1]);
      } else if (parseDesignCode(words[1], section.materials.code)) {
        section.codeGiven = true;
      } else {
        read.problem = "\"" + LineReader::asUtf8(words[1].substr(0, 40)) + "\" non \xc3\xa8 una norma (ammesse ntc2018, ec2)";
      }
      // Where each was given: a problem with it names this line.
      if (column && read.problem.empty()) section.materialLines.push_back({column->name, number});
    }
    // A section that cannot be checked keeps its problem alone: memory stays with the sound ones.
    auto dropGeometry = [&] {
      // `kept` is emptied along with the geometry: its line numbers would no longer match
      // anything, and its vertices no longer count towards the file's limit.
      section.geometry = SectionGeometry{};
      section.typedConcrete.clear();
      kept = SectionLines{};
    };
    // At most one of the two is set: `problem` judges values only after they have been read
    // without a message.
    if (problem.empty()) problem = read.problem;
    if (!problem.empty()) {
      section.problem = at(number) + problem;
      dropGeometry();
      continue;
    }
    // The concrete as typed, for the report: "cerchio 800 64" says more than 64 vertices.
    if (!rings.empty() && section.typedConcrete.size() < 64) {
      std::string typed;
      for (const std::string& word : words) typed += (typed.empty() ? "" : " ") + LineReader::asUtf8(word);
      section.typedConcrete.push_back(typed.size() > 240 ? typed.substr(0, 240) + "\xe2\x80\xa6" : typed);
    }
    for (Ring& ring : rings) {
      kept.vertices += ring.size();
      if (hole) {
        // Holes wait until the section ends, since the shape around one may be typed after it.
        kept.holes.push_back({std::move(ring), number});
      } else {
        section.geometry.shapes.push_back({std::move(ring), {}});
        kept.shapes.push_back(number);
      }
    }
    fileBars += section.geometry.bars.size() - barsBefore;
    // Tested once the line has been applied, so a section passes a limit by one line's worth at
    // most before its geometry is dropped.
    if (kept.vertices > mostSectionVertices)
      section.problem = at(number) + "oltre " + std::to_string(mostSectionVertices) + " vertici nella sezione";
    else if (section.geometry.bars.size() > mostSectionBars)
      section.problem = at(number) + "oltre " + std::to_string(mostSectionBars) + " barre nella sezione";
    else if (fileBars > mostFileBars)
      section.problem = at(number) + "oltre " + std::to_string(mostFileBars) + " barre nel file";
    if (!section.problem.empty()) dropGeometry();
  }
  // Replaces any earlier file problem, and the loop at the end hands it to the sections.
  if (!in.failure.empty()) file.problem = place + ": errore di lettura: " + in.failure;

  // Each section whole: holes in their shapes, the geometry checked, its centroid.
  std::map<std::string, long long> named;  // a name and the line that first defined it
  size_t vertices = 0;
  for (size_t s = 0; s < file.sections.size(); ++s) {
    NamedSection& section = file.sections[s];
    SectionLines& kept = lines[s];
    // A name given twice makes both sections unusable: which one a row means is anyone's guess.
    if (auto [first, fresh] = named.insert({section.name, section.line}); !fresh) {
      section.problem = at(section.line) + "la sezione " + section.name + " \xc3\xa8 gi\xc3\xa0 definita alla riga " +
                        std::to_string(first->second);
      for (size_t t = 0; t < s; ++t)
        if (file.sections[t].name == section.name && file.sections[t].problem.empty())
          file.sections[t].problem = at(file.sections[t].line) + "la sezione " + section.name +
                                     " \xc3\xa8 definita di nuovo alla riga " + std::to_string(section.line);
    }
    // The checks compare edges pairwise: a file's sections together stay within a bound.
    vertices += kept.vertices;
    // The sum does not go down, so once it is past the limit every later section without a problem
    // of its own fails too.
    if (section.problem.empty() && vertices > mostFileVertices)
      section.problem = at(section.line) + "oltre " + std::to_string(mostFileVertices) + " vertici nel file";
    if (!section.problem.empty()) continue;
    // Also guards the owner search below, where the number of shapes less one would wrap round at
    // zero.
    if (section.geometry.shapes.empty()) {
      section.problem = at(section.line) + "la sezione non ha calcestruzzo (rettangolo, cerchio o poligono)";
      continue;
    }
    // A hole belongs to the least shape around all its vertices (a core's
    // hole to the core, not to the hollow pile the core stands in); else to
    // the shape around their mean, or the last (the check says what is wrong).
    std::vector<std::vector<long long>> holeLines(section.geometry.shapes.size());
    for (auto& [ring, line] : kept.holes) {
      Point mean;
      for (Point p : ring) mean.x += p.x / static_cast<double>(ring.size()), mean.y += p.y / static_cast<double>(ring.size());
      size_t owner = section.geometry.shapes.size() - 1;
      // Stays infinite until some shape holds all the hole's vertices; until then the shape around
      // the mean may be taken, and a later full fit still replaces it.
      double ownerArea = INFINITY;
      for (size_t k = 0; k < section.geometry.shapes.size(); ++k) {
        const Ring& outline = section.geometry.shapes[k].outline;
        const bool around = std::all_of(ring.begin(), ring.end(), [&](Point p) { return placeInRing(outline, p) != Placement::outside; });
        // Twice the area, which is enough to compare; the absolute value is needed since a typed
        // outline may run clockwise. For a 100 by 100 hole centred in both a 1000 by 1000 outline
        // and a 400 by 400 core, 320 000 beats 2 000 000 and the core gets it.
        const double area = std::fabs(twiceSignedArea(outline));
        if (around && area < ownerArea) owner = k, ownerArea = area;
        else if (ownerArea == INFINITY && placeInRing(outline, mean) == Placement::inside) owner = k;
      }
      section.geometry.shapes[owner].holes.push_back(std::move(ring));
      holeLines[owner].push_back(line);
    }
    // Vertices along a straight edge (a polygon exported point by point) only
    // slow the checks (every bar against every edge) and every plane's integration.
    section.geometry = withoutStraightVertices(section.geometry);
    const GeometryProblem problem = geometryProblem(section.geometry);
    if (!problem.what.empty()) {
      // The most specific index comes first: a hole's index means something only within its shape,
      // and with no index at all the section's own line is named.
      const long long line = problem.bar >= 0 ? kept.bars[static_cast<size_t>(problem.bar)]
                             : problem.hole >= 0 ? holeLines[static_cast<size_t>(problem.shape)][static_cast<size_t>(problem.hole)]
                             : problem.shape >= 0 ? kept.shapes[static_cast<size_t>(problem.shape)]
                                                  : section.line;
      section.problem = at(line) + problem.what;
      continue;
    }
    const AreaAndCentroid gross = concreteAreaAndCentroid(section.geometry);
    section.area = gross.area;
    section.centroid = gross.centroid;
    if (!section.referenceGiven) section.reference = gross.centroid;
    // Moments about a point far off the section are its own moments drowned in N times the distance.
    double extent = 0;
    for (const ConcreteShape& shape : section.geometry.shapes)
      for (Point p : shape.outline)
        extent = std::max(extent, portableHypot(p.x - gross.centroid.x, p.y - gross.centroid.y));
    if (section.referenceGiven &&
        !(portableHypot(section.reference.x - gross.centroid.x, section.reference.y - gross.centroid.y) <=
          farthestReference * extent))
      section.problem = at(kept.reference) + "il punto di riferimento dista dal baricentro oltre " +
                        std::to_string(static_cast<int>(farthestReference)) + " volte la dimensione della sezione";
  }
  // After a failed read a section may lack its last lines even if it looks complete, so each one
  // without a problem of its own takes the file's.
  for (NamedSection& section : file.sections)
    if (!file.problem.empty() && section.problem.empty()) section.problem = file.problem;
  return file;
}

// The name must match exactly, case included; null when there is none. The pointer is into
// `sections` and lasts only while that vector is neither changed nor destroyed.
const NamedSection* findSection(const std::vector<NamedSection>& sections, std::string_view name) {
  for (const NamedSection& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}
