// Dab drawing: the engine's one painting primitive.
#include "brush/dab.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "brush/dab_fast.h"
#include "brush/grit.h"
#include "brush/mix_modes.h"
#include "brush/settings.h"
#include "core/engine.h"
#include "core/parallel.h"

namespace cvl {

namespace {

// The work of one dab pixel in the units of parallel_grain: a plain pixel, and
// one that also weighs grit, texture, the blend buffer or a turned tip.
constexpr int64_t kPlainPixelWork = 12;
constexpr int64_t kPixelWork = 16;

// Full weight or alpha. Where a product with it is shifted by 16 instead of divided by 65535, it
// loses up to 1: 65535 * 65535 >> 16 is 65534.
constexpr uint32_t kFull = 65535;

uint32_t clamp16(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 65535)); }

// A cursor into a variation table, one byte per pixel that reaches the
// colour step; reads wrap at the table's end.
struct VaryCursor {
    // A cursor may be read only once it points at a table with a positive length and pos lies
    // inside it. The callers ensure this by testing the table before they set a start position.
    const uint8_t* bytes = nullptr;
    int64_t length = 0;
    int64_t pos = 0;
    uint32_t next() {
        const uint8_t b = bytes[pos];
        if (++pos >= length) pos = 0;
        return b;
    }
};

// Colour offset of the per-pixel colour variation for byte b.
int32_t colourOffset(int32_t vary, uint32_t b) {
    // vary must be above 0, as it is the divisor. With vary = 10 the remainder runs from 0 to 9
    // and the offset from 1280 down to -1024, in steps of 256.
    return ((vary & ~1) - 2 * static_cast<int32_t>(b % static_cast<uint32_t>(vary))) * 128;
}

// Lightness variation of one channel for byte b.
uint32_t lightness(uint32_t c, int32_t vary, uint32_t b) {
    // q is centred near one half, which leaves the channel unchanged; above it the channel moves
    // towards full, below it towards 0. With vary = 64 and c = 40000, a remainder of 0 gives q =
    // 0.375 and 30000, while 63 gives q of about 0.621 and 46184. vary must be above 0 here too.
    const float q = static_cast<float>(128 - vary / 2 + static_cast<int32_t>(b % static_cast<uint32_t>(vary))) / 256.0f;
    float v;
    if (q > 0.5f) {
        const float k = (q - 0.5f) * 2;
        v = static_cast<float>(c) + static_cast<float>(kFull - c) * k;
    } else {
        const float k = (0.5f - q) * 2;
        v = static_cast<float>(c) - static_cast<float>(c) * k;
    }
    return clamp16(static_cast<int64_t>(v));
}

// Everything one dab needs, prepared once.
struct Dab {
    const BrushSettings* s;
    // The right and bottom edges are exclusive. left to bottom are canvas positions of the drawn
    // square, while half, tip and mb belong to the unscaled tip.
    int32_t left, top, right, bottom, half, tip, mb, W, H;
    // Strides count 16-bit values, not bytes or pixels, which is why x is multiplied by 4 but
    // never the row offset.
    int64_t stride, bstride;
    uint16_t* target;
    const uint16_t* tipValues;
    const uint8_t* grit;
    const uint8_t* texture;
    const uint16_t* mask;
    uint16_t* blend;
    // crosses says that the square may leave the canvas, so pixels need an inside test.
    // weightByMask says that the selection scales the weight; otherwise it caps the alpha that is
    // written.
    bool blendActive, weightByMask, crosses, erase, takesAlpha, useMaskValue;
    uint32_t colour[4];
    // The dab colour already multiplied by its strength, ready to be added to the buffer's share.
    uint32_t primary[4];
};

// The rows' variation cursors are drawn on the calling thread in row order,
// so that sharing the rows among threads never changes a byte.
struct RowCursors {
    // A negative start means that this variation is off for the row.
    int64_t colour = -1, lum = -1;
};

