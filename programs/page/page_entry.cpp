// The offline page's entry into the core, exported from WebAssembly. Texts
// cross as bytes in the module's memory: the page writes its input into the
// buffer pageInput() gives, calls, then reads the answer (UTF-8, or the
// bytes of a file) at pageAnswer() for pageAnswerSize() bytes.
//
// The page's form is a section table: one row per load combination. It is
// checked exactly as the batch checks a table of that name, so that every
// record, picture and file is the batch's, byte for byte.
#include "base/text_encoding.h"
#include "domain/bounds_check.h"
#include "domain/section_assessment.h"
#include "domain/section_data.h"
#include "input/section_reader.h"
#include "input/section_file.h"
#include "input/section_table.h"
#include "output/batch_record.h"
#include "output/batch_report.h"
#include "output/domain_svg.h"
#include "output/drawn_svg.h"
#include "output/domain_table.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

/// What the last check found: the files are made from it on demand.
struct PageState {
  std::vector<char> input;
  std::string answer;
  std::vector<BatchRecord> records;
  std::vector<SectionData> sections;
  std::vector<unsigned> readNumbers;
  DesignCode code = DesignCode::file;
  /// The section file the page wrote (none when empty): its sections, for the rows that name one.
  std::vector<NamedSection> drawnSections;
  bool drawnGiven = false;
};

PageState page;

DesignCode codeOf(int code) {
  return code == 1 ? DesignCode::ntc2018 : code == 2 ? DesignCode::ec2 : DesignCode::file;
}

/// The bytes the page wrote: a name of `nameSize` bytes, then the text.
std::string_view inputPart(size_t from, size_t size) {
  if (from > page.input.size() || size > page.input.size() - from) return {};
  return {page.input.data() + from, size};
}

/// The numbers and texts of a section as the form shows them.
void appendValues(std::string& out, const SectionData& s, std::string_view project, std::string_view label,
                  unsigned readNumbers, const MaterialChoice* materials) {
  out += "{\"project\":";
  appendJsonString(out, project);
  out += ",\"label\":";
  appendJsonString(out, label);
  for (int k = 0; k < sectionFieldCount; ++k) {
    const SectionField& field = sectionFields[k];
    if (!field.column) continue;
    out += ",\"";
    out += field.column;
    out += "\":";
    appendJsonString(out, readNumbers >> k & 1u ? shortestNumber(s.*field.member) : std::string());
  }
  if (materials) {
    for (const MaterialColumn& column : materialColumns) {
      out += ",\"";
      out += column.name;
      out += "\":";
      if (column.text) appendJsonString(out, materials->*column.text);
      else if (column.number) appendJsonString(out, shortestNumber(materials->*column.number));
      else appendJsonString(out, materials->code == DesignCode::file ? "" : designCodeKey(materials->code));
    }
  }
  out += '}';
}

void appendNumberPair(std::string& out, double a, double b) {
  out += '[';
  out += std::isfinite(a) ? shortestNumber(a) : "null";
  out += ',';
  out += std::isfinite(b) ? shortestNumber(b) : "null";
  out += ']';
}

/// The section's twelve nodes, those outside the exact domain and the N range.
void appendResistance(std::string& out, const SectionResistance& r) {
  out += ",\"nodes\":[";
  for (size_t k = 0; r.hasNodes && k < r.nodes.size(); ++k) {
    if (k) out += ',';
    appendNumberPair(out, r.nodes[k].axialForce, r.nodes[k].moment);
  }
  out += "],\"unsafeNodes\":[";
  for (size_t k = 0; k < r.unsafeNodes.size(); ++k) {
    if (k) out += ',';
    out += "{\"node\":" + std::to_string(r.unsafeNodes[k].node) + ",\"utilisation\":" +
           shortestNumber(r.unsafeNodes[k].utilisation) + ",\"warning\":";
    appendJsonString(out, unsafeNodeWarning(r.unsafeNodes[k]));
    out += '}';
  }
  out += ']';
}

