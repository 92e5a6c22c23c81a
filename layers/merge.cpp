// The merge loop. The zero-mode test and the preset index are decided once
// per call; the early exit, the untouched-destination case and the opaque
// Normal case stay inside the loop so that fully transparent and fully opaque
// Normal pixels never reach the floating-point stage. Rows are shared among
// worker threads when the blocks cannot see each other's writes.
#include "layers/merge.h"

// The lane vectors below never cross a call boundary (every user is inlined).
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "layers/alpha_modes.h"
#include "layers/blend.h"
#include "layers/layer_table.h"

namespace cvl {

namespace {

constexpr int64_t kParallelPixels = 1 << 15;

struct LoopParams {
    int32_t code;     // folded: 48..69 -> 48
    int32_t preset;   // code - 48 for the Lum4 family
    bool zeroMode;    // decided from the code before the alpha stage
    bool masked;
    bool sameMode;
    bool alphaLock;
    int32_t opacity;
    int32_t opacity2;
    const AlphaModeState* alpha;
    const NormTables* norm;
};

// ((second opacity + 1) x A) >> 8; the second opacity is held within -1..255.
inline uint32_t secondOpacity(uint32_t a, int32_t opacity2) {
    const int32_t o = opacity2 < -1 ? -1 : opacity2 > 255 ? 255 : opacity2;
    return static_cast<uint32_t>(o + 1) * a >> 8;
}

inline void store(uint16_t* d, const uint32_t v[4], bool alphaLock) {
    d[0] = static_cast<uint16_t>(v[0]);
    d[1] = static_cast<uint16_t>(v[1]);
    d[2] = static_cast<uint16_t>(v[2]);
    if (!alphaLock) d[3] = static_cast<uint16_t>(v[3]);
}

// Every code, mask and same-mode variant.
void rowGeneric(const uint16_t* s, const uint16_t* m, uint16_t* d, int32_t n, const LoopParams& p) {
    for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        uint32_t a = s[3];
        if (a == 0 && p.code < 32) continue;
        if (p.masked) {
            const uint16_t* mp = m + i * 4;
            if (mp[3] != 0) a = static_cast<uint32_t>((uint64_t{(uint32_t{mp[0]} + mp[1] + mp[2]) / 3u} * a) >> 16);
        }
        a = secondOpacity(a, p.opacity2);
        SourcePixel sp{s[0], s[1], s[2], a};
        int32_t stage = p.code;
        bool take = false;
        if (p.sameMode && p.code >= 32 && p.code <= 73) {
            const SameMode rule = sameModeStage(p.code, p.preset, sp, *p.alpha, stage);
            if (rule == SameMode::Take) take = true;
            else if (rule == SameMode::Multiply) stage = 1;
        } else {
            stage = alphaStage(p.code, p.preset, sp, *p.alpha);
        }
        uint32_t v[4] = {d[0], d[1], d[2], d[3]};
        if (compositePixel(v, sp, stage, p.opacity, p.zeroMode, take)) store(d, v, p.alphaLock);
    }
}

// The Normal and Multiply colour stage on four pixels at once, one channel
// per vector: the same normalisation (c x 1/65280 and a x 1/65535 rounded to
// float equal the divisions for every 16-bit value), the same rows and limits
// as the scalar colour stage, so the results agree to the bit.
typedef uint64_t v4ul __attribute__((vector_size(32)));
typedef int32_t v4i __attribute__((vector_size(16)));
typedef float v4f __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));

__attribute__((always_inline)) inline v4d limitUnitLanes(v4d v) {
    const v4d zero = {0.0, 0.0, 0.0, 0.0}, one = {1.0, 1.0, 1.0, 1.0};
    v = v > zero ? v : zero;  // NaN too
    return v > one ? one : v;
}
// Channel `c` (0 R .. 3 A) of four packed RGBA64 pixels.
__attribute__((always_inline)) inline v4i channelLanes(v4ul px, int c) {
    return __builtin_convertvector((px >> (16 * c)) & 0xFFFF, v4i);
}
__attribute__((always_inline)) inline v4f unitLanes(v4i c, double scale) {
    return __builtin_convertvector(__builtin_convertvector(c, v4d) * scale, v4f);
}

