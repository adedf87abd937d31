/*
 * Repeats the dialogue cycle of reading a section, computing its domain, then checking, exporting
 * and plotting it, until the user declines another. The later steps all depend on the section and
 * nodes filled first.
 */
#include "flow/main_loop.h"

#include "domain/bounds_check.h"
#include "domain/domain_nodes.h"
#include "flow/screens.h"
#include "input/section_data.h"
#include "input/section_prompt.h"
#include "output/domain_plot.h"
#include "output/domain_table.h"
#include "platform/console.h"

namespace {
constexpr int inputEndedExitStatus = 2;
}

int runMainLoop() {
  // The one section and the one domain of the process, overwritten every cycle.
  SectionData section;
  DomainNodes nodes;
  do {
    if (!readSectionData(section)) {
      writeText(" Fine dell'input dalla tastiera: nessun file di dati da verificare.");
      endLine();
      return inputEndedExitStatus;
    }
    nodes = computeDomainNodes(section);
    checkDesignPoint(section, nodes);
    exportDomainTable(section, nodes);
    drawDomainPlot(section, nodes);
  } while (askAnotherSection());
  // Input ending at the question also arrives here, and so returns 0.
  showClosingScreen();
  return 0;
}
