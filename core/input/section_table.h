#pragma once
// The section table: a spreadsheet's table of sections, one per row under a
// header row that names the columns. Read as a stream, one row at a time.

#include "domain/element_kind.h"
#include "domain/materials.h"
#include "domain/section_data.h"
#include "input/section_reader.h"

#include <array>
#include <iterator>
#include <string>
#include <vector>

/// The header names the columns, matched without regard to case: `project`,
/// each number of `sectionFields` that has a column, and optionally `label`.
inline constexpr const char* projectColumn = "project";
inline constexpr const char* labelColumn = "label";
/// A section from a section file, by its name; then the rectangle's columns
/// are not needed, and `Mx_Ed` (another name of `M_Ed`) and `My_Ed` act.
inline constexpr const char* drawnSectionColumn = "sezione";
inline constexpr const char* momentXColumn = "Mx_Ed";
inline constexpr const char* momentYColumn = "My_Ed";

/// A header alone checks nothing: the table's problem, never a silent success.
inline constexpr const char* noRowsProblem = "la tabella non ha righe di dati sotto l'intestazione";

enum class TableStatus {
  row,        ///< a row was read (it may carry its own error)
  end,        ///< no more rows
  badHeader,  ///< no header, or a column is missing: the whole table is unusable
  readFailed, ///< the file's bytes could not be read
};

struct TableRow {
  long long number = 0;  ///< 1 for the first row under the header
  SectionData section;   ///< texts in UTF-8; the label, when there is one, as projectName
  std::string project, label;  ///< the two columns' texts as read, in UTF-8
  std::string error;     ///< Italian, naming the column and its text; empty when the row is sound
  std::string errorColumn;  ///< the column the error concerns; empty when it concerns the whole row
  unsigned readNumbers = 0;  ///< the numbers read, a bit for each of `sectionFields`
  MaterialChoice materials;  ///< the row's own cells; `code` only when `codeGiven`
  bool codeGiven = false;
  std::string drawnSection;  ///< the `sezione` cell: the section file's section; empty for a rectangle
  double momentY = 0;        ///< My_Ed [kN·m]: 0 when empty or absent
  ElementKind element = ElementKind::none;          ///< the `elemento` cell; none when empty or absent
  DuctilityClass ductility = DuctilityClass::none;  ///< the `cd` cell; none when empty or absent
};

/// What a table's number cells show of its decimal mark, read through once
/// before its rows are checked: the first cell (and its row) whose dot can
/// only be a decimal point ("-0.00272", "1314.5": not a dot and three digits,
/// which could be thousands), and the first with a decimal comma ("1,5").
struct DecimalEvidence {
  std::string pointCell, commaCell;
  long long pointRow = 0, commaRow = 0;
};

/// Reads the whole table for that evidence, in bounded memory. Nothing for a
/// "," table, whose decimal mark can only be the point.
DecimalEvidence scanDecimalMarks(ChunkSource source);

/// How the dots and commas of a ";" or tab table's numbers read.
enum class DecimalMark {
  unknown,  ///< no evidence: "1.234,5" as thousands, "3.000" refused as ambiguous
  point,    ///< the file's numbers show decimal points: every dot is one
  comma,    ///< they show decimal commas: dots group thousands ("3.000" is 3000)
};

/// The reading state of one table.
struct SectionTableReader {
  ChunkReader bytes;
  char separator = ';';
  bool decimalComma = false;  ///< a ";" or tab table, where a comma can be a decimal mark
  DecimalMark mark = DecimalMark::unknown;
  int projectAt = -1, labelAt = -1;             ///< field index of those columns, -1 when absent
  int drawnAt = -1, momentYAt = -1;             ///< `sezione` and `My_Ed`, -1 when absent
  int elementAt = -1, ductilityAt = -1;         ///< `elemento` and `cd`, -1 when absent
  std::array<int, sectionFieldCount> numberAt{};  ///< field index of each number's column, -1 for none
  std::array<int, materialColumnCount> materialAt{};  ///< field index of each material column, -1 for none
  bool hasMaterialColumns = false;
  size_t headerFields = 0;                      ///< how many fields the header has
  long long rowNumber = 0;
  std::vector<std::string> fields;  ///< the record in hand, reused
  std::string problem;              ///< Italian, after badHeader or readFailed
};

/// Reads the header: the separator (";", "," or a tab, the most frequent in
/// the header), whether a decimal comma is taken (with ";" or a tab) and how
/// the numbers' marks read by `evidence` (a file that shows both marks is
/// unusable), and where each column is. A byte-order mark is skipped.
TableStatus startSectionTable(SectionTableReader& reader, ChunkSource source, const DecimalEvidence& evidence = {});

/// Reads the next row that holds anything. Texts that are not valid UTF-8 are
/// taken as Windows-1252. A bad cell gives the row an error; the next row
/// reads on regardless.
TableStatus readSectionTableRow(SectionTableReader& reader, TableRow& row);

/// The run's choice of materials (its code) with a table row's own cells
/// over it; the run's alone without a row (a data file).
MaterialChoice materialChoiceOf(DesignCode runCode, const TableRow* row);

/// Whether `cells` give that material column (a text, a number, or the code when `codeGiven`).
bool givesMaterial(const MaterialChoice& cells, bool codeGiven, const MaterialColumn& column);

/// `cells` over `choice`: each cell given replaces the choice's, the code when `codeGiven`.
void overlayMaterials(MaterialChoice& choice, const MaterialChoice& cells, bool codeGiven);
