// Gradients: up to four colour stops, linear between two points or radial
// around the first, faded in alpha and merged into the current layer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/tools.h"
#include "imaging/work_buffers.h"
#include "toolkit/drawing.h"

namespace cvl {

namespace {

struct Stops {
    tk::GradientColour colours[4];
    double positions[4] = {};
    int32_t count = 0;
};

tk::GradientColour colourOf(const int32_t rgb[3], int32_t alpha) {
    return {static_cast<uint8_t>(rgb[2]), static_cast<uint8_t>(rgb[1]), static_cast<uint8_t>(rgb[0]),
            static_cast<uint8_t>(alpha)};
}

// The stops the host's colours and count make. Count 0 (or below) fades
// colour 1 out across the gradient and count 1 fades it in (before the alpha
// is inverted); from 2 on (at most 4) the colours stand at 0, v, 2v, 3v with
// v = 100 / (count - 1), so four colours end at 99.
Stops stopsFor(const int32_t rgb[4][3], int32_t count) {
    Stops s;
    if (count <= 1) {
        const bool fadeIn = count == 1;
        s.count = 2;
        s.colours[0] = colourOf(rgb[0], fadeIn ? 0 : 255);
        s.colours[1] = colourOf(rgb[0], fadeIn ? 255 : 0);
        s.positions[0] = 0;
        s.positions[1] = 100;
        return s;
    }
    s.count = std::min(count, 4);
    const int32_t v = 100 / (s.count - 1);
    for (int32_t i = 0; i < s.count; ++i) {
        s.colours[i] = colourOf(rgb[i], 0);
        s.positions[i] = i * v;
    }
    return s;
}

}  // namespace

int32_t drawGradient(const int32_t rgb[4][3], int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const char* type) {
    const Stops s = stopsFor(rgb, count);
    return drawThroughToolDestination(255, [&](uint8_t* dst, int32_t W, int32_t H) {
        int32_t ok = 0;
        if (type && std::strcmp(type, "Linear") == 0) {
            ok = tk::gradientFillLinear(dst, W, H, 4, W * 4, x1, y1, x2, y2, s.colours, s.positions, s.count, 1, 1.0,
                                        0);
        } else {
            const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
            ok = tk::gradientFillRadial(dst, W, H, 4, W * 4, std::sqrt(dx * dx + dy * dy), x1, y1, s.colours,
                                        s.positions, s.count, 0, 1.0, 0);
        }
        if (ok) CVL_InvertAlpha_RGBA32(dst);  // stop alpha 0 becomes opaque
        return ok != 0;
    });
}

}  // namespace cvl
