// Small steps the artistic recipes share.
#include "imaging/effects/artistic_steps.h"

#include <algorithm>

#include "core/parallel.h"
#include "corvlib.h"

// Photo pop belongs to the tone family; a build without it skips the step.
#pragma weak CVL_IPLPhotoPop

namespace cvl::fx {

double saturationCurve(double s) { return s <= 50 ? s * 0.06 - 2 : (s - 50) * 0.04 + 1; }

bool modifySaturation(const tk::View& img, double factor) {
    if (!img.usable() || img.channels < 3) return false;
    parallel_rows(img.h, std::max(1, 16384 / img.w), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = img.row(y);
            for (int32_t x = 0; x < img.w; ++x, p += img.channels) {
                const double g = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>(std::clamp(g + (p[k] - g) * factor + 0.5, 0.0, 255.0));
            }
        }
    });
    return true;
}

bool photoPop(int32_t amount, double saturation, int32_t flag) {
    if (!&CVL_IPLPhotoPop) return false;
    return CVL_IPLPhotoPop(amount, saturation, flag) != 0;
}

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
