// Tiled patterns and the texture groups: "Patternizer", "Pattern
// Explorer", "Clip Fill", the Backgrounds, Texturize Emboss, Texturize Bump
// and Displacement Bump groups, and CVL_IPLDisplacementBumpISLFile.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"
#include "exchange/clipboard.h"
#include "exchange/new_rgba.h"
#include "imaging/effects/generate.h"
#include "imaging/effects/generate_steps.h"
#include "imaging/work_buffers.h"
#include "layers/layer_table.h"
#include "layers/merge.h"
#include "toolkit/artistic.h"
#include "toolkit/geometry.h"
#include "toolkit/tip_ops.h"
#include "toolkit/transforms.h"

namespace cvl::fx {

namespace {

// Truncates toward zero, so 127.95 gives 127 and -0.9 gives 0.
int32_t i(double v) { return static_cast<int32_t>(v); }
// Stricter than EffectCall::flag: the low byte must be exactly 1, so a value of 2 is off here but
// on there.
bool is1(int32_t flag) { return (flag & 0xff) == 1; }

// The pixels are copied, so the tile can be changed or outlive its source without affecting it.
Tile copyOf(const uint8_t* px, int32_t w, int32_t h) {
    Tile t;
    t.px.assign(px, px + static_cast<size_t>(w) * h * 4);
    t.w = w;
    t.h = h;
    return t;
}

// The chain "Patternizer" and "Pattern Explorer" run on their tile.
void tileChain(EffectCall& c, Tile& t) {
    uint8_t* p = t.px.data();
    const int32_t tw = t.w, th = t.h;
    // Slider 4 is neutral at 50, where 50 x 7.2 - 360 is 0, and the step is left out; 75 gives 180
    // and 0 gives -360. The steps run in a fixed order on the same pixels, each seeing the result
    // of the one before.
    if (c.s(4) != 50) runChain(p, tw, th, 51, {{3, i(c.s(4) * 7.2 - 360)}, {4, 100}}, false);
    if (c.s(1) > 0 || c.s(2) > 0) runChain(p, tw, th, 16, {{3, i(c.s(1) * 10)}, {4, i(c.s(2))}, {6, 0}, {5, 1}}, false);
    if (c.s(3) > 0)
        runChain(p, tw, th, 13,
                 {{3, i(c.s(3) * 0.2)}, {4, i(c.s(3) * 0.2)}, {5, 4}, {6, 4}, {7, 0}, {8, 0}, {9, 1}}, false);
    if (is1(c.flagVal(2))) runChain(p, tw, th, 6, {{3, 360}, {4, 3}, {5, 3}, {7, 1}}, false);
    if (c.s(5) != 50)
        runChain(p, tw, th, 54, {{3, i((tw / 50) * c.s(5) - tw)}, {4, i((th / 50) * c.s(5) - th)}}, false);
    // The variant, as a fraction of 32767, picks a position within the tile's area, so the same
    // variant repeats the same result. On a 100 x 100 tile, 16384 gives 5000. The area is computed
    // in double so it cannot overflow an int.
    const int64_t pos = static_cast<int64_t>(c.variant() / 32767.0 * (static_cast<double>(tw) * th));
    runChain(p, tw, th, 49,
             {{3, static_cast<int32_t>(pos % tw)}, {4, static_cast<int32_t>(pos / th)}, {5, c.flag(1) ? 2 : 1}, {6, 0}},
             false);
}

// A pattern tile scaled to s6 percent of `fromW` x `fromH`, at least 5 pixels.
void scalePattern(EffectCall& c, Tile& t, int32_t fromW, int32_t fromH) {
    // Patterns are only ever shrunk here; 100 or more keeps the tile as it is.
    if (c.s(6) >= 100) return;
    // At 25 percent, 640 x 480 becomes 160 x 120. One percent of 300 would be 3 and is raised to
    // 5.
    const int32_t nw = std::max(5, i(c.s(6) * 0.01 * fromW)), nh = std::max(5, i(c.s(6) * 0.01 * fromH));
    Tile s = resized(t, nw, nh, tk::kResampleBicubic);
    // When the resize gives nothing, the unscaled tile stays in use.
    if (!s.empty()) t = std::move(s);
}

// Texture tiles shrink by area averaging and grow by Lanczos.
int32_t textureMode(int32_t nw, int32_t tw) { return nw < tw ? tk::kResampleAreaAverage : tk::kResampleLanczos3; }

Tile scaledTexture(const Tile& t, double f) {
    // Both sides are kept at 4 or more, and the width alone chooses the resampling for both
    // directions. A tile 3 wide at factor 0.1 comes out 4 wide, so it counts as growing.
    const int32_t nw = std::max(4, i(t.w * f)), nh = std::max(4, i(t.h * f));
    return resized(t, nw, nh, textureMode(nw, t.w));
}

void invertColour(Tile& t) {
    // Steps over whole pixels and leaves the fourth byte alone, so alpha survives: 200 becomes 55
    // in the three colour bytes. Red and blue are treated alike, so this may run before or after
    // they are swapped.
    for (size_t k = 0; k < t.px.size(); k += 4)
        for (int j = 0; j < 3; ++j) t.px[k + j] = static_cast<uint8_t>(255 - t.px[k + j]);
}

// Offsets drawn from the generator reseeded with the time.
void randomOffsets(int32_t w, int32_t h, int32_t& ox, int32_t& oy) {
    // The time counts in seconds on common platforms, so two runs within one second draw the same
    // offsets; the call's variant plays no part.
    randSeed(static_cast<uint32_t>(std::time(nullptr)));
    // The lower bound of 1 avoids a division by zero for an empty size.
    ox = randNext() % std::max(1, w);
    oy = randNext() % std::max(1, h);
}

}  // namespace

void patternizer(EffectCall& c) {
    c.refill();
    if (!c.src) return;
    // The layer itself is the pattern. It must be copied first, because tileOver paints into the
    // same src.
    Tile t = copyOf(c.src, c.W, c.H);
    scalePattern(c, t, c.W, c.H);
    tileChain(c, t);
    tileOver(c.src, c.W, c.H, t, 0, 0);
    opaque(c.src, c.W, c.H);
    c.load(c.src);
}

void patternExplorer(EffectCall& c) {
    PatternCache& cache = engine().imaging.patternCache;
    const char* path = c.path() ? c.path() : "";
    // The script runs again only when the path changes. The stored path is cut to its buffer, so a
    // longer path never matches and is run each time.
    if (!cache.hasPath || std::strncmp(path, cache.path, sizeof cache.path) != 0) {
        Tile t = executeScript(path);
        if (!t.empty()) {
            // The swap happens before the tile is stored, so a cached tile must not be swapped
            // again.
            tk::swapRedBlue(t.px.data(), t.w, t.h, t.w * 4);
            cache.tile = std::move(t.px);
            cache.width = t.w;
            cache.height = t.h;
            std::snprintf(cache.path, sizeof cache.path, "%s", path);
            cache.hasPath = true;
        }
    }
    if (cache.tile.empty()) return;
    // The chain works on a copy, which keeps the cached tile unaltered for the next run with other
    // sliders.
    Tile t = copyOf(cache.tile.data(), cache.width, cache.height);
    tileChain(c, t);
    // Scaling comes after the chain here, whereas patternizer scales first; the chain's sizes and
    // offsets therefore refer to the full tile.
    scalePattern(c, t, t.w, t.h);
    tileOver(c.src, c.W, c.H, t, 0, 0);
    opaque(c.src, c.W, c.H);
    c.load(c.src);
}

void clipFill(EffectCall& c) {
    // The clipboard's bitmap replaces NewRGBA; without one, the image the
    // host placed in NewRGBA is used.
    readClipboard();
    ExchangeState& ex = engine().exchange;
    if (!ex.newRGBAPixels || ex.newRGBAWidth < 1 || ex.newRGBAHeight < 1) return;
    const double f = c.s(1) * 0.01;
    // Slider 1 at 100 gives exactly 1.0 and skips the resize.
    if (f != 1.0) {
        const int32_t w = ex.newRGBAWidth, h = ex.newRGBAHeight;
        const int32_t nw = std::max(4, i(f * w)), nh = std::max(4, i(f * h));
        uint8_t* s = newCharUndoReduce(int64_t(nw) * nh * 4);
        if (!s) return;
        std::memset(s, 0, size_t(nw) * nh * 4);
        CVL_AdjustRGBA32PreFilter(ex.newRGBAPixels, w, h);
        // Lanczos is used only when all four sides are at least 5; a 4 x 100 image takes bicubic.
        const int32_t mode = (w >= 5 && h >= 5 && nw >= 5 && nh >= 5) ? tk::kResampleLanczos3 : tk::kResampleBicubic;
        tk::resizeImage(ex.newRGBAPixels, w, h, w * 4, s, nw, nh, nw * 4, 4, mode, 0);
        CVL_AdjustRGBA32PostFilter(s, nw, nh);
        // The old pixels are released only after the resize has read them. The exchange then takes
        // over s, so it must not be freed here.
        deleteNewRGBA();
        adoptNewRGBA(s, nw, nh);
    }
    // The pointer and size are read again from the exchange, since the branch above may have
    // replaced them.
    Tile t = copyOf(ex.newRGBAPixels, ex.newRGBAWidth, ex.newRGBAHeight);
    tileOver(c.src, c.W, c.H, t, 0, 0);
    // The factor 2.559 maps 0..100 onto 0..255 after truncation: 100 gives 255.9, hence 255, and
    // 50 gives 127.
    c.merge(c.src, c.style(1), i(c.s(2) * 2.559));
    CVL_DeleteNewRGBA();
}

void backgrounds(EffectCall& c) {
    Tile t = executeScript(c.path());
    if (t.empty()) return;
    tk::swapRedBlue(t.px.data(), t.w, t.h, t.w * 4);
    const Tile s = scaledTexture(t, c.s(1) * 0.01);
    if (s.empty()) return;
    int32_t ox = 0, oy = 0;
    if (is1(c.flagVal(2))) randomOffsets(s.w, s.h, ox, oy);
    // Negative offsets start the tiling left of and above the canvas, so a shifted tile leaves no
    // gap at the top or left edge.
    tileOver(c.src, c.W, c.H, s, -ox, -oy);
    LayerSlot* layer = currentLayerWithPixels();
    const uint8_t kept = layer ? layer->alphaLocked : 0;
    // The lock is forced on only for the merge and then put back from kept, so the layer's own
    // setting survives.
    if (layer && is1(c.flagVal(1))) layer->alphaLocked = 1;
    opaque(c.src, c.W, c.H);
    c.merge(c.src, c.style(1), i(c.s(2) * 2.559));
    if (layer) layer->alphaLocked = kept;
}

void texturizeEmboss(EffectCall& c) {
    c.refill();
    // No null test is needed: temp leaves the effect by SkipEffect when the block cannot be had.
    uint8_t* b = c.temp(c.pixels() * 4);
    Tile t = executeScript(c.path());
    if (t.empty()) return;
    if (is1(c.flagVal(1))) invertColour(t);
    // With flag 6 on, slider 4 at 20 is the natural size and 100 is five times that; otherwise the
    // slider is ignored.
    Tile s = scaledTexture(t, is1(c.flagVal(6)) ? c.s(4) * 0.05 : 1.0);
    if (s.empty()) return;
    tk::swapRedBlue(s.px.data(), s.w, s.h, s.w * 4);
    std::memset(b, 0, size_t(c.pixels()) * 4);
    tileOver(b, c.W, c.H, s, 0, 0);
    opaque(b, c.W, c.H);
    // Both sliders become radians: 100 gives 6.28, about a full turn, for a and 3.14, a half turn,
    // for e.
    const double a = c.s(1) * 3.6 / 360 * 6.28, e = c.s(2) * 3.6 / 360 * 3.14;
    const int32_t d = i(c.s(3) * 0.5);
    std::vector<uint8_t> g(static_cast<size_t>(c.pixels()));
    // Only the texture's brightness is used, as the height; the colours come from the layer that
    // withRGB24 puts into src24.
    tk::imageToGrayScale8(b, c.W, c.H, 4, c.W * 4, g.data(), c.W);
    c.withRGB24([&] {
        if (tk::embossByHeight(tk::packed(g.data(), c.W, c.H, 1), a, e, d, c.view24(c.src24), c.view24(c.dst24)))
            c.load24(c.dst24);
    });
}

void texturizeBump(EffectCall& c) {
    c.refill();
    uint8_t* b = c.temp(c.pixels() * 4);
    Tile t = executeScript(c.path());
    if (t.empty()) return;
    if (is1(c.flagVal(2))) invertColour(t);
    const Tile s = scaledTexture(t, is1(c.flagVal(6)) ? c.s(5) * 0.05 : 1.0);
    if (s.empty()) return;
    std::memset(b, 0, size_t(c.pixels()) * 4);
    tileOver(b, c.W, c.H, s, 0, 0);
    // Slider 1 runs from 1 to 256. Slider 3 is centred: 0 gives -25, 50 gives 0 and 100 gives 25.
    runChain(b, c.W, c.H, 27, {{3, i(c.s(1) * 2.559 + 1)}, {4, i(c.s(2) * 0.5 + 1)}, {5, i(c.s(3) * 0.5 - 25)}}, false);
    opaque(b, c.W, c.H);
    // EffectCall::merge would scale the alpha by the selection itself; this effect merges
    // directly, so the mask has to be applied here.
    if (engine().mask.maskEnabled) CVL_ApplyMaskToAlpha_RGBA32(b);
    LayerSlot* layer = currentLayerWithPixels();
    if (!layer) return;
    // The layer's transparency is kept whatever its alpha lock.
    mergeImageRGBA32(b, planeOf(*layer), c.flag(1) ? 28 : 27, 0, i(c.s(4) * 2.559), true);
}

void displacementBump(EffectCall& c) {
    c.refill();
    // The bump step works on premultiplied colour; the post filter on its output, before the load,
    // is the counterpart.
    c.premultiply(c.src);
    CVL_IPLDisplacementBumpISLFile(c.path(), c.s(1), c.flagVal(1), static_cast<int32_t>(c.colour()));
}

bool displacementBumpFromScript(const char* path, double strength, int32_t randomOffset, uint32_t colour) {
    ImagingState& im = engine().imaging;
    // The source buffer is not filled here, so the caller must have put the layer into it
    // beforehand.
    if (!isCurrent(im.srcBuffer32, 4) || !isCurrent(im.dstBuffer32, 4)) return false;
    const int32_t W = engine().core.canvasWidth, H = engine().core.canvasHeight;
    Tile t = executeScript(path);
    if (t.empty()) return false;
    tk::swapRedBlue(t.px.data(), t.w, t.h, t.w * 4);
    std::vector<uint8_t> b(size_t(W) * H * 4, 0);
    int32_t ox = 0, oy = 0;
    if ((randomOffset & 0xff) == 1) randomOffsets(t.w, t.h, ox, oy);
    tileOver(b.data(), W, H, t, -ox, -oy);
    opaque(b.data(), W, H);
    std::vector<uint8_t> g(size_t(W) * H);
    if (!tk::imageToGrayScale8(b.data(), W, H, 4, W * 4, g.data(), W)) return false;
    tk::TransformChain chain;
    // The chain is processed only if the map was added, and the load comes after both, so a
    // failure leaves the layer unchanged.
    if (!chain.add(tk::transforms::bumpMap(W, H, static_cast<float>(strength), g.data(), W)) ||
        !chain.process(tk::packed(im.srcBuffer32.bytes, W, H, 4), tk::packed(im.dstBuffer32.bytes, W, H, 4), 2, colour))
        return false;
    CVL_AdjustRGBA32PostFilter(im.dstBuffer32.bytes, W, H);
    CVL_LoadRGBA32(im.dstBuffer32.bytes, W * 4, 1);
    return true;
}

}  // namespace cvl::fx
