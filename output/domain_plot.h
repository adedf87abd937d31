#pragma once
// The domain plot in a graphics window of its own.

#include "domain/domain_nodes.h"

struct SectionData;

/// Opens a new graphics window and draws the domain, its axes, the extreme
/// values and the design point; returns at once, the window staying open.
void drawDomainPlot(const SectionData& section, const DomainNodes& nodes);
