/*
 * Reports one section's results: the bounds verdict, the optional table file and the plot window.
 * Console and file failures end the run through reportFailure, while a plot window that does not
 * open only costs the picture. The console functions note a failed write rather than return it, so
 * a group of writes is followed by one call to endRunIfConsoleBroken.
 */
#include "dialogue/section_messages.h"

#include "domain/bounds_check.h"
#include "domain/section_data.h"
#include "output/domain_plot.h"
#include "output/domain_table.h"
#include "posix/text_file.h"
#include "terminal/console.h"
#include "terminal/error_report.h"
#include "windows/graphics_window.h"
#include "base/pc_colours.h"
#include "base/text_encoding.h"

#include <string>

void endRunIfConsoleBroken() {
  if (consoleOutputBroken()) reportFailure(consoleFailure(), "");
}

void checkDesignPoint(const SectionData& section, const DomainNodes& nodes) {
  const bool inside = isDesignPointInside(section, nodes);
  setTextColor(inside ? pcColour::lightGreen : pcColour::lightMagenta);
  writeText(boundsMessage(inside));
  endLine();
  endLine();
  setTextColor(pcColour::lightGrey);
  endRunIfConsoleBroken();
}

void exportDomainTable(const SectionData& section, const DomainNodes& nodes) {
  bool asked = isDomainTableAsked(section.exportChoice);
  setTextColor(pcColour::lightBlue);
  writeText(asked ? " E' stato scelto di creare il file " : " Non e' stato scelto di creare il file ");
  setTextColor(pcColour::yellow);
  writeText(domainTableFileName);
  setTextColor(pcColour::lightBlue);
  writeText(" su disco.");
  endLine();
  endLine();
  setTextColor(pcColour::lightGrey);
  // Checked before the file is touched, so a console failure ends the run with no table written
  // for this section.
  endRunIfConsoleBroken();
  if (!asked) return;
  WriteResult written = writeWholeFile(domainTableFileName, domainTableText(section.projectName, nodes));
  if (written.status != WriteStatus::written)
    reportFailure(written.message, std::string("Impossibile scrivere il file \"") + domainTableFileName + "\".");
}

void showDomainPlot(const SectionData& section, const DomainNodes& nodes) {
  // The project name is held in ISO 8859-1, while the window title is passed as UTF-8.
  std::shared_ptr<SharedCanvas> window = openPlotWindow(latin1ToUtf8("Dominio N-M - " + section.projectName));
  if (!window) {
    // Without a window there is nothing to draw on: the dialogue goes on.
    static bool lossTold = false;
    // `lossTold` is static, so the lost display is announced once per process; the error lines
    // below come back for each later section without a window.
    if (isGraphicsDisplayLost() && !lossTold) {
      lossTold = true;
      // \xe8 is "è" in ISO 8859-1, the console's encoding.
      writeText(" Il collegamento con lo schermo grafico si \xe8 interrotto: le finestre dei grafici sono chiuse.");
      endLine();
    }
    writeText(" Scheda grafica - Rilevato errore di codice: ");
    writeText(std::to_string(plotWindowFailed));
    writeText(" .");
    endLine();
    writeText(" Impossibile entrare in ambiante grafico");
    endLine();
    endRunIfConsoleBroken();
    return;
  }
  drawInPlotWindow(*window, [&](Canvas& canvas) { drawDomainPlot(canvas, section, nodes); });
}
