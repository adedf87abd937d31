#include "output/batch_record.h"

#include "base/portable_math.h"

#include "base/text_encoding.h"


#include <charconv>
#include <cmath>

namespace {

void appendNumber(std::string& out, double value, const char* nullText) {
  if (!std::isfinite(value)) {
    out += nullText;
    return;
  }
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        static const char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[(c >> 4) & 0xf];
        out += hex[c & 0xf];
      } else {
        out += c;
      }
    }
  }
  out += '"';
}

namespace {

void appendCsvText(std::string& out, std::string_view text) {
  // No control character reaches a terminal or a spreadsheet raw: as in the text table.
  const std::string safe = printableText(neutralisedFormula(text));
  text = safe;
  if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "-";
  if (std::isinf(value)) return value > 0 ? "\xe2\x88\x9e" : "-\xe2\x88\x9e";  // ∞, for people
  std::string text = fixedNumber(value, decimals);
  if (text.empty()) return value > 0 ? ">1e60" : "<-1e60";
  return text;
}

const char* booleanText(bool value) { return value ? "true" : "false"; }

std::string unsafeNodesText(const SectionResistance& r) {
  std::string text;
  for (const UnsafeNode& node : r.unsafeNodes) {
    if (!text.empty()) text += ' ';
    // A text field for people and spreadsheets: six decimals, as "4:1.014314".
    text += std::to_string(node.node);
    text += ':';
    text += fixed(node.utilisation, 6);
  }
  return text;
}

/// Code points in UTF-8 text: what a terminal shows as its width.
size_t displayWidth(std::string_view text) {
  size_t width = 0;
  for (char c : text) width += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return width;
}

/// The text cut or padded to `width` columns; a cut ends in "…".
std::string fitted(std::string_view text, size_t width, bool alignRight = false) {
  std::string out;
  if (displayWidth(text) > width) {
    size_t kept = 0, i = 0;
    for (; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 && kept++ == width - 1) break;
    }
    out = std::string(text.substr(0, i)) + "\xe2\x80\xa6";
    return out;
  }
  std::string padding(width - displayWidth(text), ' ');
  return alignRight ? padding + std::string(text) : std::string(text) + padding;
}

constexpr size_t sourceWidth = 24, projectWidth = 28, numberWidth = 11, utilisationWidth = 8;

}  // namespace

std::string neutralisedFormula(std::string_view text) {
  // What a spreadsheet would run as a formula, kept as text by a leading "'".
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
    return "'" + std::string(text);
  return std::string(text);
}

const VerdictWords& verdictWords(Verdict v) {
  static constexpr VerdictWords words[] = {
      {"verificata", "verificata", "verificata"},
      {"non verificata", "NON verificata", "non-verificata"},
      {"errore", "errore", "errore"},
  };
  return words[v == Verdict::verified ? 0 : v == Verdict::notVerified ? 1 : 2];
}

std::string fixedNumber(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return {};
  std::string text(buffer, end);
  // A value that rounds to zero has no sign to show: "-0.0" reads as a tension or a hogging moment that is not there.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string shortestNumber(double value) {
  std::string out;
  appendNumber(out, value, "");
  return out;
}

