// Any bytes as a section table, and every row through the outputs: records,
// pictures and the report, to memory. Never a crash, a hang, a sanitizer
// report or a byte a text output must not hold; memory bounded by the
// longest field.
#include "domain/section_assessment.h"
#include "input/section_table.h"
#include "tests/fuzz/uneven_source.h"
#include "output/batch_record.h"
#include "output/batch_report.h"
#include "output/domain_plot.h"
#include "output/domain_svg.h"
#include "base/canvas.h"
#include "base/text_encoding.h"

#include <cstdlib>
#include <cstring>

namespace {

/// Text for a terminal: valid UTF-8, no control bytes but those `allowed`.
void requirePlainText(const std::string& text, std::string_view allowed) {
  if (!isValidUtf8(text)) std::abort();
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && allowed.find(c) == std::string_view::npos) std::abort();
}

/// Text for a browser: also no character XML forbids.
void requireMarkupText(const std::string& text) {
  requirePlainText(text, "\t\n\r");
  if (text.find("\xef\xbf\xbe") != std::string::npos || text.find("\xef\xbf\xbf") != std::string::npos) std::abort();
}

void runOutputs(const BatchRecord& r, const SectionData& section, unsigned readNumbers) {
  const std::string line = textLine(r);
  requirePlainText(line.substr(0, line.size() - 1), "");
  csvLine(r);
  if (!isValidUtf8(jsonLine(r))) std::abort();
  std::string svg;
  if (r.resistance) {
    std::vector<ActionPoint> points{{r.nEd, r.mEd, r.check.verified, std::to_string(r.row)}};
    svg = domainSvg(r.project, exactBoundary(r.resistance->domain, 90), &r.resistance->nodes, points);
    requireMarkupText(svg);
    // The window's plot, fitted as the batch fits a row's, on a small canvas.
    SectionData drawn = section;
    PlotScales scales = fitPlotScales(section, r.resistance->nodes, 320, 200);
    drawn.axialScale = scales.axial;
    drawn.momentScale = scales.moment;
    Canvas canvas = makeCanvas(320, 200);
    drawDomainPlot(canvas, drawn, r.resistance->nodes);
  }
  ReportEntry entry{&r, &section, svg, readNumbers};
  requireMarkupText(reportSummaryRow(entry, r.row));
  requireMarkupText(reportSection(entry, r.row));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  const ChunkSource source = unevenSource(data, size, pos, 5);
  // The decimal mark's evidence first, read through the same bytes, as the batch does.
  const DecimalEvidence evidence = scanDecimalMarks(source);
  pos = 0;
  SectionTableReader reader;
  TableStatus status = startSectionTable(reader, source, evidence);
  if (status != TableStatus::row && status != TableStatus::badHeader) std::abort();
  TableRow row;
  long long previous = 0;
  int checked = 0;
  while (status == TableStatus::row) {
    status = readSectionTableRow(reader, row);
    if (status != TableStatus::row) break;
    if (row.number <= previous) std::abort();  // rows only move forward
    previous = row.number;
    BatchRecord r;
    r.source = "fuzz.csv";
    r.kind = SourceKind::tableRow;
    r.row = row.number;
    r.project = row.section.projectName;
    if (!row.error.empty()) {
      r.error = row.error;
    } else if (checked++ < 4) {  // a few sections each: the domain is the slow part
      r.nEd = row.section.designAxialForce;
      r.mEd = row.section.designMoment;
      r.hasActions = true;
      auto resistance = std::make_shared<const SectionResistance>(assessResistance(row.section));
      if (resistance->sound) {
        r.resistance = resistance;
        r.check = checkActions(*resistance, r.nEd, r.mEd);
      } else {
        r.error = resistance->problem;
      }
    }
    runOutputs(r, row.section, row.readNumbers);
  }
  if (status != TableStatus::end && status != TableStatus::badHeader) std::abort();
  return 0;
}