// One row; the turned tip, grit and blend buffer are chosen at compile time so
// that the plain dab's pixel loop carries none of their tests.
template <bool Rot, bool Grit, bool Blend>
void paintRow(const Dab& d, int32_t y, const RowCursors& rc) {
    const BrushSettings& s = *d.s;
    // The sample table turns a position in the drawn square into one in the tip, which is how a
    // dab is drawn smaller than its tip.
    const int32_t sr = s.sampleTable[y - d.top];
    VaryCursor cv, lv;
    if (rc.colour >= 0) cv = {s.pixColorVaryTable.bytes, s.pixColorVaryTable.length, rc.colour};
    if (rc.lum >= 0) lv = {s.pixLumVaryTable.bytes, s.pixLumVaryTable.length, rc.lum};
    const bool rowInside = y >= 0 && y < d.H;
    // A row off the canvas has no target but is still walked, because its pixels can change the
    // blend buffer and use up variation bytes.
    uint16_t* trow = rowInside ? d.target + y * d.stride : nullptr;
    const int64_t canvasRow = static_cast<int64_t>(y) * d.W;
    for (int32_t x = d.left; x < d.right; ++x) {
        // Tip position.
        const int32_t sc = s.sampleTable[x - d.left];
        int32_t row = sr, col = sc;
        if constexpr (Rot) {
            const int32_t dx = sc - d.half, dy = sr - d.half;
            // Turns the offset from the tip's centre. With cosine 0, sine 1, half = 50 and a
            // sample at column 60, row 50, the result is column 50, row 60. A position that lands
            // outside the tip falls back to the unturned one, so the index stays in range.
            const int32_t rx = static_cast<int32_t>(static_cast<float>(dx) * s.rotateCos - static_cast<float>(dy) * s.rotateSin) + d.half;
            const int32_t ry = static_cast<int32_t>(static_cast<float>(dx) * s.rotateSin + static_cast<float>(dy) * s.rotateCos) + d.half;
            if (rx >= 0 && rx < d.tip && ry >= 0 && ry < d.tip) row = ry, col = rx;
        }
        const int64_t tipIndex = static_cast<int64_t>(row) * d.mb + col;
        // Grit.
        if constexpr (Grit)
            if (d.grit[tipIndex] > s.density) continue;
        // Weight.
        const uint32_t t = d.tipValues[tipIndex];
        // The scale counts in 128ths: a tip value of 65535 with a scale of 64 becomes 32767. At
        // 100 percent the tip value is used unscaled.
        uint32_t A = s.alphaPercent < 100 ? (s.alphaScale > 0 ? (t * static_cast<uint32_t>(s.alphaScale)) >> 7 : 0) : t;
        const bool outside = d.crosses && (x < 0 || !rowInside || x >= d.W);
        uint32_t m = kFull;
        if (!outside) {
            if (d.texture) {
                const uint32_t v = d.texture[canvasRow + x];
                if (v < 255) A = (v * A) >> 8;
            }
            if (d.mask) {
                // m is kept even when it doesn't weight the dab, since the alpha write at the end
                // may be capped by it.
                m = d.mask[canvasRow + x];
                if (d.weightByMask && m < kFull) A = (m * A) >> 16;
            }
        }
        // This test has to come before the solid mode, which raises whatever is left to full
        // weight; the other way round the whole square would be filled.
        if (A == 0) continue;
        if (s.solidBrushMode != 0) A = kFull;

        // Colour.
        uint32_t C[4];
        uint16_t* B = nullptr;
        if constexpr (Blend) {
            // The buffer is addressed by tip position, not canvas position. When the tip turns,
            // two dab pixels can therefore meet the same buffer pixel.
            B = d.blend + static_cast<int64_t>(row) * d.bstride + col * 4;
            for (int i = 0; i < 4; ++i) C[i] = B[i];
            // The buffer's alpha moves into the weight and the paint then counts as opaque: a full
            // weight with a buffer alpha of 32768 becomes 32767. The floor of 1 keeps the pixel
            // going through the mix and the pick-up.
            if (s.imageBrushMode != 0 && C[3] < kFull) {
                A = (A * C[3]) >> 16;
                C[3] = kFull;
                if (A == 0) A = 1;
            }
            if (rc.colour >= 0) {
                const int32_t off = colourOffset(s.pixColorVary, cv.next());
                for (int i = 0; i < 3; ++i) C[i] = clamp16(int64_t{C[i]} + off);
            }
            if (rc.lum >= 0) {
                const uint32_t b = lv.next();
                for (int i = 0; i < 3; ++i) C[i] = lightness(C[i], s.pixLumVary, b);
            }
            if (s.primaryColorStrength != 0)
                for (int i = 0; i < 4; ++i)
                    C[i] = clamp16((int64_t{C[i]} * s.primaryColorInverse + d.primary[i]) >> 8);
        } else {
            for (int i = 0; i < 4; ++i) C[i] = d.colour[i];
            if (rc.colour >= 0) {
                const int32_t off = colourOffset(s.pixColorVary, cv.next());
                // Unlike the buffer branch, this one shifts the fourth value as well: an offset of
                // -1024 takes an alpha of 65535 to 64511, so the variation also thins the paint.
                for (int i = 0; i < 4; ++i) C[i] = clamp16(int64_t{d.colour[i]} + off);
            }
            if (rc.lum >= 0) {
                const uint32_t b = lv.next();
                for (int i = 0; i < 3; ++i) C[i] = lightness(d.colour[i], s.pixLumVary, b);
            }
        }

        // Mix.
        uint16_t* T = outside ? nullptr : trow + x * 4;
        uint32_t D[4] = {0, 0, 0, 0};
        if (T)
            for (int i = 0; i < 4; ++i) D[i] = T[i];
        const uint32_t DA0 = D[3];
        uint32_t O[4] = {0, 0, 0, 0};
        // Modes up to 33 are composited right here; higher ones go through applyMixMode. An empty
        // backdrop takes the paint colour outright, which also keeps zero out of the divisions
        // below.
        if (s.mixMode <= 33) {
            if (D[3] == 0) {
                D[0] = D[1] = D[2] = 0;
                for (int i = 0; i < 3; ++i) O[i] = C[i];
                O[3] = (A * C[3]) >> 16;
            } else if (Blend && s.mixMode == 32) {
                // With a blend buffer this is a weighted average, not a layering, and it covers
                // the alpha too. Half weight with empty buffer paint thus lowers an opaque target
                // to 32767 while the target's colour stays.
                const uint32_t ia = 65536 - A;
                O[3] = (((ia * D[3]) >> 8) + ((A * C[3]) >> 8)) >> 8;
                for (int i = 0; i < 3; ++i)
                    O[i] = C[3] == 0 ? D[i] : (((ia * D[i]) >> 8) + ((A * C[i]) >> 8)) >> 8;
            } else if (d.erase) {
                O[3] = ((kFull - A) * D[3]) >> 16;
            } else if (s.mixMode == 32) {
                // Ordinary layering: paint fills part of what the backdrop leaves uncovered. A
                // backdrop alpha of 32768 and a weight of 32767 add 16383, giving 49151. The
                // result is at least the backdrop's alpha, which is above 0 here, so it can serve
                // as divisor.
                const uint32_t w = (A * C[3]) >> 16;
                O[3] = (((kFull - D[3]) * w) >> 16) + D[3];
                const ExactDivide byAlpha(O[3]);
                for (int i = 0; i < 3; ++i) {
                    // P and Q are the colours multiplied by their coverage. They are added in that
                    // form, then divided by the new alpha to get a plain colour back; the cap
                    // absorbs rounding above full.
                    const uint32_t P = (w * C[i]) >> 16, Q = (D[i] * D[3]) >> 16;
                    const uint32_t X = (((kFull - w) * Q) >> 16) + P;  // at most 65535
                    O[i] = std::min(kFull, byAlpha(X << 16));
                }
            } else {
                const uint32_t w = (A * C[3]) / kFull;
                O[3] = ((kFull - D[3]) * w) / kFull + D[3];
                const ExactDivide byAlpha(O[3]);
                for (int i = 0; i < 3; ++i) {
                    const uint32_t P = (w * C[i]) >> 16, Q = (D[i] * D[3]) >> 16;
                    // The three terms are backdrop not covered by paint, paint not over backdrop,
                    // and their product where both lie. With both opaque and both at 32768 the
                    // result is 16383: two halves multiply to a quarter.
                    const uint32_t sum = (kFull - w) * Q / kFull + (kFull - D[3]) * P / kFull + Q * P / kFull;
                    // Bounding the sum first keeps sum * kFull inside 32 bits.
                    O[i] = sum >= 65536 ? kFull : std::min(kFull, byAlpha(sum * kFull));
                }
            }
        } else {
            // Backdrop tint.
            const uint32_t u = ((kFull - D[3]) * A) >> 16;
            if (D[3] == 0) {
                for (int i = 0; i < 3; ++i) D[i] = C[i];
            } else if (D[3] < kFull) {
                // A thin backdrop is drawn towards the paint colour before the mode sees it, at
                // three times the weight that falls on its uncovered part. An alpha of 49151 and a
                // weight of 32768 give u = 8192 and k = 24576, so the paint gets three eighths.
                const uint32_t k = std::min<uint32_t>(3 * u, kFull);
                for (int i = 0; i < 3; ++i) D[i] = ((((kFull - k) * D[i]) >> 8) + ((k * C[i]) >> 8)) >> 8;
            }
            if (d.erase) C[3] = 0;
            // The result is seeded with the paint, so a channel the mode doesn't set comes out as
            // the paint's.
            Px Dp{{D[0], D[1], D[2], D[3]}}, Cp{{C[0], C[1], C[2], C[3]}}, Op{{C[0], C[1], C[2], C[3]}};
            const MixClass cls = applyMixMode(s.mixMode, Dp, Cp, Op, s);
            for (int i = 0; i < 4; ++i) O[i] = Op.c[i];
            if (cls == MixClass::Keep) {
                for (int i = 0; i < 4; ++i) O[i] = D[i];
            } else if (cls == MixClass::Result || cls == MixClass::Unlisted) {
                const int64_t inv = s.mixAmountInverse, amt = s.mixAmount;
                // The mix amount fades between the plain paint colour and the mode's result, with
                // the two factors counting in 256ths. Alpha is left as the mode returned it.
                for (int i = 0; i < 3; ++i) O[i] = clamp16((((inv * C[i]) >> 4) + ((amt * O[i]) >> 4)) >> 4);
            } else if (s.mixMode == 340) {
                // The fade below then runs towards a middle value instead of the canvas colour.
                D[0] = D[1] = D[2] = 32767;
            }
            // At full weight the result stands as it is. Otherwise it is averaged with the
            // backdrop: at A = 32768, a result of 60000 over 20000 gives 40001, the added 1 making
            // up for the shifts. Alpha gets no such step.
            if (A < kFull) {
                const uint32_t ia = 65536 - A;
                for (int i = 0; i < 3; ++i) O[i] = std::min<uint32_t>(kFull, ((((O[i] * A) >> 8) + ((ia * D[i]) >> 8)) >> 8) + 1);
                O[3] = (((O[3] * A) >> 8) + ((ia * D[3]) >> 8)) >> 8;
            }
        }

        // Pick-up.
        if (Blend && s.blendRemix != 0) {
            // The buffer takes from D, read before this dab writes, so it collects the old canvas
            // paint and not the paint being laid down. C already carries the variation and primary
            // colour, so these are stored back into the buffer too.
            const uint32_t bs = static_cast<uint32_t>(s.blendStrength), bi = static_cast<uint32_t>(s.blendStrengthInverse);
            if (C[3] == 0) {
                B[0] = static_cast<uint16_t>(D[0]), B[1] = static_cast<uint16_t>(D[1]), B[2] = static_cast<uint16_t>(D[2]);
                B[3] = static_cast<uint16_t>(clamp16((int64_t{D[3]} * bi) >> 8));
            } else if (D[3] == 0) {
                B[0] = static_cast<uint16_t>(C[0]), B[1] = static_cast<uint16_t>(C[1]), B[2] = static_cast<uint16_t>(C[2]);
                // Over empty canvas, or outside it, the carried paint keeps its colour and its
                // alpha is scaled by the strength: 200 turns 65535 into 51199.
                B[3] = static_cast<uint16_t>(clamp16((int64_t{C[3]} * bs) >> 8));
            } else {
                for (int i = 0; i < 3; ++i)
                    B[i] = static_cast<uint16_t>(std::min<int64_t>(kFull, ((int64_t{D[i]} * bi + int64_t{bs} * C[i]) >> 8) + 1));
                B[3] = static_cast<uint16_t>(clamp16((int64_t{C[3]} * bs + int64_t{D[3]} * bi) >> 8));
            }
        }

        // Write.
        if (!T) continue;
        if (d.erase) {
            if (s.blobLocked != 0) {
                // With the blob locked, pixels at or below 8191 are left alone and others stop at
                // 9216. That floor lies above the threshold, so an erased blob pixel still counts
                // as part of the blob for the next dab.
                if (DA0 <= 8191) continue;
                T[3] = static_cast<uint16_t>(std::max<uint32_t>(O[3], 9216));
            } else {
                T[3] = static_cast<uint16_t>(O[3]);
            }
            continue;
        }
        // Erasing has left by now and touches alpha alone. From here colour and alpha are locked
        // separately, so one may be written without the other.
        if (s.colorLocked == 0)
            for (int i = 0; i < 3; ++i) T[i] = static_cast<uint16_t>(O[i]);
        if (!d.takesAlpha) continue;
        if (s.blobLocked != 0 && !(DA0 > 8191 && O[3] > 8191)) continue;
        uint32_t a = s.alphaLevel > 0 ? static_cast<uint32_t>(s.alphaLevel) : O[3];
        // On the paint layer the selection acts as a ceiling instead of a weight: with a mask of
        // 20000, a result of 40000 is stored as 20000, so overlapping dabs can't build up past the
        // mask.
        if (!d.weightByMask && d.mask) a = std::min(a, m);
        T[3] = static_cast<uint16_t>(std::min<uint32_t>(a, kFull));
    }
}

