#pragma once
// The check of one section and its actions that the batch and the page
// share: the record of what was found, its materials resolved, its
// resistance taken from a cache while only the actions change, its verdict.

#include "check/detailing.h"
#include "domain/materials.h"
#include "domain/section_assessment.h"
#include "domain/section_data.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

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
  std::string project;   ///< UTF-8: the project name, or the row's label (what names the row for people)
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
  bool labelShown = false;   ///< a table of the run has a label column: the records carry `label`
  std::string drawnSection;  ///< the section file's section the row names; empty for a rectangle
  double myEd = 0;           ///< My_Ed [kN·m]
  double alphaEd = std::numeric_limits<double>::quiet_NaN();  ///< the moment's direction [°], NaN at zero moment
  DetailingResult detailing;  ///< the code's rules for the row's element (none without one)
  bool detailingShown = false;  ///< the run names elements: the records carry the rules' keys
};

/// Rectangles' resistances, kept per section (its numbers and materials) for
/// the rows that differ only in their actions, wherever they come: sets of
/// four places chosen by the section's hash, the least recently used of a
/// set given up, as many sets as `budget` bytes hold. A full set takes a
/// section from its second row: a table of sections met once does not churn
/// the cache (and its memory stays warm).
struct ResistanceCache {
  struct Entry {
    size_t hash = 0;
    std::string key;  ///< what the resistance depends on, as bytes; empty for a free place
    std::shared_ptr<const SectionResistance> resistance;
    unsigned long long used = 0;  ///< when a row last took it
  };
  static constexpr size_t ways = 4;
  std::vector<Entry> entries;  ///< made when a second section comes
  std::vector<size_t> seen;    ///< hashes of sections met, by hash: kept at their next row
  Entry last;                  ///< the last section worked out, kept or not: the rows after it reuse it
  unsigned long long clock = 0;
  size_t budget = size_t{16} << 20;
};

/// What checking a record's section found.
struct SectionOutcome {
  std::string problem;        ///< Italian, naming the value; empty when checked
  std::vector<std::string> columns;  ///< the table's columns the problem concerns (none: the row or its section)
  bool freshResistance = false;  ///< worked out anew, not taken from the cache
};

/// Checks that the section has the numbers its materials need (of those
/// `readNumbers` says were read) and their soundness, resolves its materials
/// under `choice`, takes its resistance (from `cache` when only the actions
/// differ; the twelve nodes only for the file's own model) and checks its
/// actions: the record gets its actions, materials, resistance and check, or
/// its error with its place.
SectionOutcome checkRecordSection(BatchRecord& record, const SectionData& section, const MaterialChoice& choice,
                                  ResistanceCache& cache, unsigned readNumbers = allSectionNumbers,
                                  ElementKind element = ElementKind::none,
                                  DuctilityClass ductility = DuctilityClass::none);

struct NamedSection;

/// The drawn sections' prepared domains, each kept for every later row that
/// names it with the same materials, whatever the rows' order: the least
/// recently used go once the domains kept take more than `budget` bytes
/// (a run may name thousands of sections).
struct DrawnCache {
  struct Entry {
    std::string name;
    MaterialModel material;
    std::shared_ptr<const SectionResistance> resistance;
    size_t bytes = 0;            ///< what its domain holds, estimated
    unsigned long long used = 0;  ///< when a row last took it
  };
  std::vector<Entry> entries;
  size_t bytes = 0;
  unsigned long long clock = 0;
  size_t last = 0;  ///< the entry the last row took
  size_t budget = size_t{256} << 20;
};

/// The same for a row that names a drawn section: the run's materials, the
/// section's own cells over them and the row's over those; the numbers its
/// materials need among `readNumbers` (no rectangle's); the section's
/// problem, if it has one, is the record's error. A section without bars
/// needs no steel's numbers, unless `rulesAsked` (the code's rules need fyk).
SectionOutcome checkDrawnRecord(BatchRecord& record, const SectionData& numbers, const NamedSection& drawn,
                                MaterialChoice choice, DrawnCache& cache, unsigned readNumbers, double myEd,
                                bool rulesAsked = false);

struct TableRow;

/// A table row that names a drawn section, as the batch and the page check
/// it: the section found among `sections` (an unknown name is the record's
/// error), the run's materials (`runCode`), the section's own cells over
/// them and the row's over those, then `checkDrawnRecord`.
SectionOutcome checkDrawnTableRow(BatchRecord& record, const TableRow& row, const std::vector<NamedSection>& sections,
                                  DesignCode runCode, DrawnCache& cache);

/// The section's own name: its project field (a data file's name), else what names the record.
inline const std::string& sectionNameOf(const BatchRecord& record) {
  return record.sectionName.empty() ? record.project : record.sectionName;
}

/// Whether the record is a table's row (no plot scales, no export choice).
inline bool isTableRow(const BatchRecord& record) { return record.kind == SourceKind::tableRow; }

enum class Verdict { verified, notVerified, error };

Verdict verdictOf(const BatchRecord& record);

/// "source" or "source, riga N": where a record comes from.
std::string recordPlace(const BatchRecord& record);
