#include "input/section_table.h"

#include "base/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace {

// A field this long is no spreadsheet cell, a row this wide no section: the
// rest is dropped so that memory stays flat, and the row is an error.
constexpr size_t longestField = 1 << 16;
constexpr size_t mostFields = 1000;
constexpr size_t shownCellLength = 40;

/// What reading one record found besides its fields.
struct RecordShape {
  bool tooLong = false;      ///< a field was cut at longestField
  bool tooMany = false;      ///< fields beyond mostFields were dropped
  bool unclosedQuote = false;
  long long swallowedLines = 0;  ///< line ends inside the unclosed quote
};

/// Reads one record into `fields`; false at the end of the input. A quoted
/// field may hold separators and line ends; "" in it is one quote. Without
/// `quoting` a line is taken as it is (the header, before its separator is known).
bool readRecord(ChunkReader& in, std::vector<std::string>& fields, char separator, RecordShape& shape,
                bool quoting = true) {
  fields.clear();
  shape = RecordShape{};
  if (in.peek() < 0) return false;
  fields.emplace_back();
  bool quoted = false, wasQuoted = false;
  for (;;) {
    int c = in.peek();
    if (c < 0) {
      shape.unclosedQuote = quoted;
      return true;
    }
    ++in.pos;
    std::string& field = fields.back();
    if (quoted) {
      if (c == '"') {
        if (in.peek() == '"') {
          ++in.pos;
        } else {
          quoted = false;
          continue;
        }
      } else if (c == '\n') {
        ++shape.swallowedLines;
      }
    } else if (quoting && c == '"' && !wasQuoted && field.find_first_not_of(" ") == std::string::npos) {
      quoted = wasQuoted = true;
      field.clear();
      continue;
    } else if (c == separator) {
      if (fields.size() < mostFields) fields.emplace_back();
      else shape.tooMany = true, field.clear();
      wasQuoted = false;
      continue;
    } else if (c == '\n') {
      return true;
    } else if (c == '\r') {
      if (in.peek() == '\n') ++in.pos;
      return true;
    }
    if (field.size() < longestField) field += static_cast<char>(c);
    else shape.tooLong = true;
  }
}

/// The names of a header line, split as any record.
std::vector<std::string> splitHeader(const std::string& header, char separator, RecordShape& shape) {
  ChunkReader line;
  line.source = textSource(header);
  line.buffer.resize(header.size() + 1);
  std::vector<std::string> names;
  readRecord(line, names, separator, shape);
  return names;
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string asUtf8(const std::string& text) { return isValidUtf8(text) ? text : windows1252ToUtf8(text); }


char separatorOfHeader(std::string_view header) {
  size_t semicolons = 0, tabs = 0, commas = 0;
  bool quoted = false;
  for (char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    semicolons += c == ';';
    tabs += c == '\t';
    commas += c == ',';
  }
  if (semicolons >= tabs && semicolons >= commas && semicolons > 0) return ';';
  if (tabs >= commas && tabs > 0) return '\t';
  return ',';
}

bool isBlankRecord(const std::vector<std::string>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return trimmed(f).empty(); });
}

}  // namespace