namespace {

/// A record's value in one column, before a format writes it.
enum class CellKind { none, text, number, boolean, nodes, unsafeNodes };

struct Cell {
  CellKind kind = CellKind::none;
  std::string_view text;
  double number = 0;
  bool boolean = false;
  const SectionResistance* resistance = nullptr;
};

Cell textCell(std::string_view text) { return {CellKind::text, text}; }
Cell numberCell(double value) { return {CellKind::number, {}, value}; }
Cell booleanCell(bool value) { return {CellKind::boolean, {}, 0, value}; }

/// The record's columns, in order: the CSV header and line and the JSON line
/// all come from this list.
struct RecordColumn {
  const char* key;
  bool inCsv;
  Cell (*cell)(const BatchRecord& record);
  bool material = false;  ///< written only when the run shows the materials
  bool drawn = false;     ///< written only when the run reads section files
  bool label = false;     ///< written only when a table of the run has a label column
  bool detailing = false; ///< written only when the run names elements (the code's rules)
};

/// What the run prints beyond the keys every record has.
struct Shown {
  bool materials, drawn, label, detailing;
};
Shown shownBy(const BatchRecord& r) { return {r.materialsShown, r.drawnShown, r.labelShown, r.detailingShown}; }

/// Whether the run prints this column for the record.
bool printed(const RecordColumn& column, Shown shown) {
  return (!column.material || shown.materials) && (!column.drawn || shown.drawn) && (!column.label || shown.label) &&
         (!column.detailing || shown.detailing);
}

/// A rule's verdict: null where it does not apply (or the record is an error).
Cell ruleCell(const BatchRecord& r, RuleCheck check) {
  if (!r.error.empty() || !r.resistance || check == RuleCheck::notApplicable) return Cell{};
  return booleanCell(check == RuleCheck::holds);
}
template <double DetailingResult::*member>
Cell ruleNumber(const BatchRecord& r) {
  return r.error.empty() && r.resistance ? numberCell(r.detailing.*member) : Cell{};
}
/// The element's or its class's word, where the row has no error.
Cell ruleKey(const BatchRecord& r, const char* key) { return key && r.error.empty() ? textCell(key) : Cell{}; }
template <RuleCheck DetailingResult::*member>
Cell ruleCheck(const BatchRecord& r) {
  return ruleCell(r, r.detailing.*member);
}

const MaterialsUsed* materialsOf(const BatchRecord& r) { return r.materials.get(); }
/// The materials where they state the steel's values: none for a section without bars and without steel given.
const MaterialsUsed* steelOf(const BatchRecord& r) { return r.materials && r.materials->steel ? r.materials.get() : nullptr; }

/// A material's number, or none when the record has no materials (`of` none).
template <double MaterialsUsed::*value, auto of = materialsOf>
Cell materialNumber(const BatchRecord& r) {
  return of(r) ? numberCell(of(r)->*value) : Cell{};
}
/// A material's name, or none when the record has none or it was not named.
template <std::string MaterialsUsed::*name, auto of = materialsOf>
Cell materialText(const BatchRecord& r) {
  return of(r) && !(of(r)->*name).empty() ? textCell(of(r)->*name) : Cell{};
}
template <double MaterialModel::*value>
Cell modelNumber(const BatchRecord& r) {
  return materialsOf(r) ? numberCell(materialsOf(r)->model.*value) : Cell{};
}

const ExactCheck* exactOf(const BatchRecord& r) { return r.resistance ? &r.check.exact : nullptr; }

/// The resistance when it has the twelve nodes (the file's own model).
const SectionResistance* nodesOf(const BatchRecord& r) {
  return r.resistance && r.resistance->hasNodes ? r.resistance.get() : nullptr;
}

constexpr RecordColumn recordColumns[] = {
    {"source", true, [](const BatchRecord& r) { return textCell(r.source); }},
    {"row", true, [](const BatchRecord& r) { return isTableRow(r) ? numberCell(static_cast<double>(r.row)) : Cell{}; }},
    // The project column as read: a row's label has a key of its own.
    {"project", true, [](const BatchRecord& r) { return textCell(sectionNameOf(r)); }},
    {"n_ed", true, [](const BatchRecord& r) { return r.hasActions ? numberCell(r.nEd) : Cell{}; }},
    {"m_ed", true, [](const BatchRecord& r) { return r.hasActions ? numberCell(r.mEd) : Cell{}; }},
    {"n_rd_min", true, [](const BatchRecord& r) { return exactOf(r) ? numberCell(exactOf(r)->axialMin) : Cell{}; }},
    {"n_rd_max", true, [](const BatchRecord& r) { return exactOf(r) ? numberCell(exactOf(r)->axialMax) : Cell{}; }},
    {"m_rd_min", true,
     [](const BatchRecord& r) {
       return exactOf(r) && exactOf(r)->moments.exists ? numberCell(exactOf(r)->moments.lowest) : Cell{};
     }},
    {"m_rd_max", true,
     [](const BatchRecord& r) {
       return exactOf(r) && exactOf(r)->moments.exists ? numberCell(exactOf(r)->moments.highest) : Cell{};
     }},
    {"utilisation", true, [](const BatchRecord& r) { return exactOf(r) ? numberCell(exactOf(r)->utilisation) : Cell{}; }},
    {"box_check", true, [](const BatchRecord& r) { return nodesOf(r) ? booleanCell(r.check.boxCheck) : Cell{}; }},
    {"nodes_check", true, [](const BatchRecord& r) { return nodesOf(r) ? booleanCell(r.check.nodesCheck) : Cell{}; }},
    {"exact_check", true, [](const BatchRecord& r) { return exactOf(r) ? booleanCell(r.check.verified) : Cell{}; }},
    {"nodes", false,
     [](const BatchRecord& r) { return nodesOf(r) ? Cell{CellKind::nodes, {}, 0, false, nodesOf(r)} : Cell{}; }},
    {"unsafe_nodes", true,
     [](const BatchRecord& r) { return nodesOf(r) ? Cell{CellKind::unsafeNodes, {}, 0, false, nodesOf(r)} : Cell{}; }},
    {"error", true, [](const BatchRecord& r) { return r.error.empty() ? Cell{} : textCell(r.error); }},
    {"code", true,
     [](const BatchRecord& r) {
       const char* key = materialsOf(r) ? designCodeKey(materialsOf(r)->code) : nullptr;
       return key ? textCell(key) : Cell{};
     },
     true},
    {"concrete_class", true, materialText<&MaterialsUsed::concreteClass>, true},
    {"fck", true, materialNumber<&MaterialsUsed::fck>, true},
    {"fcd", true, materialNumber<&MaterialsUsed::fcd>, true},
    {"eps_c2", true, modelNumber<&MaterialModel::peakStrain>, true},
    {"eps_cu2", true, modelNumber<&MaterialModel::ultimateStrain>, true},
    {"n", true, modelNumber<&MaterialModel::exponent>, true},
    {"alpha_cc", true, materialNumber<&MaterialsUsed::alphaCc>, true},
    {"gamma_c", true, materialNumber<&MaterialsUsed::gammaC>, true},
    // The steel's: null for a section without bars whose steel was left out.
    {"steel_grade", true, materialText<&MaterialsUsed::steelGrade, steelOf>, true},
    {"steel_law", true, [](const BatchRecord& r) { return steelOf(r) ? textCell(steelLawKey(steelOf(r)->steelLaw)) : Cell{}; },
     true},
    {"fyk", true, materialNumber<&MaterialsUsed::fyk, steelOf>, true},
    {"fyd", true, materialNumber<&MaterialsUsed::fyd, steelOf>, true},
    {"eps_yd", true, materialNumber<&MaterialsUsed::yieldStrain, steelOf>, true},
    {"k", true, materialNumber<&MaterialsUsed::k, steelOf>, true},
    {"eps_ud", true,
     [](const BatchRecord& r) {
       // Law b has no limit: null.
       return steelOf(r) && steelOf(r)->steelLaw != SteelLaw::horizontal ? numberCell(steelOf(r)->model.steelLimit)
                                                                         : Cell{};
     },
     true},
    {"gamma_s", true, materialNumber<&MaterialsUsed::gammaS, steelOf>, true},
    {"sezione", true, [](const BatchRecord& r) { return r.drawnSection.empty() ? Cell{} : textCell(r.drawnSection); },
     false, true},
    {"my_ed", true, [](const BatchRecord& r) { return r.hasActions ? numberCell(r.myEd) : Cell{}; }, false, true},
    {"alpha_ed", true, [](const BatchRecord& r) { return std::isnan(r.alphaEd) ? Cell{} : numberCell(r.alphaEd); }, false,
     true},
    {"label", true, [](const BatchRecord& r) { return textCell(r.label); }, false, false, true},
    // The code's rules for the row's element, in runs that name elements.
    {"elemento", true, [](const BatchRecord& r) { return ruleKey(r, elementKindKey(r.detailing.element)); }, false, false,
     false, true},
    {"as_prov", true, ruleNumber<&DetailingResult::asProvided>, false, false, false, true},
    {"as_comp", true, ruleNumber<&DetailingResult::asCompressed>, false, false, false, true},
    {"as_min", true, ruleNumber<&DetailingResult::asMin>, false, false, false, true},
    {"as_max", true, ruleNumber<&DetailingResult::asMax>, false, false, false, true},
    {"as_check", true, ruleCheck<&DetailingResult::asCheck>, false, false, false, true},
    {"phi_min", true, ruleNumber<&DetailingResult::phiMin>, false, false, false, true},
    {"phi_check", true, ruleCheck<&DetailingResult::phiCheck>, false, false, false, true},
    {"e0", true, ruleNumber<&DetailingResult::e0>, false, false, false, true},
    {"m_e0", true, ruleNumber<&DetailingResult::mE0>, false, false, false, true},
    {"e0_check", true, ruleCheck<&DetailingResult::e0Check>, false, false, false, true},
    {"cd", true, [](const BatchRecord& r) { return ruleKey(r, ductilityClassKey(r.detailing.ductility)); }, false, false,
     false, true},
    {"nu_d", true, ruleNumber<&DetailingResult::nuD>, false, false, false, true},
    {"nu_d_check", true, ruleCheck<&DetailingResult::nuDCheck>, false, false, false, true},
    {"rho_l", true, ruleNumber<&DetailingResult::rhoL>, false, false, false, true},
    {"rho_check", true, ruleCheck<&DetailingResult::rhoCheck>, false, false, false, true},
    {"detailing_check", true,
     [](const BatchRecord& r) {
       if (r.detailing.element == ElementKind::none || !r.error.empty() || !r.resistance) return Cell{};
       return booleanCell(detailingHolds(r.detailing));
     },
     false, false, false, true},
};

void appendCsvCell(std::string& out, const Cell& c) {
  switch (c.kind) {
  case CellKind::none: break;
  case CellKind::text: appendCsvText(out, c.text); break;
  case CellKind::number: appendNumber(out, c.number, ""); break;
  case CellKind::boolean: out += booleanText(c.boolean); break;
  case CellKind::nodes: break;  // not a CSV column
  case CellKind::unsafeNodes: out += unsafeNodesText(*c.resistance); break;
  }
}

void appendJsonCell(std::string& out, const Cell& c) {
  switch (c.kind) {
  case CellKind::none: out += "null"; break;
  case CellKind::text: appendJsonString(out, c.text); break;
  case CellKind::number: appendNumber(out, c.number, "null"); break;
  case CellKind::boolean: out += booleanText(c.boolean); break;
  case CellKind::nodes:
    out += '[';
    for (size_t k = 0; k < c.resistance->nodes.size(); ++k) {
      if (k > 0) out += ',';
      out += '[';
      appendNumber(out, c.resistance->nodes[k].axialForce, "null");
      out += ',';
      appendNumber(out, c.resistance->nodes[k].moment, "null");
      out += ']';
    }
    out += ']';
    break;
  case CellKind::unsafeNodes:
    out += '[';
    for (size_t k = 0; k < c.resistance->unsafeNodes.size(); ++k) {
      const UnsafeNode& node = c.resistance->unsafeNodes[k];
      if (k > 0) out += ',';
      out += "{\"node\":" + std::to_string(node.node) + ",\"utilisation\":";
      appendNumber(out, node.utilisation, "null");
      out += '}';
    }
    out += ']';
    break;
  }
}

}  // namespace

