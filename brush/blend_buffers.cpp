// The blend buffers that carry picked-up paint.
#include "brush/blend_buffers.h"

#include <algorithm>
#include <cstring>

#include "brush/mix_modes.h"
#include "brush/settings.h"
#include "core/engine.h"
#include "core/parallel.h"
#include "layers/layer_table.h"

namespace cvl {

namespace {

// The clipped region of a call centred at (x, y) and where it meets the buffer.
struct Region {
    // Both ends belong to the region, so loops over it use <=. A region wholly off the canvas ends
    // with right below left or bottom below top, and those loops then do nothing.
    int32_t left, top, right, bottom;  // inclusive canvas bounds
    int32_t rowOffset, colOffset;      // buffer position of (left, top)
};

// The square has the side of the tip but hangs from the centre by half the brush size. With x =
// 10, a brush size of 60 and a tip of 60, left is -20 and right is 39; clipping moves left to 0
// and sets colOffset to 20, so canvas columns 0 to 39 meet buffer columns 20 to 59.
Region regionAt(int32_t x, int32_t y) {
    const CoreState& c = engine().core;
    const int32_t n = tipSize(), h = engine().brush.settings.brushSize / 2;
    Region r{};
    r.left = x - h;
    r.top = y - h;
    r.right = r.left + n - 1;
    r.bottom = r.top + n - 1;
    // The offset has to be taken while left is still negative; once left is set to 0, the number
    // of columns cut off is lost. The same holds for the top below.
    r.colOffset = r.left < 0 ? -r.left : 0;
    if (r.left < 0) r.left = 0;
    r.rowOffset = r.top < 0 ? -r.top : 0;
    if (r.top < 0) r.top = 0;
    r.right = std::min(r.right, c.canvasWidth - 1);
    r.bottom = std::min(r.bottom, c.canvasHeight - 1);
    return r;
}

// The source alpha, scaled by the selection when it is on.
uint32_t maskedAlpha(uint32_t a, int64_t pixel) {
    const MaskState& m = engine().mask;
    if (!m.maskEnabled || !m.maskPlane) return a;
    const uint32_t mv = m.maskPlane[pixel];
    // The product stays within 32 bits because a full mask value takes the other branch. A mask of
    // 32768 gives a factor of 32767, about half, and a mask of 0 gives 0, which callers treat as
    // an empty source pixel.
    const uint32_t f = mv < 65535 ? (mv * 65535u) >> 16 : 65535u;
    return static_cast<uint32_t>(f * (1.0 / 65535.0) * a);
}

// The ceiling is 255 * 256, the highest value an 8-bit colour reaches when scaled by 256, not
// 65535. Negative input becomes 0.
uint32_t cap65280(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 65280)); }

}  // namespace

// Changing the count releases the old buffers and allocates new zeroed ones, so carried paint is
// lost; asking for the present count keeps the contents. Either way the selection returns to the
// first buffer.
void setBlendBufferCount(int32_t n) {
    guardedVoid("SetBlendBufferCount Excpt", [&] {
        BrushState& b = engine().brush;
        const CoreState& c = engine().core;
        if (n > kBlendBuffers) n = kBlendBuffers;
        if (n < 0) n = 0;
        if (n != b.blendBufferCount) {
            for (auto& buf : b.blendBuffers) release(buf.pixels);
            // Four 16-bit values per pixel, counted in 64 bits so that a large brush can't
            // overflow. A maximum size of 1000 needs 4,000,000 values, and the memset below
            // doubles that into bytes.
            const int64_t elements = static_cast<int64_t>(c.maxBrushSize) * c.maxBrushSize * 4;
            for (int32_t i = 0; i < n; ++i) {
                LayerSlot& buf = b.blendBuffers[i];
                buf.pixels = newShortUndoReduce(elements);
                if (buf.pixels) std::memset(buf.pixels, 0, static_cast<size_t>(elements) * 2);
                buf.stride = c.brushRowStride;
            }
            b.blendBufferCount = n;
        }
        b.currentBlendBuffer = &b.blendBuffers[0];
    });
}

LayerSlot* selectBlendBuffer(int32_t index) {
    BrushState& b = engine().brush;
    // The order of the two tests matters: with a count of 0 the first one yields -1, which the
    // second lifts to 0, so the index still names an existing slot.
    if (index >= b.blendBufferCount) index = b.blendBufferCount - 1;
    if (index < 0) index = 0;
    b.currentBlendBuffer = &b.blendBuffers[index];
    return b.currentBlendBuffer;
}