TableStatus startSectionTable(SectionTableReader& r, ChunkSource source, const DecimalEvidence& evidence) {
  r.bytes.source = std::move(source);
  // The header's own separator is not known yet: read its line whole.
  RecordShape shape;
  bool read = readRecord(r.bytes, r.fields, '\0', shape, false);
  std::string header = read && !r.fields.empty() ? r.fields[0] : std::string();
  if (header.rfind("\xef\xbb\xbf", 0) == 0) header.erase(0, 3);
  // A spreadsheet's "sep=;" line names the separator; the header follows it.
  char namedSeparator = '\0';
  if (header.size() == 5 && equalsIgnoringCase(header.substr(0, 4), "sep=") &&
      (header[4] == ';' || header[4] == ',' || header[4] == '\t')) {
    namedSeparator = header[4];
    read = readRecord(r.bytes, r.fields, '\0', shape, false);
    header = read && !r.fields.empty() ? r.fields[0] : std::string();
  }
  if (!read || r.fields.empty()) {
    if (!r.bytes.failure.empty()) {
      r.problem = "errore di lettura: " + r.bytes.failure;
      return TableStatus::readFailed;
    }
    r.problem = "tabella senza riga di intestazione";
    return TableStatus::badHeader;
  }
  r.separator = namedSeparator ? namedSeparator : separatorOfHeader(header);
  r.decimalComma = r.separator != ',';
  if (r.decimalComma && !evidence.pointCell.empty() && !evidence.commaCell.empty()) {
    r.problem = "la tabella usa sia il punto decimale (riga " + std::to_string(evidence.pointRow) + ": \"" +
                evidence.pointCell + "\") sia la virgola decimale (riga " + std::to_string(evidence.commaRow) +
                ": \"" + evidence.commaCell + "\"): usare un solo separatore decimale";
    return TableStatus::badHeader;
  }
  r.mark = !r.decimalComma                ? DecimalMark::unknown
           : !evidence.pointCell.empty() ? DecimalMark::point
           : !evidence.commaCell.empty() ? DecimalMark::comma
                                         : DecimalMark::unknown;
  RecordShape headerShape;
  std::vector<std::string> names = splitHeader(header, r.separator, headerShape);
  r.headerFields = names.size();
  if (headerShape.tooMany) {
    r.problem = "l'intestazione ha pi\xc3\xb9 di " + std::to_string(mostFields) + " campi";
    return TableStatus::badHeader;
  }
  std::string missing, repeated;
  // Where a column is: -1 when absent; a name given twice is anyone's guess.
  auto find = [&](const char* column, int& at) {
    at = -1;
    for (size_t i = 0; i < names.size(); ++i) {
      if (!equalsIgnoringCase(trimmed(names[i]), column)) continue;
      if (at >= 0) {
        repeated += std::string(repeated.empty() ? "" : ", ") + column;
        return;
      }
      at = static_cast<int>(i);
    }
  };
  auto require = [&](const char* column, int at) {
    if (at < 0) missing += std::string(missing.empty() ? "" : ", ") + column;
  };
  find(projectColumn, r.projectAt);
  find(labelColumn, r.labelAt);
  find(drawnSectionColumn, r.drawnAt);
  find(momentYColumn, r.momentYAt);
  find(elementColumn, r.elementAt);
  find(ductilityColumn, r.ductilityAt);
  // A table of drawn sections names them by project or by label alone.
  if (r.drawnAt < 0 || r.labelAt < 0) require(projectColumn, r.projectAt);
  // The materials' numbers only where some row's model needs them, and the
  // rectangle's only where a row has no drawn section: a row is told what it lacks.
  const unsigned always = alwaysNeededSectionNumbers() & ~(r.drawnAt >= 0 ? rectangleNumbers() : 0u);
  for (int k = 0; k < sectionFieldCount; ++k) {
    r.numberAt[static_cast<size_t>(k)] = -1;
    if (!sectionFields[k].column) continue;
    find(sectionFields[k].column, r.numberAt[static_cast<size_t>(k)]);
    // Mx_Ed is M_Ed by another name: both in one header, one of them would go unread.
    if (sectionFields[k].member == &SectionData::designMoment) {
      int other = -1;
      find(momentXColumn, other);
      if (other >= 0 && r.numberAt[static_cast<size_t>(k)] >= 0)
        repeated += std::string(repeated.empty() ? "" : ", ") + sectionFields[k].column + " (anche come " + momentXColumn + ")";
      else if (other >= 0)
        r.numberAt[static_cast<size_t>(k)] = other;
    }
    if (always >> k & 1u) require(sectionFields[k].column, r.numberAt[static_cast<size_t>(k)]);
  }
  for (size_t k = 0; k < std::size(materialColumns); ++k) {
    find(materialColumns[k].name, r.materialAt[k]);
    r.hasMaterialColumns |= r.materialAt[k] >= 0;
  }
  if (!repeated.empty()) {
    r.problem = "colonna ripetuta nell'intestazione: " + repeated;
    return TableStatus::badHeader;
  }
  if (!missing.empty()) {
    r.problem = "colonna mancante nell'intestazione: " + missing;
    return TableStatus::badHeader;
  }
  return TableStatus::row;
}