// `a`: the four source alphas after the opacities.
template <int Code>
__attribute__((always_inline)) inline void blendFour(v4ul sp, v4i a, uint16_t* d, bool alphaLock) {
    v4ul dp;
    std::memcpy(&dp, d, sizeof dp);
    const v4i dA = channelLanes(dp, 3);
    const v4f saf = unitLanes(a, 1.0 / 65535.0);
    const v4f daf = unitLanes(dA, 1.0 / 65535.0);
    const v4d sa = __builtin_convertvector(saf, v4d), da = __builtin_convertvector(daf, v4d);
    const v4d ao = limitUnitLanes(defaultAlphaOf<v4d>(sa, da));
    v4ul out = alphaLock ? (dp & (uint64_t{0xFFFF} << 48))
                         : __builtin_convertvector(__builtin_convertvector(ao * 65535.0, v4i), v4ul) << 48;
    for (int c = 0; c < 3; ++c) {
        const v4d S = __builtin_convertvector(unitLanes(channelLanes(sp, c), 1.0 / 65280.0) * saf, v4d);
        const v4d D = __builtin_convertvector(unitLanes(channelLanes(dp, c), 1.0 / 65280.0) * daf, v4d);
        const v4d X = Code == 0 ? normalRow<v4d>(S, D, sa, da) : multiplyRow<v4d>(S, D, sa, da);
        const v4i v = __builtin_convertvector(limitUnitLanes(X / ao) * 65280.0, v4i);
        out |= __builtin_convertvector(v, v4ul) << (16 * c);
    }
    std::memcpy(d, &out, sizeof out);
}

// Codes 0 and 1 without a mask: no alpha stage, the shortcuts inline. Runs of
// four pixels that all need the colour stage go through it side by side.
template <int Code>
__attribute__((always_inline)) inline void rowFastBody(const uint16_t* s, uint16_t* d, int32_t n,
                                                       const LoopParams& p) {
    constexpr auto rule = Code == 0 ? ruleNormal : ruleMultiply;
    const NormTables& nt = *p.norm;
    const bool scaleA = p.opacity2 < 255 || p.opacity < 255;
    const int64_t opacity = p.opacity > -1 ? p.opacity : -1;
    auto sourceAlpha = [&](uint32_t a) {
        if (scaleA) {
            a = secondOpacity(a, p.opacity2);
            if (p.opacity < 255) a = static_cast<uint32_t>((opacity + 1) * a >> 8);
        }
        return a;
    };
    const int32_t o2 = (p.opacity2 < -1 ? -1 : p.opacity2 > 255 ? 255 : p.opacity2) + 1;
    const int32_t o1 = static_cast<int32_t>(opacity) + 1;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, s += 16, d += 16) {
        v4ul sp, dp;
        std::memcpy(&sp, s, sizeof sp);
        std::memcpy(&dp, d, sizeof dp);
        v4i a = channelLanes(sp, 3);
        if (scaleA) {
            a = (a * o2) >> 8;
            if (p.opacity < 255) a = (a * o1) >> 8;
        }
        const v4i dA = channelLanes(dp, 3);
        v4i blend = (a != 0) & (dA != 0);
        if (Code == 0) blend &= a < 0xFF00;
        if (blend[0] & blend[1] & blend[2] & blend[3]) {
            blendFour<Code>(sp, a, d, p.alphaLock);
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            const uint16_t* sq = s + k * 4;
            uint16_t* dq = d + k * 4;
            if (sq[3] == 0) continue;
            const uint32_t ak = static_cast<uint32_t>(a[k]);
            if (dq[3] == 0 || (Code == 0 && ak >= 0xFF00)) {
                const uint32_t v[4] = {ak ? sq[0] : 0u, ak ? sq[1] : 0u, ak ? sq[2] : 0u, ak};
                store(dq, v, p.alphaLock);
            } else if (ak != 0) {
                uint32_t v[4] = {dq[0], dq[1], dq[2], dq[3]};
                colourStageWith<rule>(nt, SourcePixel{sq[0], sq[1], sq[2], ak}, v);
                store(dq, v, p.alphaLock);
            }
        }
    }
    for (; i < n; ++i, s += 4, d += 4) {
        if (s[3] == 0) continue;
        const uint32_t a = sourceAlpha(s[3]);
        if (d[3] == 0 || (Code == 0 && a >= 0xFF00)) {
            const uint32_t v[4] = {a ? s[0] : 0u, a ? s[1] : 0u, a ? s[2] : 0u, a};
            store(d, v, p.alphaLock);
        } else if (a != 0) {
            uint32_t v[4] = {d[0], d[1], d[2], d[3]};
            colourStageWith<rule>(nt, SourcePixel{s[0], s[1], s[2], a}, v);
            store(d, v, p.alphaLock);
        }
    }
}