std::string csvHeader(bool materials, bool drawn, bool label, bool detailing) {
  std::string out;
  for (const RecordColumn& column : recordColumns) {
    if (!column.inCsv || !printed(column, {materials, drawn, label, detailing})) continue;
    if (!out.empty()) out += ';';
    out += column.key;
  }
  return out + '\n';
}

std::string csvLine(const BatchRecord& r) {
  std::string out;
  out.reserve(256);
  bool first = true;
  for (const RecordColumn& column : recordColumns) {
    if (!column.inCsv || !printed(column, shownBy(r))) continue;
    if (!first) out += ';';
    first = false;
    appendCsvCell(out, column.cell(r));
  }
  out += '\n';
  return out;
}

std::string jsonLine(const BatchRecord& r) {
  std::string out;
  out.reserve(768);
  char separator = '{';
  for (const RecordColumn& column : recordColumns) {
    if (!printed(column, shownBy(r))) continue;
    out += separator;
    separator = ',';
    out += '"';
    out += column.key;
    out += "\":";
    appendJsonCell(out, column.cell(r));
  }
  out += "}\n";
  return out;
}

std::string textHeader() {
  return fitted("Sorgente", sourceWidth) + " " + fitted("Progetto", projectWidth) + " " +
         fitted("NEd [kN]", numberWidth, true) + " " + fitted("MEd [kNm]", numberWidth, true) + " " +
         fitted("MRd- [kNm]", numberWidth, true) + " " + fitted("MRd+ [kNm]", numberWidth, true) + " " +
         fitted("\xce\xb7", utilisationWidth, true) + "  Esito\n";
}

