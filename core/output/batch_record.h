#pragma once
// The records of the batch check and their formats: a table for people, CSV
// and JSON Lines.

#include "domain/materials.h"
#include "domain/section_assessment.h"
#include "domain/section_data.h"
#include "output/domain_svg.h"

#include <limits>
#include <memory>
#include <string>

/// Where a record comes from.
enum class SourceKind {
  dataFile,  ///< a 17-line section data file
  tableRow,  ///< one row of a section table
  table,     ///< a section table as a whole (its header or its reading failed)
};

/// One section (a data file or a table row) and what was found.
struct BatchRecord {
  std::string source;    ///< the file as named, UTF-8
  SourceKind kind = SourceKind::dataFile;
  long long row = 0;     ///< the table's data row, for a table row
  std::string project;   ///< UTF-8: the project name, or the row's label
  std::string sectionName;  ///< UTF-8: the project field alone (a table's `project`, a data file's name)
  std::string label;        ///< UTF-8: the row's label, naming a combination; empty when none
  double nEd = 0, mEd = 0;
  bool hasActions = false;  ///< nEd and mEd were read
  /// Shared by the records of one section; null when the record is an error.
  std::shared_ptr<const SectionResistance> resistance;
  ActionCheck check;
  std::string error;     ///< the message with its place; empty when checked
  bool materialsShown = false;  ///< the run prints the materials' columns
  std::shared_ptr<const MaterialsUsed> materials;  ///< null when none were worked out
  bool drawnShown = false;   ///< the run reads section files: the drawn sections' columns are printed
  std::string drawnSection;  ///< the section file's section the row names; empty for a rectangle
  double myEd = 0;           ///< My_Ed [kN·m]
  double alphaEd = std::numeric_limits<double>::quiet_NaN();  ///< the moment's direction [°], NaN at zero moment
};

/// The last section's resistance, kept for the rows after it that differ
/// only in their actions.
struct ResistanceCache {
  std::shared_ptr<const SectionResistance> resistance;
  SectionData section;
  MaterialModel material;
};

/// What checking a record's section found.
struct SectionOutcome {
  std::string problem;        ///< Italian, naming the value; empty when checked
  bool freshResistance = false;  ///< worked out anew, not taken from the cache
};

/// Checks that the section has the numbers its materials need (of those
/// `readNumbers` says were read) and their soundness, resolves its materials
/// under `choice`, takes its resistance (from `cache` when only the actions
/// differ; the twelve nodes only for the file's own model) and checks its
/// actions: the record gets its actions, materials, resistance and check, or
/// its error with its place.
SectionOutcome checkRecordSection(BatchRecord& record, const SectionData& section, const MaterialChoice& choice,
                                  ResistanceCache& cache, unsigned readNumbers = allSectionNumbers);

struct NamedSection;

/// The last drawn section's domain, kept for the rows after it that name it
/// with the same materials.
struct DrawnCache {
  std::shared_ptr<const SectionResistance> resistance;
  std::string name;
  MaterialModel material;
};

/// The same for a row that names a drawn section: the run's materials, the
/// section's own cells over them and the row's over those; the numbers its
/// materials need among `readNumbers` (no rectangle's); the section's
/// problem, if it has one, is the record's error.
SectionOutcome checkDrawnRecord(BatchRecord& record, const SectionData& numbers, const NamedSection& drawn,
                                MaterialChoice choice, DrawnCache& cache, unsigned readNumbers, double myEd);

/// A checked record's point in its section's picture, numbered with its
/// row when `numbered`.
ActionPoint actionPointOf(const BatchRecord& record, bool numbered);

/// The section's own name: its project field (a data file's name), else what names the record.
inline const std::string& sectionNameOf(const BatchRecord& record) {
  return record.sectionName.empty() ? record.project : record.sectionName;
}

/// Whether the record is a table's row (no plot scales, no export choice).
inline bool isTableRow(const BatchRecord& record) { return record.kind == SourceKind::tableRow; }

enum class Verdict { verified, notVerified, error };

Verdict verdictOf(const BatchRecord& record);

/// The words of a verdict, the same in every output.
struct VerdictWords {
  const char* text;      ///< "non verificata"
  const char* table;     ///< "NON verificata": the text table's, to stand out in a column
  const char* cssClass;  ///< "non-verificata"
};
const VerdictWords& verdictWords(Verdict verdict);

/// The shortest text that reads back to the same double; empty when not finite.
std::string shortestNumber(double value);

/// `value` with `decimals` decimals; empty when it is not finite or has more
/// than 60 digits (each output says that its own way).
std::string fixedNumber(double value, int decimals);

/// A text field that a spreadsheet would take for a formula (it starts with
/// =, +, -, @, a tab or a carriage return) with a "'" before it.
std::string neutralisedFormula(std::string_view text);

/// The header; with `materials` the materials' columns at its end, with
/// `drawn` the drawn sections' after them.
std::string csvHeader(bool materials = false, bool drawn = false);
/// One CSV line: ";" between fields, "." decimals, an empty field for null,
/// texts quoted as RFC 4180 where they hold ";", a quote or a line break.
std::string csvLine(const BatchRecord& record);

/// `text` (UTF-8) as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);

/// One JSON object and a line feed.
std::string jsonLine(const BatchRecord& record);

std::string textHeader();
std::string textLine(const BatchRecord& record);

struct BatchCounts {
  long long verified = 0, notVerified = 0, errors = 0;
};

void countRecord(BatchCounts& counts, const BatchRecord& record);
std::string textSummary(const BatchCounts& counts);

/// The Italian message of a node outside the exact domain.
std::string unsafeNodeWarning(const UnsafeNode& node);

/// "source" or "source, riga N": where a record comes from.
std::string recordPlace(const BatchRecord& record);
