#include "terminal/error_report.h"

#include "terminal/console.h"

#include <string>

void reportFailure(std::string_view message, std::string_view detail) {
  static bool reporting = false;
  // A write of the report itself that fails comes back here: just end.
  if (!reporting && !consoleOutputBroken()) {
    reporting = true;
    writeText(" Errore di esecuzione: ");
    writeText(message);
    endLine();
    if (!detail.empty()) {
      writeText(" ");
      writeText(detail);
      endLine();
    }
  }
  endProcess(failedIoExitStatus);
}
