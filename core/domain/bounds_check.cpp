#include "domain/bounds_check.h"

#include "domain/section_data.h"

#include <algorithm>
#include <cmath>

bool isDesignPointInside(const SectionData& section, const DomainNodes& nodes) {
  return isWithinNodeBounds(nodes, section.designAxialForce, section.designMoment);
}

bool isWithinNodeBounds(const DomainNodes& nodes, double nsd, double msd) {
  const double uniformTension = nodes[nodeIndex(1)].axialForce;
  const double uniformCompression = nodes[nodeIndex(7)].axialForce;
  const double balancedTop = nodes[nodeIndex(4)].moment;
  const double balancedBottom = nodes[nodeIndex(10)].moment;
  // Each comparison is false with a NaN on either side.
  return uniformCompression <= nsd && nsd <= uniformTension && balancedBottom <= msd && msd <= balancedTop;
}

namespace {

/// Whether (n, m) lies on the segment from a to b, ends included.
bool isOnSegment(const DomainNode& a, const DomainNode& b, double n, double m) {
  const double cross = (b.axialForce - a.axialForce) * (m - a.moment) - (b.moment - a.moment) * (n - a.axialForce);
  const double size = std::fabs(b.axialForce - a.axialForce) + std::fabs(b.moment - a.moment);
  const double scale = size * (std::fabs(n - a.axialForce) + std::fabs(m - a.moment));
  // Within rounding of the segment's line, and between its ends.
  if (!(std::fabs(cross) <= 1e-12 * scale)) return false;
  return n >= std::min(a.axialForce, b.axialForce) - 1e-12 * size &&
         n <= std::max(a.axialForce, b.axialForce) + 1e-12 * size &&
         m >= std::min(a.moment, b.moment) - 1e-12 * size && m <= std::max(a.moment, b.moment) + 1e-12 * size;
}

}  // namespace

bool isInsideNodePolygon(const DomainNodes& nodes, double n, double m) {
  if (std::isnan(n) || std::isnan(m)) return false;
  bool inside = false;
  for (size_t i = 0, j = nodes.size() - 1; i < nodes.size(); j = i++) {
    const DomainNode &a = nodes[j], &b = nodes[i];
    if (isOnSegment(a, b, n, m)) return true;
    // Crossings of the ray towards +N (half-open in M, so a vertex counts once).
    if ((a.moment > m) != (b.moment > m)) {
      const double atM = a.axialForce + (m - a.moment) / (b.moment - a.moment) * (b.axialForce - a.axialForce);
      if (n < atM) inside = !inside;
    }
  }
  return inside;
}

const char* boundsMessage(bool inside) {
  return inside ? " Il punto Nz-Mx rientra nei limiti massimi del dominio N-M, verr\xe0 disegnato a video."
                : " Il punto Nz-Mx non rientra nei limiti massimi del dominio N-M, puo' darsi che non verr\xe0"
                  " disegnato a video.";
}
