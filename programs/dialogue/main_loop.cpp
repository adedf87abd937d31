/*
 * Each cycle fills the section, computes its nodes, then hands both to the check, the table export
 * and the plot, in that order. When input ends at the file prompt, the loop is left without the
 * closing screen.
 */
#include "dialogue/main_loop.h"

#include "domain/domain_nodes.h"
#include "domain/section_data.h"
#include "dialogue/screens.h"
#include "dialogue/section_messages.h"
#include "dialogue/section_prompt.h"
#include "terminal/console.h"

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
      // If the message above could not be written, the run ends through the error report instead
      // of with status 2.
      endRunIfConsoleBroken();
      return inputEndedExitStatus;
    }
    nodes = computeDomainNodes(section);
    checkDesignPoint(section, nodes);
    exportDomainTable(section, nodes);
    showDomainPlot(section, nodes);
  } while (askAnotherSection());
  showClosingScreen();
  return 0;
}
