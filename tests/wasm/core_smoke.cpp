// The core linked for WebAssembly: a section table read from standard input,
// every row assessed and checked (a row that names a section of the section
// file SECTIONS against that section), written as the batch's JSON line, and
// drawn as an SVG and on a canvas. Linking proves that the core needs nothing
// beyond the standard library; the lines, compared with the batch's, that it
// gives the same numbers.
//   core_smoke NAME [SECTIONS] < TABLE
#include "base/canvas.h"
#include "check/record_check.h"
#include "domain/section_assessment.h"
#include "input/section_file.h"
#include "input/section_table.h"
#include "output/batch_record.h"
#include "output/domain_plot.h"
#include "output/domain_svg.h"
#include "output/drawn_svg.h"

#include <cstdio>

int main(int argc, char** argv) {
  // The section file, through the same reader as the batch's.
  std::vector<NamedSection> sections;
  bool materialsShown = false;
  if (argc > 2) {
    std::FILE* file = std::fopen(argv[2], "rb");
    if (!file) return 1;
    const SectionFile read = readSectionFile(
        [file](char* buffer, size_t size) { return ChunkRead{std::fread(buffer, 1, size, file), {}}; }, argv[2]);
    std::fclose(file);
    if (!read.problem.empty()) return 1;
    sections = read.sections;
    for (const NamedSection& s : sections) materialsShown |= s.codeGiven;
  }
  SectionTableReader reader;
  TableStatus status = startSectionTable(reader, [](char* buffer, size_t size) {
    return ChunkRead{std::fread(buffer, 1, size, stdin), {}};
  });
  materialsShown |= reader.hasMaterialColumns;
  DrawnCache drawn;
  TableRow row;
  while (status == TableStatus::row && readSectionTableRow(reader, row) == TableStatus::row) {
    BatchRecord record;
    record.source = argc > 1 ? argv[1] : "-";
    record.kind = SourceKind::tableRow;
    record.row = row.number;
    record.project = row.section.projectName;
    record.sectionName = row.project;
    record.label = row.label;
    record.labelShown = reader.labelAt >= 0;
    if (!row.error.empty()) return 1;  // a table of sound rows only
    if (argc > 2) {
      record.materialsShown = materialsShown;
      record.drawnShown = true;
      if (!checkDrawnTableRow(record, row, sections, DesignCode::file, drawn).problem.empty()) return 1;
      const std::string svg = drawnSectionSvg(sectionNameOf(record), *record.resistance->drawn,
                                              {drawnActionPointOf(record)});
      if (svg.empty()) return 1;
      std::fputs(jsonLine(record).c_str(), stdout);
      continue;
    }
    record.nEd = row.section.designAxialForce;
    record.mEd = row.section.designMoment;
    record.hasActions = true;
    auto resistance = std::make_shared<const SectionResistance>(assessResistance(row.section));
    if (!resistance->sound) return 1;
    record.resistance = resistance;
    record.check = checkActions(*resistance, record.nEd, record.mEd);
    const std::string svg = domainSvg(record.project, exactBoundary(resistance->domain), &resistance->nodes, {});
    Canvas canvas = makeCanvas(320, 200);
    drawDomainPlot(canvas, row.section, resistance->nodes);
    if (svg.empty()) return 1;
    std::fputs(jsonLine(record).c_str(), stdout);
  }
  return 0;
}
