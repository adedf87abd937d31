// The core linked for WebAssembly: a section table read from standard input,
// every row assessed and checked, written as the batch's JSON line, and drawn
// as an SVG and on a canvas. Linking proves that the core needs nothing
// beyond the standard library; the lines, compared with the batch's, that it
// gives the same numbers.
//   core_smoke NAME < TABLE
#include "base/canvas.h"
#include "domain/section_assessment.h"
#include "input/section_table.h"
#include "output/batch_record.h"
#include "output/domain_plot.h"
#include "output/domain_svg.h"

#include <cstdio>

int main(int argc, char** argv) {
  SectionTableReader reader;
  TableStatus status = startSectionTable(reader, [](char* buffer, size_t size) {
    return ChunkRead{std::fread(buffer, 1, size, stdin), {}};
  });
  TableRow row;
  while (status == TableStatus::row && readSectionTableRow(reader, row) == TableStatus::row) {
    BatchRecord record;
    record.source = argc > 1 ? argv[1] : "-";
    record.kind = SourceKind::tableRow;
    record.row = row.number;
    record.project = row.section.projectName;
    record.nEd = row.section.designAxialForce;
    record.mEd = row.section.designMoment;
    record.hasActions = true;
    auto resistance = std::make_shared<const SectionResistance>(assessResistance(row.section));
    if (!row.error.empty() || !resistance->sound) return 1;  // a table of sound rows only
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
