#pragma once
// The 8 × 8 bitmap font of the graphics facility, for ISO 8859-1.

#include <array>
#include <cstdint>

/// Glyph rows, top first; bit 7 of a row is the leftmost pixel.
using FontTable = std::array<std::array<uint8_t, 8>, 256>;

/// Every printable ISO 8859-1 character has a glyph; control codes are blank.
const FontTable& font8x8();