/// The rows of one picture and one report page: the batch's group, the
/// consecutive sound rows that share the first one's section.
size_t firstGroupSize() {
  size_t n = 0;
  while (n < page.records.size() && n < largestPictureGroup && page.records[n].error.empty() && page.records[n].resistance &&
         page.records[n].resistance == page.records.front().resistance)
    ++n;
  return n;
}

std::string groupSvg() {
  const size_t n = firstGroupSize();
  if (n == 0) return {};
  if (page.records.front().resistance->drawn) {
    std::vector<DrawnActionPoint> actions;
    for (size_t k = 0; k < n; ++k) actions.push_back(drawnActionPointOf(page.records[k]));
    return drawnSectionSvg(sectionNameOf(page.records.front()), *page.records.front().resistance->drawn, actions);
  }
  std::vector<ActionPoint> actions;
  for (size_t k = 0; k < n; ++k) actions.push_back(actionPointOf(page.records[k], n > 1));
  const BatchRecord& first = page.records.front();
  return domainSvg(sectionNameOf(first), exactBoundary(first.resistance->domain), first.resistance->hasNodes ? &first.resistance->nodes : nullptr, actions);
}

/// The report of the last check; `source` names where its rows come from as
/// the user knows it (the file opened, or the page itself), not the table
/// name the check gave them.
std::string report(std::string_view date, std::string_view version, std::string_view source) {
  const size_t n = firstGroupSize();
  BatchCounts counts;
  std::vector<BatchRecord> records = page.records;
  std::vector<std::string> materials;
  ReportScope scope;
  for (BatchRecord& r : records) {
    countRecord(counts, r);
    noteMaterials(materials, r);
    noteScope(scope, r);
    if (!source.empty()) r.source = source;
  }
  std::vector<ReportEntry> entries;
  for (size_t k = 0; k < records.size(); ++k)
    entries.push_back(ReportEntry{&records[k], &page.sections[k], {}, page.readNumbers[k]});
  std::string project = records.empty() ? std::string() : records.front().sectionName;
  std::string out = reportBeginning(date, version, counts, materials, project, scope);
  for (size_t k = 0; k < entries.size(); ++k) out += reportSummaryRow(entries[k], static_cast<long long>(k) + 1);
  out += reportSummaryEnd();
  if (n > 0) {
    entries.front().svg = groupSvg();
    const std::vector<ReportEntry> group(entries.begin(), entries.begin() + static_cast<long>(n));
    out += n == 1 ? reportSection(group.front(), 1) : reportSectionOfCombinations(group, 1);
  }
  for (size_t k = n; k < entries.size(); ++k) out += reportSection(entries[k], static_cast<long long>(k) + 1);
  out += reportEnd();
  return out;
}

}  // namespace

/// A buffer of `size` bytes for the next call's input.
PAGE_EXPORT(pageInput) char* pageInput(size_t size) {
  page.input.assign(size, 0);
  return page.input.data();
}

PAGE_EXPORT(pageAnswer) const char* pageAnswer() { return page.answer.data(); }
PAGE_EXPORT(pageAnswerSize) size_t pageAnswerSize() { return page.answer.size(); }