// The plain dab's row: paint (32) from the dab colour, no turn, grit,
// texture, variation, erase or solid mode. Outside pixels have nothing to
// pick up here, so the row is clipped to the canvas first. Same arithmetic as
// paintRow.
// Asks for the target pixels of dab row y ahead of their use.
void prefetchRow(const Dab& d, int32_t y) {
    if (y < 0 || y >= d.H || y >= d.bottom) return;
    const uint16_t* row = d.target + y * d.stride;
    // Eight pixels of four 16-bit values make 64 bytes, the usual cache line, so one request per
    // step is enough.
    for (int32_t x = std::max(d.left, 0) & ~7, end = std::min(d.right, d.W); x < end; x += 8)
        __builtin_prefetch(row + x * 4, 1);
}

void paintRowSimple(const Dab& d, int32_t y, const RowCursors&) {
    if (y < 0 || y >= d.H) return;
    const BrushSettings& s = *d.s;
    PlainRun p;
    p.tipRow = d.tipValues + static_cast<int64_t>(s.sampleTable[y - d.top]) * d.mb;
    // Shifted so that a canvas x indexes the table directly: with left = -20, column 0 reads entry
    // 20. Entries before x0 must not be read through it.
    p.cols = s.sampleTable - d.left;
    p.row = d.target + y * d.stride;
    p.mask = d.mask ? d.mask + static_cast<int64_t>(y) * d.W : nullptr;
    p.x0 = std::max(d.left, 0);
    p.x1 = std::min(d.right, d.W);
    // 128 is the neutral scale, since multiplying by it and shifting by 7 changes nothing.
    p.scale = s.alphaPercent < 100 ? static_cast<uint32_t>(std::max(0, s.alphaScale)) : 128u;
    for (int i = 0; i < 4; ++i) p.colour[i] = d.colour[i];
    p.alphaLevel = s.alphaLevel > 0 ? static_cast<uint32_t>(s.alphaLevel) : 0u;
    p.writeColour = s.colorLocked == 0;
    p.takesAlpha = d.takesAlpha;
    p.blob = s.blobLocked != 0;
    p.weightByMask = d.weightByMask;
    // Rows of a large canvas lie far apart: fetch the row four below while
    // this one is painted.
    prefetchRow(d, y + 4);
    paintPlainRun(p);
}

