#include "domain/bounds_check.h"

#include "input/section_data.h"
#include "platform/console.h"

bool isDesignPointInside(const SectionData& section, const DomainNodes& nodes) {
  const double nsd = section.designAxialForce;
  const double msd = section.designMoment;
  // Each comparison is false with a NaN on either side.
  return nodes[6].axialForce <= nsd && nsd <= nodes[0].axialForce && nodes[9].moment <= msd &&
         msd <= nodes[3].moment;
}

void checkDesignPoint(const SectionData& section, const DomainNodes& nodes) {
  if (isDesignPointInside(section, nodes)) {
    setTextColor(10);
    writeText(" Il punto Nz-Mx rientra nei limiti massimi del dominio N-M, verr\xe0 disegnato a video.");
  } else {
    setTextColor(13);
    writeText(" Il punto Nz-Mx non rientra nei limiti massimi del dominio N-M, puo' darsi che non verr\xe0"
              " disegnato a video.");
  }
  endLine();
  endLine();
  setTextColor(7);
}
