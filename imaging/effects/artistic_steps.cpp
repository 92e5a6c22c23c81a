// Small steps the artistic recipes share.
#include "imaging/effects/artistic_steps.h"

#include <algorithm>

#include "core/parallel.h"

namespace cvl::fx {

// Walks both images by the same pixel index in parallel bands of whole rows, skipping every fourth
// RGBA byte; w must not be 0, as it divides 16384.
void rgbIntoRGBA(const uint8_t* rgb, uint8_t* rgba, int32_t w, int32_t h) {
    parallel_rows(h, std::max(1, 16384 / w), [&](int y0, int y1) {
        for (int64_t i = int64_t(y0) * w; i < int64_t(y1) * w; ++i) {
            rgba[i * 4] = rgb[i * 3];
            rgba[i * 4 + 1] = rgb[i * 3 + 1];
            rgba[i * 4 + 2] = rgb[i * 3 + 2];
        }
    });
}

}  // namespace cvl::fx
