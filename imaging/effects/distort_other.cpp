// Distortions outside the transform chain's single maps: shrinking onto
// transparency, flips, seamless tiles and displacement by another image,
// with the exports that belong to them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/parallel.h"
#include "corvlib.h"
#include "imaging/effects/distort.h"
#include "imaging/effects/distort_steps.h"
#include "imaging/work_buffers.h"
#include "layers/layer_table.h"
#include "toolkit/geometry.h"
#include "toolkit/tip_ops.h"
#include "toolkit/toolkit.h"
#include "toolkit/transforms.h"

namespace cvl::fx {

// Holds the distortions that are not a plain coordinate map on the call: shrinking onto an empty
// canvas, flips, a mirror blend toward the edges, displacement by another picture's grey, and a
// point-to-point push. reduce, the flips and seamless finish with load, so leaving early keeps the
// layer as it was. displaceByBump and warpPointToPoint have no EffectCall; they take the same
// working buffers from the engine and first check that these fit the canvas.
void reduce(EffectCall& c) {
    const double f = (100 - c.s(1)) * 0.01;
    // Cut to whole pixels: slider 50 on an 801 pixel side gives 400. Slider 100 gives 0, and the
    // layer then stays as it is.
    const int32_t nw = static_cast<int32_t>(f * c.W), nh = static_cast<int32_t>(f * c.H);
    if (nw < 1 || nh < 1) return;
    uint8_t* block = c.temp(int64_t(nw) * nh * 4);
    // Lanczos needs all four sides to be at least 5 pixels; otherwise bicubic is used.
    const int32_t mode = (c.W >= 5 && c.H >= 5 && nw >= 5 && nh >= 5) ? tk::kResampleLanczos3 : tk::kResampleBicubic;
    if (!tk::resizeImage(c.src, c.W, c.H, c.W * 4, block, nw, nh, nw * 4, 4, mode, 0)) return;
    // Style 0 puts the part at the start, 1 in the middle, another value at the far end: for 800
    // and 400 that is 0, 200 and 400.
    auto place = [](int32_t style, int32_t whole, int32_t part) {
        return style == 0 ? 0 : style == 1 ? whole / 2 - part / 2 : whole - part;
    };
    const int32_t x = place(c.style(1), c.W, nw), y = place(c.style(2), c.H, nh);
    std::memset(c.dst, 0, size_t(c.pixels()) * 4);
    tk::overlayImage(c.dst, c.W, c.H, 4, c.W * 4, block, nw, nh, nw * 4, x, y, 1.0, 0);
    c.load(c.dst);
}

void horizontalFlip(EffectCall& c) {
    c.refill();
    // The flip happens in place, so src is loaded and dst takes no part.
    if (tk::horizontalFlipImage(c.src, c.W, c.H, 4, c.W * 4)) c.load(c.src);
}

void verticalFlip(EffectCall& c) {
    c.refill();
    if (tk::verticalFlipImage(c.src, c.W * 4, c.H)) c.load(c.src);
}

// Seamless: near each edge the image fades into the copy of itself shifted
// by half a tile, so that opposite edges meet.
void seamless(EffectCall& c) {
    c.refill();
    const int32_t W = c.W, H = c.H;
    // Fade width in pixels, 3 per slider unit; at least 1 because it is a divisor below.
    const double band = std::max(1, static_cast<int32_t>(c.s(1) * 3));
    const uint8_t* in = c.src;
    uint8_t* out = c.dst;
    parallel_rows(H, std::max(1, 16384 / W), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const double ex = std::min(x + 0.5, W - x - 0.5), ey = std::min(y + 0.5, H - y - 0.5);
                // Each weight falls from just under 0.5 at the edge to 0 where the band ends.
                // Together they stay below 1, so the pixel's own share cannot go negative, even in
                // a corner.
                const double wx = std::clamp(1.0 - ex / band, 0.0, 1.0) * 0.5;
                const double wy = std::clamp(1.0 - ey / band, 0.0, 1.0) * 0.5;
                const uint8_t* a = in + (int64_t(y) * W + x) * 4;
                // The partners are mirror pixels, read from src while dst is written. With a band
                // of 60, x = 0 and x = W - 1 each take about half of the other, so both edges
                // approach the same average.
                const uint8_t* bx = in + (int64_t(y) * W + (W - 1 - x)) * 4;
                const uint8_t* by = in + (int64_t(H - 1 - y) * W + x) * 4;
                uint8_t* d = out + (int64_t(y) * W + x) * 4;
                for (int k = 0; k < 4; ++k) {
                    const double v = a[k] * (1 - wx - wy) + bx[k] * wx + by[k] * wy;
                    d[k] = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
                }
            }
    });
    c.load(c.dst);
}

bool displaceByBump(const uint8_t* bump, double strength, uint32_t colour) {
    ImagingState& im = engine().imaging;
    if (!bump || !isCurrent(im.srcBuffer32, 4) || !isCurrent(im.dstBuffer32, 4)) return false;
    const int32_t W = engine().core.canvasWidth, H = engine().core.canvasHeight;
    std::vector<uint8_t> g(size_t(W) * H);
    // One grey byte per pixel; g is declared before the chain, so it is still there when the map
    // runs.
    if (!tk::imageToGrayScale8(bump, W, H, 4, W * 4, g.data(), W)) return false;
    tk::TransformChain chain;
    if (!chain.add(tk::transforms::bumpMap(W, H, strength, g.data(), W))) return false;
    if (!chain.process(tk::packed(im.srcBuffer32.bytes, W, H, 4), tk::packed(im.dstBuffer32.bytes, W, H, 4), 2, colour))
        return false;
    // This undoes premultiplication, so src has to be premultiplied before the call.
    CVL_AdjustRGBA32PostFilter(im.dstBuffer32.bytes, W, H);
    CVL_LoadRGBA32(im.dstBuffer32.bytes, W * 4, 1);
    return true;
}

void distortByScratchLayer(EffectCall& c) {
    if (!layerWithPixels(255)) return;
    // Taken before src is touched; a failed allocation throws and ends the effect here.
    uint8_t* block = c.temp(c.pixels() * 4);
    CVL_GetRGBA32Layer(block, c.W * 4, 255);
    c.refill();
    c.premultiply(c.src);
    CVL_IPLDisplacementBumpRGBA(block, c.s(1), static_cast<int32_t>(c.colour()));
}

bool warpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t applyMask) {
    ImagingState& im = engine().imaging;
    if (!isCurrent(im.srcBuffer32, 4) || !isCurrent(im.dstBuffer32, 4)) return false;
    const int32_t W = engine().core.canvasWidth, H = engine().core.canvasHeight;
    CVL_AdjustRGBA32PreFilter(im.srcBuffer32.bytes, W, H);
    tk::TransformChain chain;
    if (chain.add(tk::transforms::push(x1, y1, x2, y2)) &&
        chain.process(tk::packed(im.srcBuffer32.bytes, W, H, 4), tk::packed(im.dstBuffer32.bytes, W, H, 4), 1, 0)) {
        CVL_AdjustRGBA32PostFilter(im.dstBuffer32.bytes, W, H);
        CVL_LoadRGBA32(im.dstBuffer32.bytes, W * 4, applyMask);
    }
    // Also true when the push could not be added or run; dst is then not loaded.
    return true;
}

}  // namespace cvl::fx