uint16_t* currentBlendPixels() {
    LayerSlot* buf = engine().brush.currentBlendBuffer;
    return buf ? buf->pixels : nullptr;
}

void clearBlendBuffer() {
    uint16_t* px = currentBlendPixels();
    const int64_t mb = engine().core.maxBrushSize;
    if (px) std::fill(px, px + mb * mb, uint16_t{0});
}

void fillBlendBuffer(int32_t high, int32_t low) {
    uint16_t* px = currentBlendPixels();
    const int64_t mb = engine().core.maxBrushSize;
    const uint32_t v = (static_cast<uint32_t>(high) * 256u + static_cast<uint32_t>(low)) & 0xFFFFu;
    if (px) std::fill(px, px + mb * mb, static_cast<uint16_t>(v));
}

void filterBlendBuffer(int32_t kind, int32_t level) {
    uint16_t* px = currentBlendPixels();
    if (!px) return;
    const int32_t n = tipSize(), stride = engine().core.brushRowStride;
    // The level acts as a percentage of the 16-bit range: 50 gives 32767. The comparisons below
    // are strict, so a channel equal to the threshold keeps its value.
    const int64_t t = static_cast<int64_t>(level * 655.35);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            uint16_t* p = px + static_cast<int64_t>(r) * stride + c * 4;
            const uint16_t L = static_cast<uint16_t>((uint32_t{p[0]} + p[1] + p[2]) / 3);
            switch (kind) {
                case 289: p[0] = p[1] = p[2] = L; break;
                case 290: for (int i = 0; i < 3; ++i) p[i] = static_cast<uint16_t>(65535 - p[i]); break;
                case 291: for (int i = 0; i < 3; ++i) if (p[i] < t) p[i] = 0; break;
                case 292: for (int i = 0; i < 3; ++i) if (p[i] > t) p[i] = 65280; break;
                case 519: p[3] = L; break;
                // An unlisted kind leaves at the first pixel, before anything has been written.
                default: return;
            }
        }
}

// Loads the square under the brush, mixing k parts of brush colour with 256 - k parts of source.
// Returns 0 with the buffer untouched when blending is off or a plane is absent, otherwise 1, even
// if the region is empty.
int32_t copyBlendBuffer(int32_t x, int32_t y, const uint16_t* src, int32_t k, int32_t flag) {
    const EngineState& e = engine();
    const BrushSettings& s = e.brush.settings;
    uint16_t* buf = currentBlendPixels();
    if (s.blendStrength == 0 || !buf || !src) return 0;
    const Region g = regionAt(x, y);
    const RGBA64 bc = s.brushColor;
    // The brush colour's share is the same for the whole call, so it is multiplied out once here.
    const int64_t P[4] = {int64_t{k} * bc.r, int64_t{k} * bc.g, int64_t{k} * bc.b, int64_t{k} * bc.a};
    const int64_t inv = 256 - k;
    // Alpha for places where the source is empty. With k = 64 it is 49152 when the low byte of
    // flag is set and 16384 when it is clear.
    const uint16_t emptyAlpha =
        static_cast<uint16_t>(((flag & 0xFF) ? 256u - static_cast<uint32_t>(k) : static_cast<uint32_t>(k)) * 256u);
    const int32_t W = e.core.canvasWidth, bstride = e.core.brushRowStride;
    for (int32_t Y = g.top; Y <= g.bottom; ++Y)
        for (int32_t X = g.left; X <= g.right; ++X) {
            const int64_t pix = static_cast<int64_t>(Y) * W + X;
            const uint16_t* S = src + pix * 4;
            uint16_t* B = buf + static_cast<int64_t>(g.rowOffset + Y - g.top) * bstride + (g.colOffset + X - g.left) * 4;
            const uint32_t a = maskedAlpha(S[3], pix);
            if (a == 0) {
                B[0] = bc.r, B[1] = bc.g, B[2] = bc.b, B[3] = emptyAlpha;
                continue;
            }
            // With k = 64, a source of 40000 and a brush channel of 32768, the sum is 9777152,
            // which shifts to 38192 and is stored as 38193. The alpha below gets no added 1 and
            // may reach 65535.
            for (int i = 0; i < 3; ++i) B[i] = static_cast<uint16_t>(std::min<int64_t>(65280, ((S[i] * inv + P[i]) >> 8) + 1));
            B[3] = static_cast<uint16_t>(std::clamp<int64_t>((a * inv + P[3]) >> 8, 0, 65535));
        }
    return 1;
}