/// "NTC 2018 C25/30 B450C a": the code, the concrete and the steel in short.
std::string materialsSummary(const MaterialsUsed& m) {
  if (m.code == DesignCode::file) return "parametri del file";
  std::string out = designCodeName(m.code);
  out += ' ';
  out += m.concreteClass.empty() ? "fck " + shortestNumber(m.fck) : m.concreteClass;
  out += ' ';
  if (!m.steel) return out + "senza armatura";
  out += m.steelGrade.empty() ? "fyk " + shortestNumber(m.fyk) : m.steelGrade;
  out += std::string(" legge ") + steelLawKey(m.steelLaw);
  return out;
}

/// "file:row" in its column: a long name loses its beginning, never the row.
std::string fittedPlace(const BatchRecord& r) {
  const std::string row = isTableRow(r) ? ":" + std::to_string(r.row) : std::string();
  const std::string source = printableText(r.source);
  if (displayWidth(source) + row.size() <= sourceWidth) return fitted(source + row, sourceWidth);
  // The last code points of the name that fit after "…".
  const size_t room = sourceWidth > row.size() + 1 ? sourceWidth - row.size() - 1 : 0;
  size_t start = source.size(), kept = 0;
  while (start > 0 && kept < room) {
    --start;
    kept += (static_cast<unsigned char>(source[start]) & 0xc0) != 0x80;
  }
  return fitted("\xe2\x80\xa6" + source.substr(start) + row, sourceWidth);
}

