#include "output/domain_plot.h"

void drawDomainPlot(const SectionData&, const DomainNodes&) {}