__attribute__((target_clones("avx2", "default"))) void rowNormal(const uint16_t* s, const uint16_t*, uint16_t* d,
                                                                  int32_t n, const LoopParams& p) {
    rowFastBody<0>(s, d, n, p);
}
__attribute__((target_clones("avx2", "default"))) void rowMultiply(const uint16_t* s, const uint16_t*, uint16_t* d,
                                                                    int32_t n, const LoopParams& p) {
    rowFastBody<1>(s, d, n, p);
}

// Codes below 32 other than Normal and Multiply, without a mask.
void rowPlainTable(const uint16_t* s, const uint16_t*, uint16_t* d, int32_t n, const LoopParams& p) {
    for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        uint32_t a = s[3];
        if (a == 0) continue;
        a = secondOpacity(a, p.opacity2);
        uint32_t v[4] = {d[0], d[1], d[2], d[3]};
        if (compositePixel(v, SourcePixel{s[0], s[1], s[2], a}, p.code, p.opacity, p.zeroMode))
            store(d, v, p.alphaLock);
    }
}

using RowFn = void (*)(const uint16_t*, const uint16_t*, uint16_t*, int32_t, const LoopParams&);

// True when [a, a + an) and [b, b + bn) share memory.
bool overlaps(const uint16_t* a, int64_t an, const uint16_t* b, int64_t bn) {
    const auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + uintptr_t(bn) * 2 && pb < pa + uintptr_t(an) * 2;
}
int64_t extentOf(const PlaneRef& p) { return int64_t{p.stride} * (p.height - 1) + int64_t{p.width} * 4; }

}  // namespace