/// Checks the section table in the input (its name, `nameSize` bytes, then
/// its text) under the run's code (0 the file's parameters, 1 NTC 2018, 2
/// EC2), as the batch would. The answer, JSON: the table's own problem, and
/// for each row its values, its error, its record as the batch's JSON line,
/// the bounds check of the interactive program; the first sound section's
/// nodes.
PAGE_EXPORT(pageCheckTable) void pageCheckTable(size_t nameSize, int code) {
  const std::string name(inputPart(0, nameSize));
  const std::string_view text = inputPart(nameSize, page.input.size() - std::min(nameSize, page.input.size()));
  page.records.clear();
  page.sections.clear();
  page.readNumbers.clear();
  page.code = codeOf(code);
  SectionTableReader reader;
  TableStatus status = startSectionTable(reader, textSource(text), scanDecimalMarks(textSource(text)));
  bool materialsShown = page.code != DesignCode::file || reader.hasMaterialColumns;
  for (const NamedSection& section : page.drawnSections) materialsShown |= section.codeGiven;
  std::string rows;
  ResistanceCache resistances;  // the rectangles' resistances, reused while they stay
  DrawnCache drawn;             // the last drawn section's domain
  TableRow row;
  while (status == TableStatus::row && (status = readSectionTableRow(reader, row)) == TableStatus::row) {
    BatchRecord r;
    r.source = name;
    r.kind = SourceKind::tableRow;
    r.row = row.number;
    r.project = row.section.projectName;
    r.sectionName = row.project;
    r.label = row.label;
    r.materialsShown = materialsShown;
    r.drawnShown = page.drawnGiven;
    r.labelShown = reader.labelAt >= 0;
    r.detailingShown = reader.elementAt >= 0 || reader.ductilityAt >= 0 ||
                       std::any_of(page.drawnSections.begin(), page.drawnSections.end(), [](const NamedSection& x) {
                         return x.element != ElementKind::none || x.ductility != DuctilityClass::none;
                       });
    // A row the reader refused has no actions to show, as in the batch.
    SectionOutcome outcome;
    if (!row.error.empty()) {
      outcome.problem = row.error;
      if (!row.errorColumn.empty()) outcome.columns = {row.errorColumn};
      r.error = recordPlace(r) + ": " + row.error;
    } else if (!row.drawnSection.empty()) {
      outcome = checkDrawnTableRow(r, row, page.drawnSections, page.code, drawn);
    } else {
      outcome = checkRecordSection(r, row.section, materialChoiceOf(page.code, &row), resistances, row.readNumbers,
                                   row.element, row.ductility);
    }
    if (!rows.empty()) rows += ',';
    rows += "{\"row\":" + std::to_string(row.number) + ",\"problem\":";
    appendJsonString(rows, outcome.problem);
    // The columns it concerns: the form marks their fields.
    rows += ",\"columns\":[";
    for (size_t k = 0; k < outcome.columns.size(); ++k) {
      if (k) rows += ',';
      appendJsonString(rows, outcome.columns[k]);
    }
    rows += ']';
    rows += ",\"values\":";
    appendValues(rows, row.section, row.project, row.label, row.readNumbers, &row.materials);
    // A row that names a section as drawn: its name and My, for the form of such a section.
    rows.pop_back();
    rows += ",\"sezione\":";
    appendJsonString(rows, row.drawnSection);
    rows += ",\"My_Ed\":";
    appendJsonString(rows, shortestNumber(row.momentY));
    // The element and its class, for the form's fields of the code's rules.
    rows += std::string(",\"") + elementColumn + "\":";
    appendJsonString(rows, elementKindKey(row.element) ? elementKindKey(row.element) : "");
    rows += std::string(",\"") + ductilityColumn + "\":";
    appendJsonString(rows, ductilityClassKey(row.ductility) ? ductilityClassKey(row.ductility) : "");
    rows += '}';
    // The section's numbers this row's materials do not use: the form disables them.
    rows += ",\"unused\":[";
    const unsigned needed = neededSectionNumbers(materialChoiceOf(page.code, &row));
    bool first = true;
    for (int k = 0; k < sectionFieldCount; ++k) {
      if (!sectionFields[k].column || (needed >> k & 1u)) continue;
      if (!first) rows += ',';
      first = false;
      appendJsonString(rows, sectionFields[k].column);
    }
    rows += ']';
    // The moments as the table shows them: signed Mx with no My, else |M| and MRd± along α.
    const ShownMoments shown = shownMomentsOf(r);
    const bool moments = r.resistance && r.check.exact.moments.exists;
    rows += ",\"moments\":[";
    rows += std::isfinite(shown.design) ? shortestNumber(shown.design) : "null";
    rows += ',';
    rows += moments && std::isfinite(shown.lowest) ? shortestNumber(shown.lowest) : "null";
    rows += ',';
    rows += moments && std::isfinite(shown.highest) ? shortestNumber(shown.highest) : "null";
    rows += shown.alongAlpha ? ",true]" : ",false]";
    // The element's rules that fail, and by how much, in the text line's words.
    rows += ",\"rules\":";
    appendJsonString(rows, failedRulesOf(r));
    rows += ",\"record\":";
    std::string line = jsonLine(r);
    line.pop_back();
    appendJsonString(rows, line);
    // The twelve-node box check in a page's words, only for the file's own model.
    rows += ",\"bounds\":";
    appendJsonString(rows, !r.resistance || !r.resistance->hasNodes ? std::string()
                           : r.check.boxCheck ? "entro i limiti dei nodi 1, 4, 7, 10"
                                              : "fuori dai limiti dei nodi 1, 4, 7, 10");
    rows += '}';
    page.records.push_back(std::move(r));
    page.sections.push_back(row.section);
    page.readNumbers.push_back(row.readNumbers);
  }
  page.answer = "{\"problem\":";
  appendJsonString(page.answer, status == TableStatus::badHeader || status == TableStatus::readFailed ? reader.problem
                                : page.records.empty() ? noRowsProblem
                                                       : "");
  page.answer += ",\"materialsShown\":";
  page.answer += materialsShown ? "true" : "false";
  page.answer += ",\"rows\":[" + rows + "]";
  for (const BatchRecord& r : page.records)
    if (r.resistance) {
      appendResistance(page.answer, *r.resistance);
      break;
    }
  page.answer += '}';
}