// Plain rows first..last - 1 on one thread: the first rows are fetched ahead
// too, each row fetches the one four below.
void paintPlainRows(const Dab& d, int32_t first, int32_t last) {
    for (int32_t y = first; y < std::min(first + 4, last); ++y) prefetchRow(d, y);
    const RowCursors none;
    for (int32_t y = first; y < last; ++y) paintRowSimple(d, y, none);
}

void widen(int32_t& l, int32_t& t, int32_t& r, int32_t& b, int32_t L, int32_t T, int32_t R, int32_t B) {
    l = std::min(l, L);
    t = std::min(t, T);
    r = std::max(r, R);
    b = std::max(b, B);
}

// A dab centre far off any canvas is held at a distance where its extents
// (centre plus or minus the tip) still fit in 32 bits; it touches nothing
// either way.
constexpr int32_t kFarOff = int32_t{1} << 30;
int32_t heldCentre(int32_t v) { return std::clamp(v, -kFarOff, kFarOff); }

}  // namespace

// Stores the colour, picks the target, gathers the dab's state and runs a row function over the
// square. A dab that returns early for lack of a target, tip or buffer keeps the one-time flags
// set for the next call.
void drawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    x = heldCentre(x);
    y = heldCentre(y);
    EngineState& e = engine();
    BrushState& br = e.brush;
    BrushSettings& s = br.settings;
    // The arguments are on the 16-bit scale and lose their low byte: 40000 becomes 39936, and 200
    // becomes 0. The mask path reads the stored colour, so this comes before the branch.
    s.brushColor = {static_cast<uint16_t>(r & 0xFF00), static_cast<uint16_t>(g & 0xFF00),
                    static_cast<uint16_t>(b & 0xFF00), 65535};
    if (e.mask.maskMaker) {
        drawDabGritMask(x, y);
        return;
    }
    PaintLayer& paint = e.layers.paintLayer;
    const CoreState& c = e.core;
    uint16_t* target = nullptr;
    // The paint layer takes precedence over the current layer. Either must match the canvas
    // exactly, because rows and columns are addressed by canvas size and stride.
    if (paint.pixels && paint.width == c.canvasWidth && paint.height == c.canvasHeight)
        target = paint.pixels;
    else if (LayerSlot* cur = e.layers.currentLayer;
             cur && cur->pixels && cur->width == c.canvasWidth && cur->height == c.canvasHeight)
        target = cur->pixels;
    const bool blendActive = s.blendStrength != 0 && !s.blendDisabledOnce;
    uint16_t* blend = br.currentBlendBuffer ? br.currentBlendBuffer->pixels : nullptr;
    // Nothing to paint into, no tip, or a blend strength without a buffer:
    // the dab does nothing.
    if (!target || !br.brushBuffer || (blendActive && !blend) || s.brushSize > tipSize()) return;

    // The drawn size never runs past the tip or the sample table.
    const int32_t scaled = std::clamp(s.scaledSize, 0, std::min(tipSize(), kSampleTableSize));
    Dab d{};
    d.s = &s;
    // The square is placed by the drawn size, whereas the turning centre below comes from the
    // brush size, as it lies in the unscaled tip.
    d.left = x - scaled / 2;
    d.top = y - scaled / 2;
    d.half = s.brushSize / 2;
    d.tip = tipSize();
    d.mb = c.maxBrushSize;
    d.W = c.canvasWidth;
    d.H = c.canvasHeight;
    d.stride = c.rowStride;
    d.bstride = c.brushRowStride;
    d.target = target;
    d.tipValues = br.brushBuffer;
    d.texture = br.textureMap;
    d.mask = (e.mask.maskEnabled && e.mask.maskPlane) ? e.mask.maskPlane : nullptr;
    d.blendActive = blendActive;
    d.blend = blendActive ? blend : nullptr;
    d.erase = s.eraseOnce != 0;
    // Direct painting on a layer, blending and erasing scale their weight by the selection. Plain
    // paint on the paint layer is capped by it instead.
    d.weightByMask = blendActive || d.erase || !paint.pixels;

    // Dab colour with its variation and erase.
    int64_t col[4] = {s.brushColor.r, s.brushColor.g, s.brushColor.b, s.brushColor.a};
    if (s.colorVary > 0) {
        // With a colour variation of 20, a remainder of 0 gives +2560 and 19 gives -2304. The same
        // offset goes to the four values, so the dab as a whole gets lighter or darker.
        const int64_t off = int64_t{s.colorVary / 2 - randNext() % s.colorVary} * 256;
        for (auto& v : col) v = std::clamp<int64_t>(v + off, 0, 65535);
    }
    // This follows the variation so that an erasing dab is exactly white with zero alpha.
    if (d.erase) col[0] = col[1] = col[2] = 65535, col[3] = 0;
    for (int i = 0; i < 4; ++i) d.colour[i] = static_cast<uint32_t>(col[i]);

    // An exhausted pattern has to be replaced before its cursor is taken on the next line.
    if (s.gritCellSize != 0 && br.gritRemaining < 1) changeGritPattern();
    d.grit = (s.gritCellSize != 0) ? br.gritCursor : nullptr;
    if (s.primaryColorStrength > 0)
        for (int i = 0; i < 4; ++i) d.primary[i] = static_cast<uint32_t>(s.primaryColorStrength) * d.colour[i];

    d.right = d.left + scaled;
    d.bottom = d.top + scaled;
    d.crosses = d.left < 0 || d.top < 0 || d.right >= d.W || d.bottom >= d.H;
    HistoryState& h = e.history;
    // The stroke box takes the unclipped square and may run past the canvas; the paint layer's own
    // extent is cut back below.
    widen(h.strokeLeft, h.strokeTop, h.strokeRight, h.strokeBottom, d.left, d.top, d.right, d.bottom);
    if (paint.pixels) {
        widen(paint.extentLeft, paint.extentTop, paint.extentRight, paint.extentBottom, d.left, d.top, d.right,
              d.bottom);
        if (d.crosses) {
            paint.extentLeft = std::max(paint.extentLeft, 0);
            paint.extentTop = std::max(paint.extentTop, 0);
            paint.extentRight = std::min(paint.extentRight, d.W);
            paint.extentBottom = std::min(paint.extentBottom, d.H);
        }
    }
    // On the current layer, alpha changes need both locks off and a layer index above 1; otherwise
    // colour alone is written.
    d.takesAlpha = paint.pixels != nullptr ||
                   (e.layers.currentLayer && e.layers.currentLayer->alphaLocked == 0 && s.toolAlphaLocked == 0 &&
                    e.layers.currentLayerIndex > 1);

    // Rows share no target pixel; they share blend-buffer pixels only when the
    // tip turns, and the modes that draw random numbers need the row order:
    // those dabs stay on one thread. For the others the rows' variation
    // cursors are drawn in row order first, so that sharing the rows among
    // threads never changes a byte.
    const int32_t rows = scaled;
    const bool colourVary = s.pixColorVary > 0 && s.pixColorVaryTable.bytes && s.pixColorVaryTable.length > 0;
    const bool lumVary = s.pixLumVary > 0 && s.pixLumVaryTable.bytes && s.pixLumVaryTable.length > 0;
    const int32_t mbr = std::max(1, d.mb);
    auto drawCursors = [&](RowCursors& rc) {
        // Colour is drawn before lightness, and both orders of draws affect later random numbers.
        // With a maximum brush size of 1000 and a table of 100, a draw of 2345 becomes 345 and
        // then 45, a position inside the table.
        if (colourVary) rc.colour = (randNext() % mbr) % s.pixColorVaryTable.length;
        if (lumVary) rc.lum = (randNext() % mbr) % s.pixLumVaryTable.length;
    };
    const bool ordered =
        (d.blendActive && s.blendRemix != 0 && s.rotateMode == 1) || s.mixMode == 253 || s.mixMode == 254;
    using RowFn = void (*)(const Dab&, int32_t, const RowCursors&);
    static constexpr RowFn kRows[8] = {paintRow<false, false, false>, paintRow<false, false, true>,
                                       paintRow<false, true, false>,  paintRow<false, true, true>,
                                       paintRow<true, false, false>,  paintRow<true, false, true>,
                                       paintRow<true, true, false>,   paintRow<true, true, true>};
    const bool simple = s.rotateMode != 1 && !d.grit && !d.blendActive && s.mixMode == 32 && !d.erase &&
                        !d.texture && !colourVary && !lumVary && s.solidBrushMode == 0;
    // The table index adds 4 for turning, 2 for grit and 1 for blending: a turned dab with a blend
    // buffer picks entry 5, paintRow<true, false, true>.
    const RowFn row = simple ? paintRowSimple
                             : kRows[(s.rotateMode == 1 ? 4 : 0) + (d.grit ? 2 : 0) + (d.blendActive ? 1 : 0)];
    if (simple) {
        // Plain rows draw no random numbers; each chunk fetches its first
        // rows ahead.
        parallel_rows(rows, parallel_grain(int64_t{rows} * kPlainPixelWork), [&](int r0, int r1) {
            paintPlainRows(d, d.top + r0, d.top + r1);
        });
    } else if (ordered) {
        // Here a row's cursors are drawn right before the row is painted, so they interleave with
        // random numbers drawn by the mix mode itself.
        for (int32_t i = 0; i < rows; ++i) {
            RowCursors rc;
            drawCursors(rc);
            row(d, d.top + i, rc);
        }
    } else {
        // Without variation the entries keep their -1 and no random number is used up.
        std::vector<RowCursors> cursors(static_cast<size_t>(rows));
        if (colourVary || lumVary)
            for (auto& rc : cursors) drawCursors(rc);
        parallel_rows(rows, parallel_grain(int64_t{rows} * kPixelWork), [&](int r0, int r1) {
            for (int32_t i = r0; i < r1; ++i) row(d, d.top + i, cursors[static_cast<size_t>(i)]);
        });
    }

    s.blendDisabledOnce = 0;
    e.mask.maskMaker = 0;
    s.eraseOnce = 0;
}