int32_t copyBlendBufferMask(int32_t x, int32_t y, int32_t k) {
    const EngineState& e = engine();
    const BrushSettings& s = e.brush.settings;
    uint16_t* buf = currentBlendPixels();
    const uint16_t* mask = e.mask.maskPlane;
    if (s.blendStrength == 0 || !buf || !mask) return 0;
    const Region g = regionAt(x, y);
    const uint32_t grey = (uint32_t{s.brushColor.b} + s.brushColor.g + s.brushColor.r) / 3;
    // The mask value runs against brightness: a nearly black brush gives 65535, a grey of 32768
    // gives 32512 and white at 65280 gives 0.
    const int64_t v = grey <= 255 ? 65535 : 65280 - static_cast<int64_t>(grey);
    const int64_t P = v * k;
    const int32_t W = e.core.canvasWidth, bstride = e.core.brushRowStride;
    for (int32_t Y = g.top; Y <= g.bottom; ++Y)
        for (int32_t X = g.left; X <= g.right; ++X) {
            const int64_t m = mask[static_cast<int64_t>(Y) * W + X];
            // In this form the buffer holds one value per pixel instead of four, though rows keep
            // the same stride, so the column is not multiplied by 4. drawDabGritMask reads it with
            // the same layout.
            buf[static_cast<int64_t>(g.rowOffset + Y - g.top) * bstride + g.colOffset + X - g.left] =
                static_cast<uint16_t>(cap65280(((m * (256 - k) + P) >> 8) + 1));
        }
    return 1;
}

int32_t mixBlendBuffer(int32_t x, int32_t y, const uint16_t* src, int32_t p) {
    const EngineState& e = engine();
    const BrushSettings& s = e.brush.settings;
    uint16_t* buf = currentBlendPixels();
    if (s.blendStrength == 0 || !buf || !src) return 0;
    const Region g = regionAt(x, y);
    // The source weight out of 65536: p = 64 gives 16384 and leaves 49152 for the buffer. A
    // negative p means full weight, and the cap at 65535 leaves the buffer a weight of at least 1.
    const uint32_t w = p < 0 ? 65535u : static_cast<uint32_t>(std::min<int64_t>(int64_t{p} * 256, 65535));
    const uint32_t iw = 65536 - w;
    const int32_t W = e.core.canvasWidth, bstride = e.core.brushRowStride;
    const int32_t mode = s.mixMode;
    const int32_t rows = g.bottom - g.top + 1;
    // A canvas row maps to its own buffer row, so threads working on different rows write to
    // different pixels.
    parallel_rows(rows, parallel_grain(int64_t{g.right - g.left + 1} * 8), [&](int r0, int r1) {
        for (int32_t Y = g.top + r0; Y < g.top + r1; ++Y)
            for (int32_t X = g.left; X <= g.right; ++X) {
                const int64_t pix = static_cast<int64_t>(Y) * W + X;
                const uint16_t* S = src + pix * 4;
                uint16_t* B = buf + static_cast<int64_t>(g.rowOffset + Y - g.top) * bstride + (g.colOffset + X - g.left) * 4;
                const uint32_t a = maskedAlpha(S[3], pix);
                if (a == 0) {
                    // An empty source thins the carried paint but keeps its colour: with p = 64,
                    // an alpha of 65535 falls to 49151.
                    B[3] = static_cast<uint16_t>((uint32_t{B[3]} * iw) >> 16);
                    continue;
                }
                // Zero weight must leave the buffer as it is. Without this exit an empty buffer
                // pixel would take the source below, and the added 1 would make colours creep
                // upwards on repeated calls.
                if (w == 0) continue;
                // An empty buffer pixel has no colour worth averaging, so it takes the source
                // whole, whatever the weight.
                if (B[3] == 0) {
                    for (int i = 0; i < 3; ++i) B[i] = static_cast<uint16_t>(std::min<uint32_t>(S[i], 65280));
                    B[3] = static_cast<uint16_t>(a);
                    continue;
                }
                // The canvas plays the backdrop and the buffer plays the paint. The result starts
                // as a copy of the paint, so what the mode leaves unset stays the buffer's.
                const Px D{{S[0], S[1], S[2], S[3]}};
                const Px C{{B[0], B[1], B[2], B[3]}};
                Px O = C;
                switch (applyMixMode(mode, D, C, O, s)) {
                    case MixClass::Multiply:
                        for (int i = 0; i < 3; ++i) O.c[i] = (C.c[i] * D.c[i]) >> 16;
                        break;
                    case MixClass::Keep:
                        // Since the two weights add up to 65536, putting the source here too makes
                        // the blend below return the source itself, apart from rounding, whatever
                        // p is.
                        O = Px{{S[0], S[1], S[2], a}};
                        break;
                    case MixClass::Special:
                    case MixClass::Result:
                        if (mode != 340) O.c[3] = C.c[3];
                        break;
                    case MixClass::Paint:
                    case MixClass::Unlisted:
                        O = C;
                        break;
                }
                // With p = 64, a mixed value of 32768 and a source of 16384 give 24576 + 4096 =
                // 28672, stored as 28673.
                for (int i = 0; i < 3; ++i)
                    B[i] = static_cast<uint16_t>(cap65280(((((uint64_t{O.c[i]} * iw) >> 8) + ((uint64_t{S[i]} * w) >> 8)) >> 8) + 1));
                B[3] = static_cast<uint16_t>(std::min<uint64_t>(65535, (((uint64_t{O.c[3]} * iw) >> 8) + ((uint64_t{a} * w) >> 8)) >> 8));
            }
    });
    return 1;
}