/// The files a check gives, as `pageFile` makes them.
enum class PageFileKind { records, recordsCsv, picture, nodes, report };

/// The page's buttons for them, in its order: the words, the name a download
/// gets ("{stem}" the table's, "{row}" its first row's number), its type, and
/// whether it holds the twelve nodes (none under a code) or is opened to print.
struct PageFile {
  PageFileKind kind;
  const char* words, *name, *type;
  bool nodes = false, print = false;
};
constexpr PageFile pageFiles[] = {
    {PageFileKind::nodes, "Dati Dominio N-M.csv", "Dati Dominio N-M.csv", "text/csv", true},
    {PageFileKind::picture, "Grafico SVG", "{stem}-{row}.svg", "image/svg+xml"},
    {PageFileKind::recordsCsv, "Risultati CSV", "{stem}-risultati.csv", "text/csv"},
    {PageFileKind::records, "Risultati JSON Lines", "{stem}-risultati.jsonl", "application/jsonl"},
    {PageFileKind::report, "Relazione da stampare", "{stem}-relazione.html", "text/html", false, true},
};

/// What the page's form and results are built from, JSON: the rectangle's
/// table columns and a drawn section's, the form's fields with their words
/// (the materials' with their codes, classes, grades and laws), the
/// verdicts' words, the files of a check, and the ids of the pictures' marks. A new column or
/// list entry in the core is one in the page.
PAGE_EXPORT(pageDescription) void pageDescription() {
  std::string& out = page.answer;
  auto list = [&](const auto& values) {
    out += '[';
    bool first = true;
    for (const auto& value : values) {
      if (!first) out += ',';
      first = false;
      appendJsonString(out, std::string(value));
    }
    out += ']';
  };
  std::vector<std::string> columns = {projectColumn, labelColumn}, actions;
  for (const SectionField& field : sectionFields) {
    if (field.column) columns.push_back(field.column);
    if (field.column && !field.resistance) actions.push_back(field.column);
  }
  out = "{\"tableColumns\":";
  list(columns);
  // A drawn section's row: its name, then the rectangle's actions and My.
  out += ",\"drawnColumns\":";
  std::vector<std::string> drawnColumns = {projectColumn, labelColumn, drawnSectionColumn};
  drawnColumns.insert(drawnColumns.end(), actions.begin(), actions.end());
  drawnColumns.push_back(momentYColumn);
  list(drawnColumns);
  // `"key":"text"` pairs, a comma before each but the first.
  auto strings = [&](std::initializer_list<std::pair<const char*, std::string_view>> pairs) {
    bool first = true;
    for (const auto& [key, text] : pairs) {
      if (!std::exchange(first, false)) out += ',';
      out += '"';
      out += key;
      out += "\":";
      appendJsonString(out, text);
    }
  };
  // The form's fields, each with its label (HTML), unit and note, left open for more: the project,
  // the section's numbers (the actions are each combination's), then the materials'.
  auto field = [&](const char* name, const char* label, const char* unit, const char* note, bool text) {
    out += '{';
    strings({{"name", name}, {"label", label}, {"unit", unit}, {"note", note}});
    out += text ? ",\"text\":true" : ",\"text\":false";
  };
  out += ",\"sectionFields\":[";
  field(projectColumn, "Progetto", "", "", true);
  out += '}';
  for (const SectionField& f : sectionFields) {
    if (!f.column || !f.resistance) continue;
    out += ',';
    field(f.column, f.label, f.unit, f.highest < 0 ? "negativa" : "", false);
    out += '}';
  }
  out += "],\"materialFields\":[";
  for (const MaterialColumn& column : materialColumns) {
    if (&column != materialColumns) out += ',';
    const bool code = !column.text && !column.number;
    field(column.name, column.label, column.unit, column.note, column.text != nullptr);
    // A closed list is a choice of [value, words] with `whenEmpty` first; the classes are suggestions.
    std::vector<std::pair<std::string, std::string>> choices;
    if (code)
      for (DesignCode c : {DesignCode::ntc2018, DesignCode::ec2}) choices.push_back({designCodeKey(c), designCodeName(c)});
    if (column.text == &MaterialChoice::steelGrade)
      for (std::string_view grade : steelGradeNames()) choices.push_back({std::string(grade), std::string(grade)});
    if (column.text == &MaterialChoice::steelLaw)
      for (SteelLaw law : {SteelLaw::inclined, SteelLaw::horizontal, SteelLaw::limited})
        choices.push_back({steelLawKey(law), steelLawDescription(law)});
    if (code) out += ",\"code\":true";
    if (!choices.empty()) {
      out += ",\"options\":[";
      list(std::vector<std::string>{"", column.whenEmpty});
      for (const auto& [value, words] : choices) {
        out += ',';
        list(std::vector<std::string>{value, words});
      }
      out += ']';
    }
    if (column.text == &MaterialChoice::concreteClass) {
      out += ",\"list\":";
      list(concreteClassNames());
    }
    out += '}';
  }
  // The code's rules: the element, and a column's ductility class.
  out += "],\"ruleFields\":[";
  field(elementColumn, "Elemento (regole di dettaglio)", "", "", false);
  out += ",\"options\":[[\"\",\"nessuno\"],[\"trave\",\"trave\"],[\"pilastro\",\"pilastro\"]]},";
  field(ductilityColumn, "Classe di duttilit\xc3\xa0", "", "solo pilastri", false);
  out += ",\"options\":[[\"\",\"nessuna\"],[\"A\",\"CD A\"],[\"B\",\"CD B\"]]}";
  out += "],\"verdicts\":{";
  for (const auto& [name, verdict] : {std::pair{"verified", Verdict::verified}, std::pair{"notVerified", Verdict::notVerified}}) {
    if (verdict != Verdict::verified) out += ',';
    out += '"';
    out += name;
    out += "\":";
    const VerdictWords& words = verdictWords(verdict);
    list(std::vector<std::string>{words.text, words.table, words.cssClass});
  }
  out += "},\"files\":[";
  for (const PageFile& file : pageFiles) {
    if (&file != pageFiles) out += ',';
    out += '{';
    strings({{"words", file.words}, {"name", file.name}, {"type", file.type}});
    out += ",\"kind\":" + std::to_string(static_cast<int>(file.kind));
    out += file.nodes ? ",\"nodes\":true" : ",\"nodes\":false";
    out += file.print ? ",\"print\":true" : ",\"print\":false";
    out += file.kind == PageFileKind::picture ? ",\"picture\":true}" : ",\"picture\":false}";
  }
  out += "],\"marks\":{\"node\":";
  appendJsonString(out, nodeMarkPrefix);
  out += ",\"combination\":";
  list(combinationMarkPrefixes);
  out += "}}";
}

