// The view renderer.
//
// Every output row is composited in chunks of canvas pixels: for a chunk the
// visible layers are walked bottom to top (the layer loop outside, the pixel
// loop inside, so each layer's row is read in one sweep; per pixel the order
// of the layers is the same), the composite of each pixel held in
// single-precision floats with 16-bit copies, one array per channel. The
// common entries (the opaque background, plain "Normal" layers) run eight
// pixels at a time through the batched Normal stage of blend_batch.h, built
// for AVX2 with FMA (the normalisation by a corrected reciprocal product),
// for AVX2 and for plain SSE2 and chosen when the library loads; eight
// transparent pixels of an ordinary mode cost one test. Every other entry
// runs the per-pixel steps, where the codes that blend like "Normal" use the
// one-pixel form of the same stage. The finished pixels then get the tracing
// average, the checkerboard and the selection overlay, and are written as
// blue, green, red, once each (1:1 and stepped) or n times (magnified by n).
// The output rows are shared among threads, each chunk of rows with working
// memory of its own on its stack.
#include "layers/render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/parallel.h"
#include "layers/blend.h"
#include "layers/blend_batch.h"
#include "layers/layer_table.h"

namespace cvl {

namespace {

constexpr int32_t kChunk = 256;
static_assert(kChunk % kBatchLanes == 0, "chunks are whole batches");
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

typedef uint32_t BatchWords __attribute__((vector_size(32), aligned(16)));
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef double Doubles4 __attribute__((vector_size(32), aligned(16)));

template <class V, class T>
__attribute__((always_inline)) inline V lanesAt(const T* a) {
    V v;
    std::memcpy(&v, a, sizeof v);
    return v;
}
// The same load through a reference: the lanes never travel by value
// between code built for different instruction sets (the AVX2 clones below
// and these helpers), whose calling conventions for wide vectors differ.
template <class V, class T>
__attribute__((always_inline)) inline void loadLanes(V& v, const T* a) {
    std::memcpy(&v, a, sizeof v);
}
template <class T, class V>
__attribute__((always_inline)) inline void storeLanes(T* a, const V& v) {
    std::memcpy(a, &v, sizeof v);
}

// The composite of one chunk of pixels, one array per channel. While a
// pixel's `floating` is 0 its 16-bit copies are the composite and its floats
// are those copies normalised (colour / 65280, alpha / 65535); it is -1 when
// the floats are the composite. Pixels past the chunk's count up to the next
// multiple of the batch width are worked on and never read.
struct Composite {
    alignas(32) float f[4][kChunk];       // red, green, blue, alpha
    alignas(32) int32_t i[4][kChunk];
    alignas(32) int32_t floating[kChunk];
};

int32_t roundToLanes(int32_t n) { return (n + kBatchLanes - 1) / kBatchLanes * kBatchLanes; }

void clearComposite(Composite& cp, int32_t n) {
    const int32_t m = roundToLanes(n);
    for (int c = 0; c < 4; ++c) {
        std::fill(cp.f[c], cp.f[c] + m, 0.0f);
        std::fill(cp.i[c], cp.i[c] + m, 0);
    }
    std::fill(cp.floating, cp.floating + m, 0);
}

// Composite alpha 0 or an opaque "Normal" pixel: the composite is replaced.
inline void takePixel(Composite& cp, int32_t p, const NormTables& nt, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    const uint16_t v[4] = {static_cast<uint16_t>(r), static_cast<uint16_t>(g), static_cast<uint16_t>(b),
                           static_cast<uint16_t>(a)};
    for (int c = 0; c < 4; ++c) {
        cp.i[c][p] = v[c];
        cp.f[c][p] = c < 3 ? normColour(nt, v[c]) : normAlpha(nt, v[c]);
    }
    cp.floating[p] = 0;
}

inline bool transparent(const Composite& cp, int32_t p) { return cp.f[3][p] == 0.0f; }

// Combines a layer pixel (after its alpha stage and opacity) with the composite.
// Codes that blend with the Normal rule use the batch's single-precision stage,
// so that a pixel gives the same composite here as in compositeNormalRun.
inline void combine(Composite& cp, int32_t p, const NormTables& nt, int32_t code, const SourcePixel& s) {
    if (transparent(cp, p)) {
        if (isZeroMode(code))
            takePixel(cp, p, nt, 0, 0, 0, 0);
        else
            takePixel(cp, p, nt, s.r, s.g, s.b, s.a);
    } else if (code == 0 && s.a >= 0xFF00) {
        takePixel(cp, p, nt, s.r, s.g, s.b, 0xFFFF);
    } else {
        FloatPixel d{cp.f[0][p], cp.f[1][p], cp.f[2][p], cp.f[3][p]};
        if (colourRule(code) == &ruleNormal)
            normalOntoFloatSingle(s, d);
        else
            blendOntoFloat(code, s, d);
        cp.f[0][p] = d.r;
        cp.f[1][p] = d.g;
        cp.f[2][p] = d.b;
        cp.f[3][p] = d.a;
        cp.floating[p] = -1;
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

// Eight pixels of a layer row as sixteen 32-bit words (red | green << 16,
// blue | alpha << 16 per pixel), pixels 0..3 and 4..7.
struct Words {
    BatchWords lo, hi;
};

__attribute__((always_inline)) inline Words wordsAt(const uint16_t* pixels) {
    return {lanesAt<BatchWords>(pixels), lanesAt<BatchWords>(pixels + 16)};
}

// The last pixels of a row of n from pixel p, padded with transparent black.
__attribute__((always_inline)) inline Words tailWordsAt(const uint16_t* src, int32_t p, int32_t n) {
    uint16_t tail[kBatchLanes * 4] = {};
    std::memcpy(tail, src + int64_t{p} * 4, size_t(n - p) * 4 * sizeof(uint16_t));
    return wordsAt(tail);
}

// Runs `body(p, words)` over the blocks of eight of a row of n pixels.
template <class Body>
__attribute__((always_inline)) inline void forEachBlock(const uint16_t* src, int32_t n, Body&& body) {
    int32_t p = 0;
    for (; p + kBatchLanes <= n; p += kBatchLanes) {
        // The same pixels of the next chunk (the next row's first ones at the
        // row's end): asked for early, as the layers take turns.
        __builtin_prefetch(src + int64_t{p} * 4 + kChunk * 4);
        body(p, wordsAt(src + int64_t{p} * 4));
    }
    if (p < n) body(p, tailWordsAt(src, p, n));
}

// True when any lane of a mask is set.
__attribute__((always_inline)) inline bool anyLane(const BatchInts& m) {
    const auto q = (__attribute__((vector_size(16))) uint64_t)(__builtin_shufflevector(m, m, 0, 1, 2, 3) |
                                                                __builtin_shufflevector(m, m, 4, 5, 6, 7));
    return (q[0] | q[1]) != 0;
}

// True when all eight pixels have alpha 0.
__attribute__((always_inline)) inline bool noneVisible(const Words& w) {
    const BatchWords alphaBits = {0, 0xFFFF0000u, 0, 0xFFFF0000u, 0, 0xFFFF0000u, 0, 0xFFFF0000u};
    return !anyLane((BatchInts)((w.lo | w.hi) & alphaBits));
}

struct Block {
    BatchInts r, g, b, a;
};

__attribute__((always_inline)) inline Block split(const Words& w) {
    const BatchWords rg = __builtin_shufflevector(w.lo, w.hi, 0, 2, 4, 6, 8, 10, 12, 14);
    const BatchWords ba = __builtin_shufflevector(w.lo, w.hi, 1, 3, 5, 7, 9, 11, 13, 15);
    return {(BatchInts)(rg & 0xFFFFu), (BatchInts)(rg >> 16), (BatchInts)(ba & 0xFFFFu), (BatchInts)(ba >> 16)};
}

// One block of eight pixels of a plain "Normal" entry: per pixel exactly the
// steps of compositeGeneral. s is the block, a its alphas after the opacity,
// and n* the source colour and alpha normalised as batchColour and batchAlpha
// give them.
// The lanes come by reference: the loops built for AVX2 and FMA call it too.
__attribute__((always_inline)) inline void normalBlock(Composite& cp, int32_t p, const Block& s, const BatchInts& a,
                                                       const Lanes& nr, const Lanes& ng, const Lanes& nb,
                                                       const Lanes& na) {
    const BatchInts zero = {};
    const BatchFloats zeroF = {};
    // The four channels in named values rather than an array, so that they
    // stay in registers between the load and the store.
    Lanes dr = {lanesAt<BatchFloats>(cp.f[0] + p)}, dg = {lanesAt<BatchFloats>(cp.f[1] + p)};
    Lanes db = {lanesAt<BatchFloats>(cp.f[2] + p)}, da = {lanesAt<BatchFloats>(cp.f[3] + p)};
    const BatchInts visible = s.a != zero;
    const BatchInts clear = da.v == zeroF;
    const BatchInts opaque = (a >= 0xFF00) & ~clear;
    const BatchInts blends = visible & ~clear & ~opaque;
    const BatchInts takes = visible & ~blends;
    if (anyLane(blends)) {
        Lanes br = dr, bg = dg, bb = db, ba = da;
        normalStageNormalised(nr, ng, nb, na, br, bg, bb, ba);
        dr.v = blends ? br.v : dr.v;
        dg.v = blends ? bg.v : dg.v;
        db.v = blends ? bb.v : db.v;
        da.v = blends ? ba.v : da.v;
    }
    if (anyLane(takes)) {
        // The source as it is onto a transparent composite, with alpha
        // 0xFFFF (exactly 1) where it is opaque.
        dr.v = takes ? nr.v : dr.v;
        dg.v = takes ? ng.v : dg.v;
        db.v = takes ? nb.v : db.v;
        da.v = takes ? (opaque ? zeroF + 1.0f : na.v) : da.v;
        storeLanes(cp.i[0] + p, takes ? s.r : lanesAt<BatchInts>(cp.i[0] + p));
        storeLanes(cp.i[1] + p, takes ? s.g : lanesAt<BatchInts>(cp.i[1] + p));
        storeLanes(cp.i[2] + p, takes ? s.b : lanesAt<BatchInts>(cp.i[2] + p));
        storeLanes(cp.i[3] + p, takes ? (opaque ? zero + 0xFFFF : a) : lanesAt<BatchInts>(cp.i[3] + p));
    }
    storeLanes(cp.f[0] + p, dr.v);
    storeLanes(cp.f[1] + p, dg.v);
    storeLanes(cp.f[2] + p, db.v);
    storeLanes(cp.f[3] + p, da.v);
    storeLanes(cp.floating + p, (lanesAt<BatchInts>(cp.floating + p) & ~takes) | blends);
}

// Written through a reference, as the loads are: the FMA loops call it too.
__attribute__((always_inline)) inline void scaledAlpha(BatchInts& a, const Block& s, int32_t opacity) {
    a = opacity < 255 ? (s.a * (opacity + 1)) >> 8 : s.a;
}

// A plain "Normal" entry (no stroke, no mask above, not the opaque background)
// over n pixels of its row, eight pixels at a time; eight transparent pixels
// cost one test.
__attribute__((target_clones("avx2", "default"))) void compositeNormalRun(Composite& cp, int32_t n,
                                                                          const uint16_t* src,
                                                                          int32_t opacity) {
    forEachBlock(src, n, [&](int32_t p, const Words& w) {
        if (noneVisible(w)) return;
        const Block s = split(w);
        BatchInts a;
        scaledAlpha(a, s, opacity);
        normalBlock(cp, p, s, a, batchColour({s.r}), batchColour({s.g}), batchColour({s.b}), batchAlpha({a}));
    });
}

// The opaque background at the bottom of the list with an ordinary mode, no
// stroke and no mask above: the still transparent composite takes its pixels
// with alpha a.
__attribute__((always_inline)) inline void backgroundBlock(Composite& cp, int32_t p, const Block& s,
                                                           const BatchInts& alpha, const BatchFloats& alphaF,
                                                           const Lanes& nr, const Lanes& ng, const Lanes& nb) {
    storeLanes(cp.i[0] + p, s.r);
    storeLanes(cp.i[1] + p, s.g);
    storeLanes(cp.i[2] + p, s.b);
    storeLanes(cp.f[0] + p, nr.v);
    storeLanes(cp.f[1] + p, ng.v);
    storeLanes(cp.f[2] + p, nb.v);
    storeLanes(cp.i[3] + p, alpha);
    storeLanes(cp.f[3] + p, alphaF);
    storeLanes(cp.floating + p, BatchInts{});
}

__attribute__((target_clones("avx2", "default"))) void compositeBackground(Composite& cp, int32_t n,
                                                                           const uint16_t* src, int32_t a) {
    const BatchInts alpha = BatchInts{} + a;
    const BatchFloats alphaF = batchAlpha({alpha}).v;
    forEachBlock(src, n, [&](int32_t p, const Words& w) {
        const Block s = split(w);
        backgroundBlock(cp, p, s, alpha, alphaF, batchColour({s.r}), batchColour({s.g}), batchColour({s.b}));
    });
}

// compositeNormalRun where the processor has AVX2 and FMA: the same blocks,
// with the normalisation by batchColourFma and batchAlphaFma.
__attribute__((target("avx2,fma"))) void compositeNormalRunFma(Composite& cp, int32_t n, const uint16_t* src,
                                                               int32_t opacity) {
    for (int32_t p = 0; p < n; p += kBatchLanes) {
        Words w;
        if (p + kBatchLanes <= n) {
            __builtin_prefetch(src + int64_t{p} * 4 + kChunk * 4);
            w = wordsAt(src + int64_t{p} * 4);
        } else {
            w = tailWordsAt(src, p, n);
        }
        if (noneVisible(w)) continue;
        const Block s = split(w);
        BatchInts a;
        scaledAlpha(a, s, opacity);
        normalBlock(cp, p, s, a, batchColourFma({s.r}), batchColourFma({s.g}),
                    batchColourFma({s.b}), batchAlphaFma({a}));
    }
}

// compositeBackground where the processor has AVX2 and FMA.
__attribute__((target("avx2,fma"))) void compositeBackgroundFma(Composite& cp, int32_t n, const uint16_t* src,
                                                                int32_t a) {
    const BatchInts alpha = BatchInts{} + a;
    const BatchFloats alphaF = batchAlpha({alpha}).v;
    for (int32_t p = 0; p < n; p += kBatchLanes) {
        Words w;
        if (p + kBatchLanes <= n) {
            __builtin_prefetch(src + int64_t{p} * 4 + kChunk * 4);
            w = wordsAt(src + int64_t{p} * 4);
        } else {
            w = tailWordsAt(src, p, n);
        }
        const Block s = split(w);
        backgroundBlock(cp, p, s, alpha, alphaF, batchColourFma({s.r}),
                        batchColourFma({s.g}), batchColourFma({s.b}));
    }
}

// An entry that needs the per-pixel steps; for an ordinary mode eight
// transparent pixels in a row cost one test.
void compositeGeneralRun(Composite& cp, int32_t n, const NormTables& nt, const VisibleList& list, int32_t k,
                         const uint16_t* src, const int32_t* cols, int32_t cy, const EngineState& e) {
    const Entry& en = list.entries[k];
    const bool skips = !(k == 0 && en.forceOpaque) && en.mode <= 31 && !en.paintHere;
    for (int32_t first = 0; first < n; first += kBatchLanes) {
        if (skips && noneVisible(first + kBatchLanes <= n ? wordsAt(src + int64_t{first} * 4)
                                                          : tailWordsAt(src, first, n)))
            continue;
        const int32_t last = std::min(first + kBatchLanes, n);
        for (int32_t p = first; p < last; ++p) compositeGeneral(cp, p, nt, list, k, cols[p], cy, e);
    }
}

// The 16-bit result of each pixel: trunc(float x 65280) for colour and
// trunc(float x 65535) for alpha where the floats are the composite, else the copies.
__attribute__((target_clones("avx2", "default"))) void resolveChunk(const Composite& cp, int32_t n,
                                                                    int32_t out[4][kChunk]) {
    for (int32_t p = 0; p < n; p += kBatchLanes) {
        BatchInts floating;
        loadLanes(floating, cp.floating + p);
        for (int c = 0; c < 4; ++c) {
            const double scale = c < 3 ? 65280.0 : 65535.0;
            BatchFloats f;
            loadLanes(f, cp.f[c] + p);
            const Floats4 lo = __builtin_shufflevector(f, f, 0, 1, 2, 3);
            const Floats4 hi = __builtin_shufflevector(f, f, 4, 5, 6, 7);
            const Ints4 loI = __builtin_convertvector(__builtin_convertvector(lo, Doubles4) * scale, Ints4);
            const Ints4 hiI = __builtin_convertvector(__builtin_convertvector(hi, Doubles4) * scale, Ints4);
            const BatchInts fromFloats = __builtin_shufflevector(loI, hiI, 0, 1, 2, 3, 4, 5, 6, 7);
            BatchInts copies;
            loadLanes(copies, cp.i[c] + p);
            const BatchInts result = floating ? fromFloats : copies;
            storeLanes(out[c] + p, result);
        }
    }
}

void compositeChunk(Composite& cp, int32_t n, const VisibleList& list, const int32_t* cols, bool contiguous,
                    int32_t cy, const EngineState& e, int32_t out[4][kChunk]) {
    const NormTables& nt = normTables();
    // The composite starts transparent black; an opaque background below
    // everything replaces all of it first.
    auto takesAll = [&](const Entry& en) {
        return en.forceOpaque && !en.paintHere && !en.maskAbove && en.opacity >= 0 && en.mode <= 31 &&
               !isZeroMode(en.mode);
    };
    if (list.count == 0 || !takesAll(list.entries[0])) clearComposite(cp, n);
    uint16_t gathered[kChunk * 4];
    for (int32_t k = 0; k < list.count; ++k) {
        const Entry& en = list.entries[k];
        const uint16_t* row = en.slot->pixels + int64_t{cy} * en.slot->stride;
        const uint16_t* src = row + int64_t{cols[0]} * 4;
        if (!contiguous) {
            for (int32_t p = 0; p < n; ++p) std::memcpy(gathered + p * 4, row + int64_t{cols[p]} * 4, 8);
            src = gathered;
        }
        // The batched loops take opacities 0..256 and above; a negative one
        // goes through the per-pixel steps.
        const bool plain = !en.paintHere && !en.maskAbove && en.opacity >= 0;
        if (k == 0 && en.forceOpaque) {
            if (takesAll(en)) {
                if (batchFmaAvailable())
                    compositeBackgroundFma(cp, n, src, scaleByOpacity(0xFFFF, en.opacity));
                else
                    compositeBackground(cp, n, src, scaleByOpacity(0xFFFF, en.opacity));
            } else if (!(plain && en.mode <= 31)) {
                for (int32_t p = 0; p < n; ++p) compositeGeneral(cp, p, nt, list, k, cols[p], cy, e);
            }
            // else a zero mode: the composite stays transparent black.
        } else if (plain && en.mode == 0) {
            if (batchFmaAvailable())
                compositeNormalRunFma(cp, n, src, en.opacity);
            else
                compositeNormalRun(cp, n, src, en.opacity);
        } else {
            compositeGeneralRun(cp, n, nt, list, k, src, cols, cy, e);
        }
    }
    resolveChunk(cp, n, out);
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
inline void finishPixel(const Finish& fin, const int32_t in[4][kChunk], int32_t p, int32_t cx, int32_t cy,
                        uint8_t bgr[3]) {
    uint32_t v[3] = {static_cast<uint32_t>(in[0][p]), static_cast<uint32_t>(in[1][p]), static_cast<uint32_t>(in[2][p])};
    const auto a = static_cast<uint32_t>(in[3][p]);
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

// finishPixel for the pixels of a chunk when neither the tracing layer nor
// the overlay is shown: the checkerboard and the bytes, eight pixels at a
// time, into 3 x n bytes at `bgr`.
__attribute__((target_clones("avx2", "default"))) void finishPlainChunk(const Finish& fin,
                                                                        const int32_t in[4][kChunk], int32_t n,
                                                                        const int32_t* cols, int32_t cy,
                                                                        uint8_t* bgr) {
    typedef uint8_t Bytes __attribute__((vector_size(32), aligned(16)));
    const BatchWords even = BatchWords{} + fin.checker[0], odd = BatchWords{} + fin.checker[1];
    const auto rowSquare = static_cast<uint32_t>(cy / kCheckerSquare);
    for (int32_t p = 0; p < n; p += kBatchLanes) {
        // The channels in named values, loaded straight from the rows, so
        // that they stay in registers.
        BatchWords red, green, blue;
        BatchInts alpha;
        loadLanes(red, in[0] + p);
        loadLanes(green, in[1] + p);
        loadLanes(blue, in[2] + p);
        loadLanes(alpha, in[3] + p);
        const BatchInts seeThrough = alpha < 0xFFFF;
        if (anyLane(seeThrough)) {
            const auto a = (BatchWords)alpha;
            BatchInts columns;
            loadLanes(columns, cols + p);
            const auto square = ((BatchWords)columns / kCheckerSquare + rowSquare) & 1;
            const BatchWords t = ((square != 0 ? odd : even) * (0xFFFF - a)) >> 8;
            red = seeThrough ? (((red * a) >> 8) + t) >> 8 : red;
            green = seeThrough ? (((green * a) >> 8) + t) >> 8 : green;
            blue = seeThrough ? (((blue * a) >> 8) + t) >> 8 : blue;
        }
        // Blue, green, red in the low three bytes of each lane, then packed.
        const BatchWords packed = (blue >> 8) | ((green >> 8) << 8) | ((red >> 8) << 16);
        const auto bytes = (Bytes)packed;
        const Bytes three = __builtin_shufflevector(bytes, bytes, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18,
                                                    20, 21, 22, 24, 25, 26, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0);
        if (p + kBatchLanes <= n)
            std::memcpy(bgr + int64_t{p} * 3, &three, size_t{kBatchLanes} * 3);
        else
            std::memcpy(bgr + int64_t{p} * 3, &three, size_t(n - p) * 3);
    }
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
// with last = min(trunc(start + size / f - 1), start + viewSize - 1), the
// reach in single precision like f itself (a width of 12 at f = 1.2 reaches
// 10 pixels, not the 9 that f's excess over 1.2 gives in double precision).
int64_t steppedExtent(int32_t start, int32_t size, float f, int32_t viewSize) {
    const float reachF = static_cast<float>(start) + static_cast<float>(size) / f - 1.0f;
    const double reach = std::trunc(static_cast<double>(reachF));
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

    // The source row of every output row first: the stepped regime carries
    // its fraction over the whole call, so the rows can then be shared.
    std::vector<int32_t> sourceRows(static_cast<size_t>(rows));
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
        sourceRows[static_cast<size_t>(j)] = std::min(cy, c.canvasHeight - 1);
    }
    const bool plainFinish = !fin.trace && !fin.mask;
    // A row costs about a nanosecond a pixel and layer.
    const int64_t rowWork = cols * std::max<int64_t>(1, list.count);
    parallel_rows(static_cast<int>(rows), parallel_grain(rowWork), [&](int j0, int j1) {
        Composite cp;
        int32_t srcCols[kChunk];
        alignas(32) int32_t result[4][kChunk];
        uint8_t pixels[kChunk * 3];  // finished pixels of a magnified chunk, before they are repeated
        for (int64_t j = j0; j < j1; ++j) {
            const int32_t cy = sourceRows[static_cast<size_t>(j)];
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
                for (int32_t p = count; p < roundToLanes(count); ++p) srcCols[p] = srcCols[count - 1];
                // 1:1 and magnified read each layer's row straight; stepped gathers.
                const bool contiguous = regime != Regime::Stepped && srcCols[count - 1] == srcCols[0] + count - 1;
                compositeChunk(cp, count, list, srcCols, contiguous, cy, e, result);
                uint8_t* o = rep == 1 ? out + written * 3 : pixels;
                if (plainFinish) {
                    finishPlainChunk(fin, result, count, srcCols, cy, o);
                } else {
                    for (int32_t p = 0; p < count; ++p) finishPixel(fin, result, p, srcCols[p], cy, o + p * 3);
                }
                if (rep == 1) {
                    written += count;
                    continue;
                }
                for (int32_t p = 0; p < count; ++p) {
                    const uint8_t* bgr = pixels + p * 3;
                    const int64_t copies = std::min<int64_t>(rep, cols - written);
                    for (int64_t r = 0; r < copies; ++r, ++written) {
                        out[written * 3 + 0] = bgr[0];
                        out[written * 3 + 1] = bgr[1];
                        out[written * 3 + 2] = bgr[2];
                    }
                }
            }
        }
    });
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