namespace {

enum class Thousands { none, grouped, ambiguous };

/// Dots as an Italian spreadsheet writes thousands: "1.234,5" (taken, the
/// dots removed from `text`) or "-3.000" (a dot and three digits, which could
/// also be a decimal dot: refused, never read as −3).
Thousands readThousands(std::string& text) {
  size_t at = text.find('.');
  if (at == std::string::npos) return Thousands::none;
  size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
  const size_t comma = text.find(',');
  const size_t end = comma == std::string::npos ? text.size() : comma;
  // The leading group: one to three digits, not a lone 0 before a dot.
  size_t lead = at - start;
  if (lead < 1 || lead > 3 || (text[start] == '0')) return Thousands::none;
  for (size_t i = start; i < at; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return Thousands::none;
  for (size_t i = at; i < end; i += 4) {
    if (text[i] != '.' || i + 4 > end) return Thousands::none;
    for (size_t j = i + 1; j < i + 4; ++j)
      if (!std::isdigit(static_cast<unsigned char>(text[j]))) return Thousands::none;
  }
  if (comma == std::string::npos) return Thousands::ambiguous;
  text.erase(std::remove(text.begin(), text.begin() + static_cast<long>(comma), '.'), text.begin() + static_cast<long>(comma));
  return Thousands::grouped;
}

}  // namespace

TableStatus readSectionTableRow(SectionTableReader& r, TableRow& row) {
  for (;;) {
    RecordShape shape;
    if (!readRecord(r.bytes, r.fields, r.separator, shape)) {
      if (!r.bytes.failure.empty()) {
        r.problem = "errore di lettura: " + r.bytes.failure;
        return TableStatus::readFailed;
      }
      return TableStatus::end;
    }
    ++r.rowNumber;
    if (isBlankRecord(r.fields) && !shape.unclosedQuote) continue;
    row = TableRow{};
    row.number = r.rowNumber;
    auto field = [&](int index) -> const std::string* {
      return index >= 0 && static_cast<size_t>(index) < r.fields.size() ? &r.fields[static_cast<size_t>(index)]
                                                                          : nullptr;
    };
    const std::string* project = field(r.projectAt);
    const std::string* label = field(r.labelAt);
    // A label names the row; an empty one leaves the project's name.
    const std::string* name = label && !trimmed(*label).empty() ? label : project;
    row.section.projectName = name ? asUtf8(*name) : std::string();
    row.project = project ? asUtf8(*project) : std::string();
    row.label = label ? asUtf8(*label) : std::string();
    if (shape.unclosedQuote) {
      row.error = "virgolette aperte in questa riga e mai chiuse: le " + std::to_string(shape.swallowedLines) +
                  " righe seguenti del file sono andate perse";
      return TableStatus::row;
    }
    if (shape.tooLong) {
      row.error = "un campo supera " + std::to_string(longestField) + " byte";
      return TableStatus::row;
    }
    if (shape.tooMany) {
      row.error = "la riga ha pi\xc3\xb9 di " + std::to_string(mostFields) + " campi";
      return TableStatus::row;
    }
    // A field beyond the header's (a decimal comma in a "," table) would be dropped unseen.
    for (size_t i = r.headerFields; i < r.fields.size(); ++i) {
      if (trimmed(r.fields[i]).empty()) continue;
      row.error = "la riga ha " + std::to_string(r.fields.size()) + " campi, l'intestazione " +
                  std::to_string(r.headerFields);
      return TableStatus::row;
    }
    // A number as a spreadsheet writes it; false, with the row's error, when it is not one.
    auto readNumber = [&](const char* name, const std::string& cell, double& value) {
      std::string text = trimmed(cell);
      if (r.decimalComma && r.mark != DecimalMark::point) {
        const Thousands thousands = readThousands(text);
        // In a file of decimal commas a dot and three digits group thousands.
        if (thousands == Thousands::ambiguous && r.mark == DecimalMark::comma)
          text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
        else if (thousands == Thousands::ambiguous) {
          std::string shown = asUtf8(trimmed(cell).substr(0, shownCellLength));
          row.errorColumn = name;
          row.error = std::string("colonna ") + name + ": \"" + shown +
                      "\" \xc3\xa8 ambiguo (punto delle migliaia o decimale?): scrivere la virgola decimale";
          return false;
        }
        std::replace(text.begin(), text.end(), ',', '.');
      }
      if (parseDecimalNumber(text, value)) return true;
      std::string shown = asUtf8(trimmed(cell).substr(0, shownCellLength));
      row.errorColumn = name;
      row.error = std::string("colonna ") + name + ": \"" + shown + "\" non \xc3\xa8 un numero";
      return false;
    };
    // A drawn section's row: its geometry is the file's, the rectangle's cells are not read.
    const std::string* drawn = field(r.drawnAt);
    if (drawn) row.drawnSection = asUtf8(trimmed(*drawn));
    const unsigned always = alwaysNeededSectionNumbers() & ~(row.drawnSection.empty() ? 0u : rectangleNumbers());
    for (int k = 0; k < sectionFieldCount; ++k) {
      const char* name = sectionFields[k].column;
      if (!name) continue;
      if (!row.drawnSection.empty() && (rectangleNumbers() >> k & 1u)) continue;
      const bool optional = !(always >> k & 1u);
      if (optional && r.numberAt[static_cast<size_t>(k)] < 0) continue;
      const std::string* cell = field(r.numberAt[static_cast<size_t>(k)]);
      // A material's number left empty is not given: the row's model says whether it needs it.
      if (optional && (!cell || trimmed(*cell).empty())) continue;
      if (!cell) {
        row.errorColumn = name;
        row.error = std::string("colonna ") + name + ": cella mancante";
        return TableStatus::row;
      }
      if (!readNumber(name, *cell, row.section.*sectionFields[k].member)) return TableStatus::row;
      row.readNumbers |= 1u << k;
    }
    if (const std::string* cell = field(r.momentYAt); cell && !trimmed(*cell).empty()) {
      if (!readNumber(momentYColumn, *cell, row.momentY)) return TableStatus::row;
      if (!std::isfinite(row.momentY)) {
        row.errorColumn = momentYColumn;
        row.error = std::string("valore non finito: ") + momentYColumn + " = " + (row.momentY > 0 ? "inf" : "-inf");
        return TableStatus::row;
      }
      // A rectangle of the table is checked under N and M alone: a moment about y would go unchecked.
      if (row.drawnSection.empty() && row.momentY != 0) {
        row.errorColumn = momentYColumn;
        row.error = std::string("colonna ") + momentYColumn + ": \"" + asUtf8(trimmed(*cell).substr(0, shownCellLength)) +
                    "\" su una sezione rettangolare della tabella, verificata solo con N e M: per la flessione deviata "
                    "descriverla in un file --sezioni";
        return TableStatus::row;
      }
    }
    // The element and its ductility class: an empty cell leaves the section's, or no rules.
    auto readChoice = [&](int at, const char* column, const char* words, auto parse) {
      const std::string* cell = field(at);
      if (!cell || trimmed(*cell).empty() || parse(trimmed(*cell))) return true;
      row.errorColumn = column;
      row.error = std::string("colonna ") + column + ": \"" + asUtf8(trimmed(*cell).substr(0, shownCellLength)) +
                  "\" non \xc3\xa8 " + words;
      return false;
    };
    if (!readChoice(r.elementAt, elementColumn, elementWords, [&](std::string_view t) { return parseElementKind(t, row.element); }) ||
        !readChoice(r.ductilityAt, ductilityColumn, ductilityWords,
                    [&](std::string_view t) { return parseDuctilityClass(t, row.ductility); }))
      return TableStatus::row;
    // The materials' columns: an empty cell leaves the run's choice.
    for (size_t k = 0; k < std::size(materialColumns); ++k) {
      const std::string* cell = field(r.materialAt[k]);
      const std::string text = cell ? asUtf8(trimmed(*cell)) : std::string();
      if (text.empty()) continue;
      const MaterialColumn& column = materialColumns[k];
      if (column.number) {
        if (!readNumber(column.name, *cell, row.materials.*column.number)) return TableStatus::row;
      } else if (column.text) {
        row.materials.*column.text = text;
      } else if (parseDesignCode(text, row.materials.code)) {
        row.codeGiven = true;
      } else {
        row.errorColumn = column.name;
        row.error = std::string("colonna ") + column.name + ": \"" + text.substr(0, shownCellLength) +
                    "\" non \xc3\xa8 una norma (ammesse ntc2018, ec2)";
        return TableStatus::row;
      }
    }
    return TableStatus::row;
  }
}

namespace {

/// The shown form of a cell: its first characters, in UTF-8.
std::string shownCell(const std::string& cell) { return asUtf8(trimmed(cell).substr(0, shownCellLength)); }

}  // namespace

DecimalEvidence scanDecimalMarks(ChunkSource source) {
  DecimalEvidence evidence;
  SectionTableReader r;
  // A header that is unusable gets its problem when the table is read.
  if (startSectionTable(r, std::move(source)) != TableStatus::row || !r.decimalComma) return evidence;
  std::vector<int> numberColumns;
  for (int at : r.numberAt)
    if (at >= 0) numberColumns.push_back(at);
  if (r.momentYAt >= 0) numberColumns.push_back(r.momentYAt);
  for (size_t k = 0; k < materialColumnCount; ++k)
    if (materialColumns[k].number && r.materialAt[k] >= 0) numberColumns.push_back(r.materialAt[k]);
  RecordShape shape;
  long long row = 0;
  while ((evidence.pointCell.empty() || evidence.commaCell.empty()) && readRecord(r.bytes, r.fields, r.separator, shape)) {
    ++row;
    for (int at : numberColumns) {
      if (static_cast<size_t>(at) >= r.fields.size()) continue;
      const std::string& cell = r.fields[static_cast<size_t>(at)];
      std::string text = trimmed(cell);
      double value;
      if (text.find(',') != std::string::npos) {
        // A decimal comma: the cell reads as a number with it.
        std::string read = text;
        if (readThousands(read) == Thousands::ambiguous) continue;
        std::replace(read.begin(), read.end(), ',', '.');
        if (evidence.commaCell.empty() && parseDecimalNumber(read, value)) {
          evidence.commaCell = shownCell(cell);
          evidence.commaRow = row;
        }
      } else if (text.find('.') != std::string::npos && evidence.pointCell.empty()) {
        // A dot that no grouping of thousands explains.
        std::string read = text;
        if (readThousands(read) == Thousands::none && parseDecimalNumber(read, value)) {
          evidence.pointCell = shownCell(cell);
          evidence.pointRow = row;
        }
      }
    }
  }
  return evidence;
}

bool givesMaterial(const MaterialChoice& cells, bool codeGiven, const MaterialColumn& column) {
  return column.text ? !(cells.*column.text).empty() : column.number ? !std::isnan(cells.*column.number) : codeGiven;
}

void overlayMaterials(MaterialChoice& choice, const MaterialChoice& cells, bool codeGiven) {
  // The table's own list of the columns: a cell given overrides what is below it.
  for (const MaterialColumn& column : materialColumns) {
    if (!givesMaterial(cells, codeGiven, column)) continue;
    if (column.text) choice.*column.text = cells.*column.text;
    else if (column.number) choice.*column.number = cells.*column.number;
    else choice.code = cells.code;
  }
}

MaterialChoice materialChoiceOf(DesignCode runCode, const TableRow* row) {
  MaterialChoice choice;
  choice.code = runCode;
  if (row) overlayMaterials(choice, row->materials, row->codeGiven);
  return choice;
}
