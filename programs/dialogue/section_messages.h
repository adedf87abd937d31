#pragma once
// The console messages of one cycle: the bounds check, the table file and
// the plot window, and the end of a run after a failed console write.

#include "domain/domain_nodes.h"

struct SectionData;

/// Ends the run through the error report (217) once a console write failed.
void endRunIfConsoleBroken();

/// Writes the inside (light green) or outside (light magenta) message, an
/// empty line, and leaves text colour 7.
void checkDesignPoint(const SectionData& section, const DomainNodes& nodes);

/// Writes the message line about the table file and an empty line, then the
/// file when it is asked for; a failed write ends the run with the error
/// report. Leaves text colour 7.
void exportDomainTable(const SectionData& section, const DomainNodes& nodes);

/// Opens a new graphics window and draws the plot in it; returns at once, the
/// window staying open. When no window opens it writes the two console lines
/// with the code and draws nothing.
void showDomainPlot(const SectionData& section, const DomainNodes& nodes);