std::string failedRulesOf(const BatchRecord& r) {
  if (!r.error.empty() || !r.resistance || r.detailing.failure.empty()) return {};
  return std::string(elementKindKey(r.detailing.element)) + ": " + r.detailing.failure;
}

ShownMoments shownMomentsOf(const BatchRecord& r) {
  const MomentRange& m = r.check.exact.moments;
  if (r.drawnSection.empty()) return {r.mEd, m.lowest, m.highest, false};
  if (r.myEd != 0) return {portableHypot(r.mEd, r.myEd), m.lowest, m.highest, true};
  // Along α = 180° the resistances are of −Mx: MRd+ there is the hogging one.
  if (r.mEd < 0) return {r.mEd, -m.highest, -m.lowest, false};
  return {r.mEd, m.lowest, m.highest, false};
}

std::string textLine(const BatchRecord& r) {
  std::string out = fittedPlace(r) + " " + fitted(printableText(r.project), projectWidth) + " ";
  auto number = [&](double v, bool known, int decimals, size_t width) {
    out += fitted(known ? fixed(v, decimals) : "-", width, true);
    out += ' ';
  };
  number(r.nEd, r.hasActions, 2, numberWidth);
  const bool drawn = !r.drawnSection.empty();
  const ShownMoments shown = shownMomentsOf(r);
  number(shown.design, r.hasActions, 2, numberWidth);
  const bool moments = r.resistance && r.check.exact.moments.exists;
  number(shown.lowest, moments, 2, numberWidth);
  number(shown.highest, moments, 2, numberWidth);
  number(r.check.exact.utilisation, r.resistance != nullptr, 3, utilisationWidth);
  out += ' ';
  out += verdictWords(verdictOf(r)).table;
  if (r.materialsShown && r.materials) out += "  [" + materialsSummary(*r.materials) + "]";
  // With My the moments printed are |M| and MRd± along α: said beside them.
  if (drawn && r.hasActions)
    out += "  {" + printableText(r.drawnSection) + ": Mx " + fixed(r.mEd, 2) + ", My " + fixed(r.myEd, 2) +
           (shown.alongAlpha && !std::isnan(r.alphaEd) ? "; MEd e MRd lungo \xce\xb1 " + fixed(r.alphaEd, 1) + "\xc2\xb0"
                                                       : std::string()) +
           "}";
  // The code's rules that fail, and by how much.
  if (const std::string rules = failedRulesOf(r); !rules.empty()) out += "  (" + rules + ")";
  out += '\n';
  return out;
}

void countRecord(BatchCounts& counts, const BatchRecord& r) {
  switch (verdictOf(r)) {
  case Verdict::verified: ++counts.verified; break;
  case Verdict::notVerified: ++counts.notVerified; break;
  case Verdict::error: ++counts.errors; break;
  }
}

std::string textSummary(const BatchCounts& c) {
  return "\nSezioni: " + std::to_string(c.verified + c.notVerified + c.errors) + " (verificate " +
         std::to_string(c.verified) + ", non verificate " + std::to_string(c.notVerified) + ", con errori " +
         std::to_string(c.errors) + ")\n";
}

std::string unsafeNodeWarning(const UnsafeNode& node) {
  const std::string eta = fixed(node.utilisation, 6);
  return "il nodo " + std::to_string(node.node) + " \xc3\xa8 fuori dal dominio esatto (\xce\xb7 = " + eta + ")";
}

ActionPoint actionPointOf(const BatchRecord& r, bool numbered) {
  return {r.nEd, r.mEd, r.check.verified, numbered && isTableRow(r) ? std::to_string(r.row) : std::string()};
}

DrawnActionPoint drawnActionPointOf(const BatchRecord& r) {
  return {r.nEd, r.mEd, r.myEd, r.check.verified, std::to_string(r.row), r.check.exact.utilisation};
}
