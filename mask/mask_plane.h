// Access to the selection mask for the mask exports.
#pragma once
#include <cstdint>

namespace cvl {

// Number of mask values (canvasWidth x canvasHeight), 0 without a mask.
int64_t maskValueCount();

// The grey level of an 8-bit grey: black selects everything (0xFFFF), other
// greys give 0xFF00 - 256 g, white protects (0).
constexpr uint16_t greyLevel(uint32_t g) { return g == 0 ? 0xFFFF : static_cast<uint16_t>(0xFF00 - 256 * g); }

// The match value of a strength a: the low 16 bits of (0xFFFF - a) x 256.
constexpr uint16_t matchValue(int32_t a) { return static_cast<uint16_t>((0xFFFFu - uint32_t(a)) * 256u); }

}  // namespace cvl
