// The merge loop. The zero-mode test and the preset index are decided once
// per call; the early exit, the untouched-destination case and the opaque
// Normal case stay inside the loop so that fully transparent and fully opaque
// Normal pixels never reach the floating-point stage. Rows are shared among
// worker threads when the blocks cannot see each other's writes.
#include "layers/merge.h"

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

// Codes below 32 without a mask: no alpha stage; one colour rule.
template <void (*Rule)(const BlendTerms&, double*, double&)>
void rowPlain(const uint16_t* s, const uint16_t*, uint16_t* d, int32_t n, const LoopParams& p) {
    const NormTables& nt = *p.norm;
    const bool scaleA = p.opacity2 < 255 || p.opacity < 255;
    for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        uint32_t a = s[3];
        if (a == 0) continue;
        if (scaleA) {
            a = secondOpacity(a, p.opacity2);
            if (p.opacity < 255) a = static_cast<uint32_t>((int64_t{p.opacity > -1 ? p.opacity : -1} + 1) * a >> 8);
        }
        uint32_t v[4];
        if (d[3] == 0) {
            if (p.zeroMode || a == 0) {
                v[0] = v[1] = v[2] = v[3] = 0;
            } else {
                v[0] = s[0];
                v[1] = s[1];
                v[2] = s[2];
                v[3] = a;
            }
        } else {
            if (a == 0) continue;
            if (Rule == ruleNormal && a >= 0xFF00) {
                v[0] = s[0];
                v[1] = s[1];
                v[2] = s[2];
                v[3] = a;
            } else {
                v[0] = d[0];
                v[1] = d[1];
                v[2] = d[2];
                v[3] = d[3];
                colourStageWith<Rule>(nt, SourcePixel{s[0], s[1], s[2], a}, v);
            }
        }
        store(d, v, p.alphaLock);
    }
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
        row = p.code == 0 ? rowPlain<ruleNormal> : p.code == 1 ? rowPlain<ruleMultiply> : rowPlainTable;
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
    } else {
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
