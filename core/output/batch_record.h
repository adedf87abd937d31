#pragma once
// The records of the batch check and their formats: a table for people, CSV
// and JSON Lines.

#include "check/record_check.h"
#include "output/domain_svg.h"
#include "output/drawn_svg.h"

#include <string>

/// A checked record's point in its section's picture, numbered with its
/// row when `numbered`.
ActionPoint actionPointOf(const BatchRecord& record, bool numbered);

/// A drawn section's record as its picture's combination, numbered with its row.
DrawnActionPoint drawnActionPointOf(const BatchRecord& record);

/// The words of a verdict, the same in every output.
struct VerdictWords {
  const char* text;      ///< "non verificata"
  const char* table;     ///< "NON verificata": the text table's, to stand out in a column
  const char* cssClass;  ///< "non-verificata"
};
const VerdictWords& verdictWords(Verdict verdict);

/// The shortest text that reads back to the same double; empty when not finite.
std::string shortestNumber(double value);

/// `value` with `decimals` decimals, without a sign where it rounds to zero;
/// empty when it is not finite or has more than 60 digits (each output says
/// that its own way).
std::string fixedNumber(double value, int decimals);

/// A text field that a spreadsheet would take for a formula (it starts with
/// =, +, -, @, a tab or a carriage return) with a "'" before it.
std::string neutralisedFormula(std::string_view text);

/// The header; with `materials` the materials' columns at its end, with
/// `drawn` the drawn sections' after them, with `label` the rows' labels last.
std::string csvHeader(bool materials = false, bool drawn = false, bool label = false, bool detailing = false);
/// One CSV line: ";" between fields, "." decimals, an empty field for null,
/// texts quoted as RFC 4180 where they hold ";", a quote or a line break.
std::string csvLine(const BatchRecord& record);

/// `text` (UTF-8) as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);

/// One JSON object and a line feed.
std::string jsonLine(const BatchRecord& record);

/// The moments as the text line, the report and the page print them: a
/// rectangle's M and MRd±; a section as drawn with no My, its signed Mx and
/// its MRd± as values of Mx (the resistances along α = 180° turned back), as
/// for a rectangle; with My, |M| and MRd± along α. MRd± only where
/// `check.exact.moments` exists.
struct ShownMoments {
  double design = 0, lowest = 0, highest = 0;
  bool alongAlpha = false;
};
ShownMoments shownMomentsOf(const BatchRecord& record);

/// The element's rules that fail, and by how much, as the text line, the
/// report and the page say them ("pilastro: e0 30,0 mm: M 171,0 > MRd 29,3");
/// empty where none fails or the record is an error.
std::string failedRulesOf(const BatchRecord& record);

std::string textHeader();
std::string textLine(const BatchRecord& record);

struct BatchCounts {
  long long verified = 0, notVerified = 0, errors = 0;
};

void countRecord(BatchCounts& counts, const BatchRecord& record);
std::string textSummary(const BatchCounts& counts);

/// The Italian message of a node outside the exact domain.
std::string unsafeNodeWarning(const UnsafeNode& node);