// The counterpart of drawDabGrit for the selection mask: one value per pixel is pulled towards a
// single value made from the brush colour. Rows run in order on the calling thread, since the
// variation cursors carry over from row to row.
void drawDabGritMask(int32_t x, int32_t y) {
    x = heldCentre(x);
    y = heldCentre(y);
    EngineState& e = engine();
    BrushState& br = e.brush;
    BrushSettings& s = br.settings;
    const CoreState& c = e.core;
    uint16_t* mask = e.mask.maskPlane;
    const bool blendActive = s.blendStrength != 0 && !s.blendDisabledOnce;
    uint16_t* blend = br.currentBlendBuffer ? br.currentBlendBuffer->pixels : nullptr;
    if (!mask || !br.brushBuffer || (blendActive && !blend) || s.brushSize > tipSize()) return;
    // The drawn size never runs past the tip or the sample table.
    const int32_t scaled = std::clamp(s.scaledSize, 0, std::min(tipSize(), kSampleTableSize));
    const int32_t half = scaled / 2, tip = tipSize(), mb = c.maxBrushSize;
    int32_t left = x - half, top = y - half;
    const int32_t h = s.brushSize / 2;

    const uint32_t grey = (uint32_t{s.brushColor.b} + s.brushColor.g + s.brushColor.r) / 3;
    // Brightness is inverted as in copyBlendBufferMask: white at 65280 gives 0, near black gives
    // 65535. Erasing below overrides both this and the variation with 65535.
    int64_t v = grey <= 255 ? 65535 : 65280 - static_cast<int64_t>(grey);
    if (s.colorVary > 0) v = std::clamp<int64_t>(v + int64_t{s.colorVary / 2 - randNext() % s.colorVary} * 256, 0, 65535);
    if (s.eraseOnce) v = 65535;
    if (s.gritCellSize != 0 && br.gritRemaining < 1) changeGritPattern();
    const uint8_t* grit = s.gritCellSize != 0 ? br.gritCursor : nullptr;
    const int64_t pv = s.primaryColorStrength > 0 ? int64_t{s.primaryColorStrength} * v : 0;

    int32_t right = left + scaled, bottom = top + scaled;
    int32_t cs = 0, firstRow = 0;
    if (left < 0) {
        // Columns cut off on the left are made up for by adding the tip column of the first
        // visible one to the later samples; the sum is held to the tip's last column. Cut-off rows
        // are instead skipped directly in the sample table.
        cs = -left < scaled ? s.sampleTable[-left] : 0;
        left = 0;
    }
    if (top < 0) {
        firstRow = -top;
        top = 0;
    }
    right = std::min(right, c.canvasWidth);
    bottom = std::min(bottom, c.canvasHeight);
    HistoryState& hs = e.history;
    widen(hs.strokeLeft, hs.strokeTop, hs.strokeRight, hs.strokeBottom, left, top, right, bottom);

    VaryCursor cv, lv;
    bool cvSet = false, lvSet = false;
    const RandomTable& ct = s.pixColorVaryTable;
    const RandomTable& lt = s.pixLumVaryTable;
    const bool colourVary = s.pixColorVary > 0 && ct.bytes && ct.length > 0;
    const bool lumVary = s.pixLumVary > 0 && lt.bytes && lt.length > 0;
    const int32_t mbr = std::max(1, mb);
    for (int32_t yy = top; yy < bottom; ++yy) {
        const int32_t ri = firstRow + (yy - top);
        if (ri >= scaled) break;
        const int32_t sr = s.sampleTable[ri];
        // The cursor runs on from the row before and is drawn anew when a further row might reach
        // the table's end. With a table of 1000 and a drawn size of 100, that happens from
        // position 899.
        if (colourVary && (!cvSet || cv.pos + scaled >= ct.length - 1)) {
            cv = {ct.bytes, ct.length, (randNext() % mbr) % ct.length};
            cvSet = true;
        }
        if (lumVary && (!lvSet || lv.pos + scaled >= lt.length - 1)) {
            lv = {lt.bytes, lt.length, (randNext() % mbr) % lt.length};
            lvSet = true;
        }
        for (int32_t xx = left; xx < right; ++xx) {
            const int32_t i = xx - left;
            if (i >= scaled) break;
            int32_t col = std::min(s.sampleTable[i] + cs, tip - 1), row = sr;
            if (s.rotateMode == 1) {
                const int32_t dx = col - h, dy = sr - h;
                const int32_t rx = static_cast<int32_t>(static_cast<float>(dx) * s.rotateCos - static_cast<float>(dy) * s.rotateSin) + h;
                const int32_t ry = static_cast<int32_t>(static_cast<float>(dx) * s.rotateSin + static_cast<float>(dy) * s.rotateCos) + h;
                if (rx >= 0 && rx < tip && ry >= 0 && ry < tip) row = ry, col = rx;
            }
            if (col < 0) continue;
            const int64_t ti = static_cast<int64_t>(row) * mb + col;
            if (grit && grit[ti] > s.density) continue;
            const uint32_t t = br.brushBuffer[ti];
            uint32_t A = s.alphaPercent < 100 ? (s.alphaScale > 0 ? (t * static_cast<uint32_t>(s.alphaScale)) >> 7 : 0) : t;
            A &= 0xFFFF;
            const int64_t pix = static_cast<int64_t>(yy) * c.canvasWidth + xx;
            if (br.textureMap && br.textureMap[pix] < 255) A = (br.textureMap[pix] * A) >> 8;
            if (A == 0) continue;
            if (s.solidBrushMode != 0) A = kFull;
            int64_t cval;
            uint16_t* B = nullptr;
            if (blendActive) {
                B = blend + static_cast<int64_t>(row) * c.brushRowStride + col;
                cval = *B;
                if (colourVary) cval = std::clamp<int64_t>(cval + colourOffset(s.pixColorVary, cv.next()), 0, 65535);
                if (lumVary) cval = lightness(static_cast<uint32_t>(cval), s.pixLumVary, lv.next());
                if (s.primaryColorStrength != 0) cval = (cval * s.primaryColorInverse + pv) >> 8;
            } else {
                cval = v;
                if (colourVary) cval = std::clamp<int64_t>(v + colourOffset(s.pixColorVary, cv.next()), 0, 65535);
                if (lumVary) cval = lightness(static_cast<uint32_t>(v), s.pixLumVary, lv.next());
            }
            const int64_t m = mask[pix];
            // Averages the old mask value with the new one by weight: half weight over 0 with a
            // value of 65535 gives 32767, full weight 65534.
            const int64_t nm = ((((65536 - int64_t{A}) * m) >> 8) + ((int64_t{A} * cval) >> 8)) >> 8;
            // The buffer mixes in m, the mask value from before this dab, just as the colour dab
            // picks up the old canvas.
            if (B && s.blendRemix != 0)
                *B = static_cast<uint16_t>(std::min<int64_t>(65535, ((int64_t{s.blendStrengthInverse} * m + int64_t{s.blendStrength} * cval) >> 8) + 1));
            mask[pix] = static_cast<uint16_t>(std::clamp<int64_t>(nm, 0, 65535));
        }
    }
    s.blendDisabledOnce = 0;
}

}  // namespace cvl
