// The view renderer.
//
// Every output row is composited in chunks of canvas pixels: for a chunk the
// visible layers are walked bottom to top (the layer loop outside, the pixel
// loop inside, so each layer's row is read in one sweep), the composite of
// each pixel held in single-precision floats with 16-bit copies. The finished
// pixels then get the tracing average, the checkerboard and the selection
// overlay, and are written as blue, green, red, once each (1:1 and stepped)
// or n times (magnified by n). All working memory lives on the stack.
#include "layers/render.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "layers/blend.h"
#include "layers/layer_table.h"

namespace cvl {

namespace {

constexpr int32_t kChunk = 256;
constexpr int32_t kListSize = kLayerSlots - 1;  // slots 1..271
constexpr int32_t kTexturize3 = 29;
constexpr int32_t kLayerMask = 73;
constexpr int32_t kCheckerSquare = 32;

// One entry of the visible list, with what the pixel loop needs of it.
struct Entry {
    const LayerSlot* slot;
    int32_t mode;       // the layer's blend mode as stored
    int32_t family;     // the mode with the "Alpha Smooth Lum4" family folded to 48
    int32_t preset;     // its preset index
    int32_t opacity;
    bool forceOpaque;   // the background at the bottom of the list
    bool paintHere;     // the pending stroke is merged into this entry
    bool maskAbove;     // the next entry is a "Layer Mask"
};

struct VisibleList {
    Entry entries[kListSize];
    int32_t count = 0;
};

// The composite of one chunk of pixels. While `floating` is clear the 16-bit
// copies are the composite and its floats are those copies normalised
// (colour / 65280, alpha / 65535), so they are only formed when a blend needs them.
struct Composite {
    FloatPixel f[kChunk];
    uint16_t i[kChunk][4];
    bool floating[kChunk];
};

// True when a plane covers the whole canvas, so that any canvas pixel can be read.
bool coversCanvas(const LayerSlot& s, const CoreState& c) {
    return s.pixels && s.width >= c.canvasWidth && s.height >= c.canvasHeight &&
           s.stride >= int64_t{c.canvasWidth} * 4;
}

const uint16_t* pixelAt(const LayerSlot& s, int32_t cx, int32_t cy) {
    return s.pixels + int64_t{cy} * s.stride + int64_t{cx} * 4;
}

void buildList(VisibleList& list, const LayerSlot& current, const LayersState& l, const CoreState& c) {
    const bool paint = coversCanvas(l.paintLayer, c);
    int32_t paintPosition = -1;
    for (int32_t slot = 1; slot < kLayerSlots; ++slot) {
        const LayerSlot& s = l.layers[slot];
        if (s.pixels && s.visible && s.blendMode != kTexturize3 && coversCanvas(s, c)) {
            Entry& e = list.entries[list.count++];
            e.slot = &s;
            e.mode = s.blendMode;
            e.family = lum4Family(s.blendMode);
            e.preset = lum4Preset(s.blendMode);
            e.opacity = s.opacity;
            e.forceOpaque = slot == 1;
            e.paintHere = false;
            e.maskAbove = false;
        }
        if (paint && s.pixels == current.pixels) paintPosition = list.count - 1;
    }
    for (int32_t k = 0; k + 1 < list.count; ++k) list.entries[k].maskAbove = list.entries[k + 1].mode == kLayerMask;
    if (paintPosition >= 0) list.entries[paintPosition].paintHere = true;
}

// Composite alpha 0 or an opaque "Normal" pixel: the composite is replaced.
inline void takePixel(Composite& cp, int32_t p, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    cp.i[p][0] = static_cast<uint16_t>(r);
    cp.i[p][1] = static_cast<uint16_t>(g);
    cp.i[p][2] = static_cast<uint16_t>(b);
    cp.i[p][3] = static_cast<uint16_t>(a);
    cp.floating[p] = false;
}

inline bool transparent(const Composite& cp, int32_t p) {
    return cp.floating[p] ? cp.f[p].a == 0.0f : cp.i[p][3] == 0;
}

// The floating-point composite of a pixel, formed from the copies when needed.
inline FloatPixel& floats(Composite& cp, int32_t p, const NormTables& nt) {
    if (!cp.floating[p]) {
        cp.f[p] = {normColour(nt, cp.i[p][0]), normColour(nt, cp.i[p][1]), normColour(nt, cp.i[p][2]),
                   normAlpha(nt, cp.i[p][3])};
        cp.floating[p] = true;
    }
    return cp.f[p];
}

// Combines a layer pixel (after its alpha stage and opacity) with the composite.
inline void combine(Composite& cp, int32_t p, const NormTables& nt, int32_t code, const SourcePixel& s) {
    if (transparent(cp, p)) {
        if (isZeroMode(code))
            takePixel(cp, p, 0, 0, 0, 0);
        else
            takePixel(cp, p, s.r, s.g, s.b, s.a);
    } else if (code == 0 && s.a >= 0xFF00) {
        takePixel(cp, p, s.r, s.g, s.b, 0xFFFF);
    } else {
        blendOntoFloat(code, s, floats(cp, p, nt));
    }
}

inline uint32_t scaleByOpacity(uint32_t a, int32_t opacity) {
    return opacity < 255 ? static_cast<uint32_t>((int64_t{a} * (int64_t{opacity} + 1)) >> 8) : a;
}

// Every step of one entry for one pixel, whatever the entry.
void compositeGeneral(Composite& cp, int32_t p, const NormTables& nt, const VisibleList& list, int32_t k,
                      int32_t cx, int32_t cy, const EngineState& e) {
    const Entry& en = list.entries[k];
    const uint16_t* q = pixelAt(*en.slot, cx, cy);
    SourcePixel s{q[0], q[1], q[2], q[3]};
    if (k == 0 && en.forceOpaque) {
        s.a = 0xFFFF;
    } else if (s.a == 0 && en.mode <= 31 && !en.paintHere) {
        return;
    }
    if (en.paintHere) {
        const PaintLayer& pl = e.layers.paintLayer;
        const uint16_t* pp = pixelAt(pl, cx, cy);
        const SourcePixel ps{pp[0], pp[1], pp[2],
                             static_cast<uint32_t>((uint32_t{pp[3]} * (uint32_t{pl.opacity2} + 1)) >> 8)};
        uint32_t d[4] = {s.r, s.g, s.b, s.a};
        if (mergePixel(d, ps, pl.blendMode, pl.opacity, e.layers.alphaModes)) {
            s.r = d[0];
            s.g = d[1];
            s.b = d[2];
            if (!en.slot->alphaLocked && !e.brush.settings.toolAlphaLocked) s.a = d[3];
        }
    }
    if (en.maskAbove) {
        const uint16_t* mq = pixelAt(*list.entries[k + 1].slot, cx, cy);
        if (mq[3] != 0) s.a = (s.a * ((uint32_t{mq[0]} + mq[1] + mq[2]) / 3)) >> 16;
        if (k == 0 && en.forceOpaque) s.a = 0xFFFF;
    }
    int32_t code = en.family;
    if (en.mode >= 33) code = alphaStage(en.family, en.preset, s, e.layers.alphaModes);
    s.a = scaleByOpacity(s.a, en.opacity);
    combine(cp, p, nt, code, s);
}

// A plain "Normal" entry: no stroke, no mask above, not the opaque background.
// Kept out of line: on its own the hot loop keeps all its values in registers.
__attribute__((noinline)) void compositeNormalRun(Composite& cp, int32_t n, const NormTables& nt, const Entry& en,
                        const int32_t* cols, int32_t cy) {
    const uint16_t* row = en.slot->pixels + int64_t{cy} * en.slot->stride;
    const int32_t opacity = en.opacity;
    for (int32_t p = 0; p < n; ++p) {
        const uint16_t* q = row + int64_t{cols[p]} * 4;
        if (q[3] == 0) continue;
        const SourcePixel s{q[0], q[1], q[2], scaleByOpacity(q[3], opacity)};
        if (s.a < 0xFF00 && !transparent(cp, p))
            blendOntoFloatWith<ruleNormal>(nt, s, floats(cp, p, nt));
        else
            combine(cp, p, nt, 0, s);
    }
}

// The opaque background at the bottom of the list with an ordinary mode, no
// stroke and no mask above: the still transparent composite takes its pixels.
void compositeBackground(Composite& cp, int32_t n, const Entry& en, const int32_t* cols, int32_t cy) {
    const uint16_t* row = en.slot->pixels + int64_t{cy} * en.slot->stride;
    const uint32_t a = scaleByOpacity(0xFFFF, en.opacity);
    if (isZeroMode(en.mode)) return;  // transparent black, as the composite already is
    for (int32_t p = 0; p < n; ++p) {
        const uint16_t* q = row + int64_t{cols[p]} * 4;
        takePixel(cp, p, q[0], q[1], q[2], a);
    }
}

void compositeChunk(Composite& cp, int32_t n, const VisibleList& list, const int32_t* cols, int32_t cy,
                    const EngineState& e, uint16_t out[][4]) {
    const NormTables& nt = normTables();
    for (int32_t p = 0; p < n; ++p) takePixel(cp, p, 0, 0, 0, 0);
    for (int32_t k = 0; k < list.count; ++k) {
        const Entry& en = list.entries[k];
        const bool plain = !en.paintHere && !en.maskAbove;
        if (k == 0 && en.forceOpaque) {
            if (plain && en.mode <= 31)
                compositeBackground(cp, n, en, cols, cy);
            else
                for (int32_t p = 0; p < n; ++p) compositeGeneral(cp, p, nt, list, k, cols[p], cy, e);
        } else if (plain && en.mode == 0) {
            compositeNormalRun(cp, n, nt, en, cols, cy);
        } else {
            for (int32_t p = 0; p < n; ++p) compositeGeneral(cp, p, nt, list, k, cols[p], cy, e);
        }
    }
    for (int32_t p = 0; p < n; ++p) {
        if (cp.floating[p]) {
            out[p][0] = static_cast<uint16_t>(static_cast<double>(cp.f[p].r) * 65280.0);
            out[p][1] = static_cast<uint16_t>(static_cast<double>(cp.f[p].g) * 65280.0);
            out[p][2] = static_cast<uint16_t>(static_cast<double>(cp.f[p].b) * 65280.0);
            out[p][3] = static_cast<uint16_t>(static_cast<double>(cp.f[p].a) * 65535.0);
        } else {
            for (int c = 0; c < 4; ++c) out[p][c] = cp.i[p][c];
        }
    }
}

// What the finishing steps read, fixed for the call.
struct Finish {
    const LayerSlot* trace = nullptr;  // tracing layer when it is averaged in
    const uint16_t* mask = nullptr;    // mask when the overlay is shown
    int32_t canvasWidth = 0;
    bool halfMask = false;
    bool exactSelected = false;        // 1:1: fully selected pixels pass unchanged
    uint32_t checker[2] = {};          // even, odd squares
    uint32_t overlay[2][3] = {};       // even, odd squares; red, green, blue
};

// Tracing, checkerboard and overlay of one pixel; writes blue, green, red.
inline void finishPixel(const Finish& fin, const uint16_t in[4], int32_t cx, int32_t cy, uint8_t bgr[3]) {
    uint32_t v[3] = {in[0], in[1], in[2]};
    const uint32_t a = in[3];
    if (fin.trace) {
        const uint16_t* t = pixelAt(*fin.trace, cx, cy);
        for (int c = 0; c < 3; ++c) v[c] = (v[c] + t[c]) >> 1;
    }
    if (a == 0xFFFF && !fin.mask) {
        bgr[0] = static_cast<uint8_t>(v[2] >> 8);
        bgr[1] = static_cast<uint8_t>(v[1] >> 8);
        bgr[2] = static_cast<uint8_t>(v[0] >> 8);
        return;
    }
    const int32_t odd = ((cx / kCheckerSquare) + (cy / kCheckerSquare)) & 1;
    if (a < 0xFFFF) {
        const uint32_t t = (fin.checker[odd] * (0xFFFF - a)) >> 8;
        for (int c = 0; c < 3; ++c) v[c] = (((v[c] * a) >> 8) + t) >> 8;
    }
    if (fin.mask) {
        uint32_t m = fin.mask[int64_t{cy} * fin.canvasWidth + cx];
        if (!(fin.exactSelected && m == 0xFFFF)) {
            if (fin.halfMask) m = m / 2 + 0x7FFF;
            const uint64_t inv = 0xFFFF - m;
            for (int c = 0; c < 3; ++c)
                v[c] = static_cast<uint32_t>((((uint64_t{v[c]} * m) >> 8) + ((fin.overlay[odd][c] * inv) >> 8)) >> 16);
            bgr[0] = static_cast<uint8_t>(v[2]);
            bgr[1] = static_cast<uint8_t>(v[1]);
            bgr[2] = static_cast<uint8_t>(v[0]);
            return;
        }
    }
    bgr[0] = static_cast<uint8_t>(v[2] >> 8);
    bgr[1] = static_cast<uint8_t>(v[1] >> 8);
    bgr[2] = static_cast<uint8_t>(v[0] >> 8);
}

// Source columns of one output row: s(0) = 0, s(i+1) = s(i) + trunc(c + f),
// with the fraction c carried in single precision from the row's start.
class ColumnSteps {
public:
    ColumnSteps(int32_t x, float f, int32_t canvasWidth) : next_(x), f_(f), limit_(canvasWidth - 1) {}
    int32_t take() {
        const int32_t col = static_cast<int32_t>(std::min<int64_t>(next_, limit_));
        const float sum = carry_ + f_;
        const auto step = static_cast<int64_t>(sum);
        carry_ = sum - static_cast<float>(step);
        next_ += step;
        return col;
    }

private:
    int64_t next_;
    float carry_ = 0.0f;
    float f_;
    int32_t limit_;
};

enum class Regime { OneToOne, Stepped, Magnified };

// Number of output columns or rows of the stepped regime: last - start + 1
// with last = min(trunc(start + size / f - 1), start + viewSize - 1).
int64_t steppedExtent(int32_t start, int32_t size, float f, int32_t viewSize) {
    const double reach = std::trunc(static_cast<double>(start) + static_cast<double>(size) / f - 1.0);
    const double cap = static_cast<double>(start) + viewSize - 1.0;
    const double last = std::min(reach, cap);
    if (!(last >= start)) return 0;
    return static_cast<int64_t>(last) - start + 1;
}

void renderRows(uint8_t* view, int64_t stride, int32_t x, int32_t y, int32_t w, int32_t h, Regime regime,
                int32_t n, float f, const VisibleList& list, const Finish& fin, const EngineState& e) {
    const CoreState& c = e.core;
    int64_t cols = 0, rows = 0;
    switch (regime) {
        case Regime::OneToOne:
            cols = std::min<int64_t>(w, c.viewWidth);
            rows = std::min<int64_t>(h, c.viewHeight);
            break;
        case Regime::Stepped:
            if (!(f > 0.0f) || std::isinf(f)) return;
            cols = steppedExtent(x, w, f, c.viewWidth);
            rows = steppedExtent(y, h, f, c.viewHeight);
            break;
        case Regime::Magnified:
            if (n <= 0) return;
            cols = std::min<int64_t>(int64_t{w} * n, c.viewWidth);
            rows = std::min<int64_t>(int64_t{h} * n, c.viewHeight);
            break;
    }
    if (cols <= 0 || rows <= 0) return;

    Composite cp;
    int32_t srcCols[kChunk];
    uint16_t result[kChunk][4];
    // Row steps of the stepped regime, the fraction carried over the whole call.
    int64_t rowStep = 0;
    float rowCarry = 0.0f;
    for (int64_t j = 0; j < rows; ++j) {
        int32_t cy;
        switch (regime) {
            case Regime::OneToOne: cy = static_cast<int32_t>(y + j); break;
            case Regime::Magnified: cy = static_cast<int32_t>(y + j / n); break;
            default: {
                cy = static_cast<int32_t>(std::min<int64_t>(y + rowStep, c.canvasHeight - 1));
                const float sum = rowCarry + f;
                const auto step = static_cast<int64_t>(sum);
                rowCarry = sum - static_cast<float>(step);
                rowStep += step;
            }
        }
        cy = std::min(cy, c.canvasHeight - 1);
        uint8_t* out = view + j * stride;
        // Output columns of this row come from source columns in chunks.
        const int32_t rep = regime == Regime::Magnified ? n : 1;
        const int64_t sourceCount = regime == Regime::Magnified ? (cols + n - 1) / n : cols;
        ColumnSteps steps(x, f, c.canvasWidth);
        int64_t written = 0;
        for (int64_t first = 0; first < sourceCount; first += kChunk) {
            const auto count = static_cast<int32_t>(std::min<int64_t>(kChunk, sourceCount - first));
            for (int32_t p = 0; p < count; ++p)
                srcCols[p] = regime == Regime::Stepped
                                 ? steps.take()
                                 : static_cast<int32_t>(std::min<int64_t>(x + first + p, c.canvasWidth - 1));
            compositeChunk(cp, count, list, srcCols, cy, e, result);
            if (rep == 1) {
                uint8_t* o = out + written * 3;
                for (int32_t p = 0; p < count; ++p, o += 3) finishPixel(fin, result[p], srcCols[p], cy, o);
                written += count;
                continue;
            }
            for (int32_t p = 0; p < count; ++p) {
                uint8_t bgr[3];
                finishPixel(fin, result[p], srcCols[p], cy, bgr);
                const int64_t copies = std::min<int64_t>(rep, cols - written);
                for (int64_t r = 0; r < copies; ++r, ++written) {
                    out[written * 3 + 0] = bgr[0];
                    out[written * 3 + 1] = bgr[1];
                    out[written * 3 + 2] = bgr[2];
                }
            }
        }
    }
}

}  // namespace

void render(uint8_t* view, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h) {
    guardedVoid("Render Excpt", [&] {
        const EngineState& e = engine();
        const LayersState& l = e.layers;
        const CoreState& c = e.core;
        const LayerSlot* current = l.currentLayer;
        if (!current || !current->pixels || !view) return;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        if (int64_t{x} + w > c.canvasWidth) w = c.canvasWidth - x;
        if (int64_t{y} + h > c.canvasHeight) h = c.canvasHeight - y;
        if (w <= 0 || h <= 0) return;

        VisibleList list;
        buildList(list, *current, l, c);

        const int32_t n = c.viewScale;
        const float f = c.viewScaleF;
        Regime regime = Regime::Magnified;
        if (f == static_cast<float>(n))
            regime = Regime::OneToOne;
        else if (f > static_cast<float>(n))
            regime = Regime::Stepped;

        Finish fin;
        fin.canvasWidth = c.canvasWidth;
        if (l.tracingMode && l.traceLayer && coversCanvas(*l.traceLayer, c)) fin.trace = l.traceLayer;
        const MaskState& m = e.mask;
        if (m.maskDisplay && m.maskEnabled && m.maskPlane) fin.mask = m.maskPlane;
        fin.halfMask = m.maskOverlayFull == 0;
        fin.exactSelected = regime == Regime::OneToOne;
        fin.checker[0] = l.view.checkerColor2;
        fin.checker[1] = l.view.checkerColor1;
        for (int ch = 0; ch < 3; ++ch) {
            fin.overlay[0][ch] = m.maskOverlayColor2[ch];
            fin.overlay[1][ch] = m.maskOverlayColor1[ch];
        }
        renderRows(view, stride, x, y, w, h, regime, n, f, list, fin, e);
    });
}

}  // namespace cvl