/// Reads the section file in the input (its name, `nameSize` bytes, then
/// its text) with the batch's reader, for the rows that name its sections
/// (an empty text: none). The answer, JSON: the file's own problem, and each
/// section's name, line and problem.
PAGE_EXPORT(pageSetSections) void pageSetSections(size_t nameSize) {
  const std::string name(inputPart(0, nameSize));
  const std::string_view text = inputPart(nameSize, page.input.size() - std::min(nameSize, page.input.size()));
  SectionFile file;
  if (!text.empty()) file = readSectionFile(textSource(text), name);
  page.drawnSections = file.sections;
  page.drawnGiven = !text.empty();
  page.answer = "{\"problem\":";
  appendJsonString(page.answer, file.problem);
  page.answer += ",\"sections\":[";
  for (size_t k = 0; k < file.sections.size(); ++k) {
    const NamedSection& section = file.sections[k];
    page.answer += k ? ",{\"name\":" : "{\"name\":";
    appendJsonString(page.answer, section.name);
    page.answer += ",\"line\":" + std::to_string(section.line) + ",\"problem\":";
    appendJsonString(page.answer, section.problem);
    page.answer += '}';
  }
  page.answer += "]}";
}

/// Reads the 17-line data file in the input (its name, `nameSize` bytes,
/// then its bytes) with the interactive program's reader. The answer, JSON:
/// the reader's failure and where, or the section's values.
PAGE_EXPORT(pageReadDataFile) void pageReadDataFile(size_t nameSize) {
  const std::string name(inputPart(0, nameSize));
  const std::string_view text = inputPart(nameSize, page.input.size() - std::min(nameSize, page.input.size()));
  SectionData section;
  SectionReadResult read = parseSectionData(textSource(text), name, section);
  page.answer = "{\"problem\":";
  appendJsonString(page.answer, read.status == SectionReadStatus::read ? std::string() : read.failure + ": " + read.detail);
  page.answer += ",\"values\":";
  appendValues(page.answer, section, latin1ToUtf8(section.projectName), {}, allSectionNumbers, nullptr);
  page.answer += '}';
}

