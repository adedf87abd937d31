#pragma once
// The printable HTML report of a batch: one self-contained file, written in
// pieces so that a long batch never holds it whole.

#include "output/batch_record.h"

#include <string>
#include <vector>

struct SectionData;

/// One section of the report.
struct ReportEntry {
  const BatchRecord* record = nullptr;
  const SectionData* section = nullptr;  ///< null when nothing was read
  std::string svg;                        ///< the picture, empty on an error
  unsigned readNumbers = ~0u;             ///< the section's numbers that were read (a bit for each of `sectionFields`)
};

/// Adds the materials the record was checked with to `described` (each
/// model once, HTML, at most `mostMaterialModels` and then a line that says
/// there are more): what the front page states, taken from the records.
void noteMaterials(std::vector<std::string>& described, const BatchRecord& record);
constexpr size_t mostMaterialModels = 12;

/// What the records hold that the cover must speak of: sections as drawn
/// (N, Mx, My), their own reference points, the data file's parameters (and
/// so the twelve nodes).
struct ReportScope {
  bool drawn = false, references = false, fileParameters = false;
  bool detailing = false;  ///< a row names its element: the code's rules beside the verdict
};
void noteScope(ReportScope& scope, const BatchRecord& record);

/// The document up to the summary's rows: title, date, version, the counts,
/// the fields to sign, the materials the records used (`materials`, from
/// noteMaterials), the assumptions, the sign conventions with the moments'
/// reference point and the rule of the verdict, as `scope` needs them.
/// Printed, every page carries `project`, the date and "Pagina N di M" in its margins.
std::string reportBeginning(std::string_view date, std::string_view version, const BatchCounts& counts,
                            const std::vector<std::string>& materials, std::string_view project,
                            const ReportScope& scope);

/// One row of the summary table, `index` counting from 1.
std::string reportSummaryRow(const ReportEntry& entry, long long index);

/// Closes the summary; the sections follow.
std::string reportSummaryEnd();

/// One section on a page of its own: its data, results, warnings, the twelve
/// nodes in the table's format, and its picture.
std::string reportSection(const ReportEntry& entry, long long index);

/// The rows of one section (a table's load combinations) on one page: the
/// section's data, materials and twelve nodes once, a table of every
/// combination with its verdict and its strain state at failure, the picture
/// with all their points. `firstIndex` is the first row's number in the summary.
std::string reportSectionOfCombinations(const std::vector<ReportEntry>& entries, long long firstIndex);

std::string reportEnd();
