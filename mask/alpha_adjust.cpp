// Alpha adjustments the host calls around its own filtering: colours are
// scaled by alpha before a filter and divided by it afterwards.
#include <algorithm>

#include "core/engine.h"
#include "core/parallel.h"

using namespace cvl;

namespace {


// c / (a / full), truncated and capped at full.
inline uint32_t unscale(uint32_t c, uint32_t a, double full, uint32_t cap) {
    // Callers must skip a zero alpha, which would divide by zero. The cap is tested on the double,
    // so a large quotient never reaches the cast: 100 at alpha 128 gives 199, while 200 at alpha
    // 100 gives 510 and is capped to 255.
    const double v = c / (a / full);
    return v >= cap ? cap : static_cast<uint32_t>(v);
}

inline void postFilterPixel(uint8_t* p) {
    const uint32_t a = p[3];
    if (a == 0 || a == 255) return;
    if (a == 254) p[3] = 255;  // the division still uses 254
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(unscale(p[c], a, 255.0, 255));
}

// Widening before the product keeps large sizes from overflowing 32 bits. A zero or negative side
// counts as no pixels, so the exports change nothing yet still return 1.
int64_t pixels(int32_t width, int32_t height) {
    return width > 0 && height > 0 ? int64_t{width} * height : 0;
}

}  // namespace

CVL_EXPORT int32_t CVL_AdjustRGBA32PreFilter(uint8_t* buffer, int32_t width, int32_t height) {
    if (!buffer) return 0;
    for (int64_t i = 0, n = pixels(width, height); i < n; ++i) {
        uint8_t* p = buffer + 4 * i;
        const uint32_t a = p[3];
        // Opaque pixels must be skipped: with the added 1 below, a colour of 255 would become 256
        // and wrap to 0.
        if (a == 0 || a == 255) continue;
        // Adding 1 offsets part of the truncation: 100 at alpha 128 gives 101 * 128 / 255 = 50,
        // which the post filter brings back to 99.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(((p[c] + 1u) * a) / 255);
    }
    return 1;
}

CVL_EXPORT int32_t CVL_AdjustRGBA32PostFilter(uint8_t* buffer, int32_t width, int32_t height) {
    if (!buffer) return 0;
    // Testing both sides here means a negative width gives zero rows and never reaches the row
    // offsets.
    const int64_t rows = pixels(width, height) ? height : 0, cols = width;
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int y0, int y1) {
        for (int64_t y = y0; y < y1; ++y) {
            uint8_t* row = buffer + y * cols * 4;
            for (int64_t x = 0; x < cols; ++x) postFilterPixel(row + 4 * x);
        }
    });
    return 1;
}

CVL_EXPORT int32_t CVL_AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t* buffer) {
    if (!flag || !buffer) return 0;
    const CoreState& c = engine().core;
    // The size comes from the canvas, so the buffer must hold canvasWidth x canvasHeight pixels of
    // four bytes. Alpha is left as it is, even at 254.
    for (int64_t i = 0, n = pixels(c.canvasWidth, c.canvasHeight); i < n; ++i) {
        uint8_t* p = buffer + 4 * i;
        const uint32_t a = p[3];
        if (a == 0) continue;
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(unscale(p[k], a, 255.0, 255));
    }
    return 1;
}

CVL_EXPORT int32_t CVL_AdjustRGBA64PreFilter(uint16_t* buffer, int32_t width, int32_t height) {
    if (!buffer) return 0;
    const int64_t rows = pixels(width, height) ? height : 0, cols = width;
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int y0, int y1) {
        for (int64_t y = y0; y < y1; ++y) {
            uint16_t* row = buffer + y * cols * 4;
            for (int64_t x = 0; x < cols; ++x) {
                uint16_t* p = row + 4 * x;
                const uint64_t a = p[3];
                if (a == 0) continue;
                // Without an added 1, full alpha returns the colour unchanged and needs no skip;
                // 40000 at alpha 32768 gives 20000.
                for (int c = 0; c < 3; ++c) p[c] = static_cast<uint16_t>((p[c] * a) / 65535);
            }
        }
    });
    return 1;
}

CVL_EXPORT int32_t CVL_AdjustRGBA64PostFilter(uint16_t* buffer, int32_t width, int32_t height) {
    if (!buffer) return 0;
    for (int64_t i = 0, n = pixels(width, height); i < n; ++i) {
        uint16_t* p = buffer + 4 * i;
        const uint32_t a = p[3];
        if (a == 0) continue;
        // A colour above its alpha saturates at 0xFFFF; 20000 at alpha 32768 returns 39999, one
        // short of 40000 through truncation.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint16_t>(unscale(p[c], a, 65535.0, 0xFFFF));
    }
    return 1;
}