/// The files of the last check: its JSON lines, its CSV, the SVG picture,
/// "Dati Dominio N-M.csv" of the first sound row, the report (the input
/// holds its date, the program's name and version, and the name of its
/// rows' source, a line each). An empty answer when there is nothing to make it from.
PAGE_EXPORT(pageFile) void pageFile(int kind) {
  page.answer.clear();
  switch (static_cast<PageFileKind>(kind)) {
  case PageFileKind::records:
    for (const BatchRecord& r : page.records) page.answer += jsonLine(r);
    break;
  case PageFileKind::recordsCsv:
    if (page.records.empty()) break;
    page.answer = csvHeader(page.records.front().materialsShown, page.records.front().drawnShown,
                            page.records.front().labelShown, page.records.front().detailingShown);
    for (const BatchRecord& r : page.records) page.answer += csvLine(r);
    break;
  case PageFileKind::picture: page.answer = groupSvg(); break;
  case PageFileKind::nodes:
    for (const BatchRecord& r : page.records)
      if (r.resistance && r.resistance->hasNodes) {
        // The interactive program's bytes: a single-byte title.
        page.answer = domainTableText(utf8ToLatin1(r.project), r.resistance->nodes);
        break;
      }
    break;
  case PageFileKind::report: {
    // Date, program and the rows' source, a line each.
    const std::string_view text = inputPart(0, page.input.size());
    const size_t split = std::min(text.find('\n'), text.size());
    const std::string_view rest = text.substr(std::min(split + 1, text.size()));
    const size_t second = std::min(rest.find('\n'), rest.size());
    page.answer = report(text.substr(0, split), rest.substr(0, second), rest.substr(std::min(second + 1, rest.size())));
    break;
  }
  }
}