void mergeRGBA64(const MergeJob& job) {
    if (!job.src.pixels || !job.dst.pixels) return;
    // Clip the rectangle to the source, destination and mask blocks.
    int32_t x0 = job.srcX, y0 = job.srcY;
    int64_t x1 = int64_t{job.srcX} + job.width, y1 = int64_t{job.srcY} + job.height;
    const int64_t ox = int64_t{job.dstX} - job.srcX, oy = int64_t{job.dstY} - job.srcY;
    x0 = static_cast<int32_t>(std::max<int64_t>({x0, 0, -ox}));
    y0 = static_cast<int32_t>(std::max<int64_t>({y0, 0, -oy}));
    x1 = std::min<int64_t>({x1, job.src.width, job.dst.width - ox});
    y1 = std::min<int64_t>({y1, job.src.height, job.dst.height - oy});
    const bool masked = job.mask.pixels && job.maskFlag == 73;
    if (masked) {
        x1 = std::min<int64_t>(x1, job.mask.width);
        y1 = std::min<int64_t>(y1, job.mask.height);
    }
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t cols = static_cast<int32_t>(x1 - x0);

    LoopParams p;
    p.preset = lum4Preset(job.code);
    p.code = lum4Family(job.code);
    p.zeroMode = isZeroMode(p.code);
    p.masked = masked;
    p.sameMode = job.sameMode;
    p.alphaLock = job.alphaLock;
    p.opacity = job.opacity;
    p.opacity2 = job.opacity2;
    p.alpha = &engine().layers.alphaModes;
    p.norm = &normTables();

    RowFn row = rowGeneric;
    if (!masked && p.code >= 0 && p.code < 32) {
        row = p.code == 0 ? rowNormal : p.code == 1 ? rowMultiply : rowPlainTable;
    }

    // Rows are independent unless a block read by the loop is also written at
    // another position: then the rows run in order on this thread.
    bool independent = true;
    const int64_t dstExtent = extentOf(job.dst);
    auto sees = [&](const PlaneRef& r, int64_t rx, int64_t ry) {
        if (!overlaps(r.pixels, extentOf(r), job.dst.pixels, dstExtent)) return false;
        return !(r.pixels == job.dst.pixels && r.stride == job.dst.stride && rx == 0 && ry == 0);
    };
    if (sees(job.src, ox, oy)) independent = false;
    if (masked && sees(job.mask, ox, oy)) independent = false;

    const int64_t rows = y1 - y0;
    const PlaneRef src = job.src, mask = job.mask, dst = job.dst;
    auto runRow = [&](int64_t y) {
        const uint16_t* s = src.pixels + y * src.stride + int64_t{x0} * 4;
        const uint16_t* m = masked ? mask.pixels + y * mask.stride + int64_t{x0} * 4 : nullptr;
        uint16_t* d = dst.pixels + (y + oy) * dst.stride + (x0 + ox) * 4;
        row(s, m, d, cols, p);
    };
    if (independent) {
#pragma omp parallel for schedule(static) if (rows * cols > kParallelPixels)
        for (int64_t y = y0; y < y1; ++y) runRow(y);
    } else {
        for (int64_t y = y0; y < y1; ++y) runRow(y);
    }
}

PlaneRef layerMaskAbove(int32_t layer) {
    LayersState& t = engine().layers;
    if (layer < 0) return {};
    for (int32_t i = layer + 1; i <= t.topLayerSlot && i < kLayerSlots; ++i) {
        const LayerSlot& s = t.layers[i];
        if (s.pixels && s.visible) return s.blendMode == 73 ? planeOf(s) : PlaneRef{};
    }
    return {};
}

namespace {
bool mergeWidened(const PlaneRef& dst, int32_t code, int32_t maskFlag, int32_t opacity, bool alphaLock,
                  bool sameMode, const uint8_t* image8, const uint16_t* image16) {
    const CoreState& core = engine().core;
    const int64_t count = int64_t{core.canvasWidth} * core.canvasHeight * 4;
    if (count <= 0 || !dst.pixels) return false;
    uint16_t* temp = newShortUndoReduce(count);
    if (!temp) return false;
    if (image8) {
        const int64_t n = count;
#pragma omp parallel for schedule(static) if (n > kParallelPixels * 4)
        for (int64_t i = 0; i < n; ++i) temp[i] = static_cast<uint16_t>(image8[i] << 8);
    } else if (image16) {
        std::memcpy(temp, image16, static_cast<size_t>(count) * 2);
    }
    MergeJob job;
    job.src = {temp, core.canvasWidth, core.canvasHeight, core.canvasWidth * 4};
    job.width = core.canvasWidth;
    job.height = core.canvasHeight;
    job.dst = dst;
    job.code = code;
    job.maskFlag = maskFlag;
    job.opacity = opacity;
    job.alphaLock = alphaLock;
    job.sameMode = sameMode;
    mergeRGBA64(job);
    freeBlock(temp);
    return true;
}
}  // namespace

bool mergeImageRGBA32(const uint8_t* image, const PlaneRef& dst, int32_t code, int32_t maskFlag,
                      int32_t opacity, bool alphaLock, bool sameMode) {
    if (!image) return false;
    return mergeWidened(dst, code, maskFlag, opacity, alphaLock, sameMode, image, nullptr);
}

bool mergeImageRGBA64(const uint16_t* image, const PlaneRef& dst, int32_t code, int32_t maskFlag,
                      int32_t opacity, bool alphaLock) {
    if (!image) return false;
    return mergeWidened(dst, code, maskFlag, opacity, alphaLock, false, nullptr, image);
}

}  // namespace cvl
