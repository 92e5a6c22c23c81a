// The own filters that write the selection mask.
#include <cstdlib>

#include "imaging/own_filters_pixels.h"

namespace cvl::ownf {

// Judges each interior pixel against its neighbours, one colour channel at a time, and stops at
// the first channel that marks it. Unmarked pixels and the one-pixel border keep the mask value
// they had.
void maskDetail() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    // Truncated, then compared with a strict greater-than: 0.1 gives 25, so a channel difference
    // of 26 counts and 25 does not.
    const int32_t t = static_cast<int32_t>(P(1) * 255);
    const double value = 1 - P(2);
    auto differs = [&](const Px& p, int32_t x, int32_t y, int ch) { return std::abs(p[ch] - readRGBA(x, y)[ch]) > t; };
    for (int32_t y = 1; y <= H - 2; ++y)
        for (int32_t x = 1; x <= W - 2; ++x) {
            const Px p = readRGBA(x, y);
            bool marked = false;
            for (int ch = 0; ch < 3 && !marked; ++ch) {
                if (on(2)) {
                    bool all = true;
                    for (int32_t dy = -1; dy <= 1 && all; ++dy)
                        for (int32_t dx = -1; dx <= 1 && all; ++dx)
                            if ((dx || dy) && !differs(p, x + dx, y + dy, ch)) all = false;
                    marked = all;
                } else {
                    marked = (differs(p, x, y - 1, ch) && differs(p, x, y + 1, ch)) ||
                             (differs(p, x - 1, y, ch) && differs(p, x + 1, y, ch));
                }
            }
            if (marked) writeMask(x, y, value);
        }
}

void maskHighLow() {
    const OwnFilterContext& c = ctx();
    const int32_t a = static_cast<int32_t>(P(1) * 255), cl = static_cast<int32_t>(P(2) * 255);
    // Kept at 1 or more because both are divisors: P(1) = 1 would otherwise give 0 for bh, and
    // P(2) = 0 would give 0 for bl.
    const int32_t bh = std::max(1, 255 - a), bl = std::max(1, cl);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
            const int32_t v = grayAt(x, y);
            // With P(1) = 0.8, a is 204 and bh is 51, so gray 230 gives 25 * 5 = 125, stored as
            // 125 / 255. Grays from cl to a are not written.
            if (v > a)
                writeMask(x, y, std::min(255.0, (255 - v) * (255.0 / bh)) / 255);
            else if (v < cl)
                writeMask(x, y, std::min(255.0, v * (255.0 / bl)) / 255);
        }
}

}  // namespace cvl::ownf