int32_t tintBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g8, int32_t b, int32_t strength) {
    const EngineState& e = engine();
    uint16_t* buf = currentBlendPixels();
    if (e.brush.settings.blendStrength == 0 || !buf) return 0;
    const Region g = regionAt(x, y);
    const uint32_t f =
        strength < 0 ? 65535u : static_cast<uint32_t>(std::min<int64_t>(int64_t{strength} * 256, 65535));
    const int64_t Q[3] = {r, g8, b};
    const int32_t bstride = e.core.brushRowStride;
    for (int32_t Y = g.top; Y <= g.bottom; ++Y)
        for (int32_t X = g.left; X <= g.right; ++X) {
            uint16_t* B = buf + static_cast<int64_t>(g.rowOffset + Y - g.top) * bstride + (g.colOffset + X - g.left) * 4;
            // The tint is 8-bit and so is shifted down once, where the buffer value is shifted
            // twice. At strength 128, a channel of 20000 and a tint of 200 give 10000 + 25600,
            // stored as 35601. An empty pixel takes the full tint but its alpha stays 0.
            for (int i = 0; i < 3; ++i)
                B[i] = static_cast<uint16_t>(
                    B[3] != 0 ? cap65280(((((int64_t{B[i]} * (65536 - f)) >> 8) + Q[i] * f) >> 8) + 1)
                              : cap65280(Q[i] * 256));
        }
    return 1;
}

namespace {
// A layer's pixels when it covers the canvas.
const uint16_t* canvasPlane(const LayerSlot* l) {
    const CoreState& c = engine().core;
    // Callers index these planes with the canvas width, so a layer of another size would be read
    // at wrong or out-of-range places; it counts as absent instead.
    return (l && l->pixels && l->width == c.canvasWidth && l->height == c.canvasHeight) ? l->pixels : nullptr;
}
}  // namespace

const uint16_t* currentLayerPlane() { return canvasPlane(currentLayerWithPixels()); }

const uint16_t* surfacePlane() {
    const PaintLayer& p = engine().layers.paintLayer;
    // The fallback depends on the paint layer having pixels, not on its size: one that doesn't
    // match the canvas yields null, not the current layer.
    return p.pixels ? canvasPlane(&p) : currentLayerPlane();
}

const uint16_t* layerPlane(int32_t slot) {
    return canvasPlane(layerWithPixels(slot));
}

const uint16_t* underLayerPlane() { return engine().history.undoRecords[0].pixels; }

const uint16_t* tracePlane() {
    return canvasPlane(engine().layers.traceLayer);
}

}  // namespace cvl
