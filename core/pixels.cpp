// The two busiest pixel paths of the engine: loading an RGBA32 block into a
// layer (plain or through the selection and texture) and reading a layer back
// as RGBA32, and the plain copy of planes. All share their rows among threads.
#include "core/pixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/engine.h"
#include "core/parallel.h"

namespace cvl {

namespace {

// A copy of n bytes that writes around the caches.
void streamCopy(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n) {
#if defined(__SSE2__)
    // Bytes up to the next 16-byte boundary of d, which the streaming stores need: an address
    // ending in 5 gives 11, an aligned one gives 0 through the outer mask.
    size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
    // A block shorter than the distance to the boundary is copied whole here, and n - i is then 0
    // for the tail.
    if (head > n) head = n;
    std::memcpy(d, s, head);
    size_t i = head;
    // Only d is aligned by now, so the source is read with unaligned loads. The caller must fence
    // after its last call, as there is no fence here.
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    std::memcpy(d + i, s + i, n - i);
#else
    std::memcpy(d, s, n);
#endif
}

// Copies at and above this many bytes stream; a run of contiguous rows is
// cut into pieces of kCopyPiece bytes for the threads.
constexpr int64_t kStreamCopyBytes = int64_t{8} << 20;
constexpr int64_t kCopyPiece = int64_t{256} << 10;

// Large blocks are written around the caches: nothing reads them back soon.
constexpr int64_t kStreamPixels = int64_t{1} << 20;

// Plain path of one row: the source colour at full strength; a source alpha
// of 0 clears the pixel unless the layer keeps its alpha.
inline void loadRowPlain(const uint8_t* __restrict s, uint16_t* __restrict d, int64_t cols, bool alphaLocked,
                         bool stream) {
    int64_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    if (alphaLocked) {
        // The arguments run from the highest lane down, so the set lanes are 3 and 7: the alphas
        // of the two pixels in one register.
        const __m128i keepAlpha = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        for (; x + 4 <= cols; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
            __m128i* out = reinterpret_cast<__m128i*>(d + 4 * x);
            // Zero goes in as the low byte and the source as the high byte, which equals widen():
            // 0x80 becomes 0x8000.
            const __m128i lo = _mm_unpacklo_epi8(zero, v), hi = _mm_unpackhi_epi8(zero, v);
            const __m128i oldLo = _mm_loadu_si128(out), oldHi = _mm_loadu_si128(out + 1);
            _mm_storeu_si128(out, _mm_or_si128(_mm_andnot_si128(keepAlpha, lo), _mm_and_si128(keepAlpha, oldLo)));
            _mm_storeu_si128(out + 1, _mm_or_si128(_mm_andnot_si128(keepAlpha, hi), _mm_and_si128(keepAlpha, oldHi)));
        }
    } else {
        // The alpha is the fourth byte in memory, hence the top byte of a little-endian 32-bit
        // lane.
        const __m128i alphaBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        // Streaming stores need 16-byte alignment: one pixel first if the row is off by 8.
        if (stream && (reinterpret_cast<uintptr_t>(d) & 15) != 0 && cols > 0) {
            const uint16_t keep = s[3] ? 0xFFFF : 0;
            for (int c = 0; c < 4; ++c) d[c] = widen(s[c]) & keep;
            x = 1;
        }
        // Tested again because one 8-byte pixel only mends an offset of 8. A row at any other
        // offset stays unaligned and takes the ordinary stores.
        const bool aligned = stream && (reinterpret_cast<uintptr_t>(d + 4 * x) & 15) == 0;
        for (; x + 4 <= cols; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
            // All ones in each 32-bit lane whose alpha is 0. Unpacking the mask with itself then
            // stretches it over the four 16-bit channels of that pixel.
            const __m128i clear = _mm_cmpeq_epi32(_mm_and_si128(v, alphaBytes), zero);
            const __m128i lo = _mm_andnot_si128(_mm_unpacklo_epi32(clear, clear), _mm_unpacklo_epi8(zero, v));
            const __m128i hi = _mm_andnot_si128(_mm_unpackhi_epi32(clear, clear), _mm_unpackhi_epi8(zero, v));
            __m128i* out = reinterpret_cast<__m128i*>(d + 4 * x);
            if (aligned) {
                _mm_stream_si128(out, lo);
                _mm_stream_si128(out + 1, hi);
            } else {
                _mm_storeu_si128(out, lo);
                _mm_storeu_si128(out + 1, hi);
            }
        }
    }
#endif
    // The scalar loops go on from x: the last 0 to 3 pixels after the vector loop, or the whole
    // row without SSE2.
    if (alphaLocked) {
        for (; x < cols; ++x) {
            d[4 * x + 0] = widen(s[4 * x + 0]);
            d[4 * x + 1] = widen(s[4 * x + 1]);
            d[4 * x + 2] = widen(s[4 * x + 2]);
        }
        return;
    }
    for (; x < cols; ++x) {
        const uint16_t keep = s[4 * x + 3] ? 0xFFFF : 0;
        d[4 * x + 0] = widen(s[4 * x + 0]) & keep;
        d[4 * x + 1] = widen(s[4 * x + 1]) & keep;
        d[4 * x + 2] = widen(s[4 * x + 2]) & keep;
        d[4 * x + 3] = widen(s[4 * x + 3]);
    }
}

// Narrows one row of RGBA64 pixels into RGBA32.
inline void narrowRow(const uint16_t* __restrict s, uint8_t* __restrict d, int64_t cols, bool stream) {
    // Counted in channels, not pixels, since each channel narrows in the same way.
    const int64_t n = cols * 4;
    int64_t i = 0;
#if defined(__SSE2__)
    // The host buffer may start at any byte, so up to 15 channels are narrowed singly until the
    // output is aligned.
    if (stream)
        for (; i < n && (reinterpret_cast<uintptr_t>(d + i) & 15) != 0; ++i) d[i] = narrow(s[i]);
    const bool aligned = stream && (reinterpret_cast<uintptr_t>(d + i) & 15) == 0;
    for (; i + 16 <= n; i += 16) {
        // After the shift each lane holds 0..255, so the saturating pack below never changes a
        // value.
        const __m128i a = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), 8);
        const __m128i b = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8)), 8);
        const __m128i packed = _mm_packus_epi16(a, b);
        if (aligned)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), packed);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), packed);
    }
#endif
    for (; i < n; ++i) d[i] = narrow(s[i]);
}

// Masked path of one row; `ci` is the canvas index of the row's first pixel.
inline void loadRowMasked(const uint8_t* s, uint16_t* d, int64_t cols, bool alphaLocked,
                          const Coverage& cov, size_t ci) {
    for (int64_t x = 0; x < cols; ++x, s += 4, d += 4) {
        const uint32_t l = cov.at(ci + static_cast<size_t>(x));
        if (l == 0) continue;
        // Full coverage is kept away from blend(), which needs l below 65535: a source of 255
        // would come out as 65279 instead of 65280.
        if (l == 65535) {
            d[0] = widen(s[0]);
            d[1] = widen(s[1]);
            d[2] = widen(s[2]);
            if (!alphaLocked) d[3] = widen(s[3]);
            continue;
        }
        const uint32_t d3 = d[3], s3 = s[3];
        // An empty pixel has no colour worth mixing, so the source colour enters whole and the
        // coverage goes into the alpha alone: s3 = 255 with l = 32768 gives 32640.
        if (d3 == 0) {
            d[0] = widen(s[0]);
            d[1] = widen(s[1]);
            d[2] = widen(s[2]);
            if (!alphaLocked) d[3] = static_cast<uint16_t>((s3 * l) >> 8);
        } else if (s3 == 0) {
            // A transparent source acts as an eraser: the colour stays and the alpha shrinks by
            // the coverage, from 65280 to 32639 at l = 32768.
            if (!alphaLocked) d[3] = static_cast<uint16_t>((d3 * (65535u - l)) >> 16);
        } else {
            // Both sides have some alpha, so the channels are mixed: s = 200 over d = 25600 at l =
            // 32768 gives 38399, about midway between 51200 and 25600.
            d[0] = static_cast<uint16_t>(blend(s[0], d[0], l));
            d[1] = static_cast<uint16_t>(blend(s[1], d[1], l));
            d[2] = static_cast<uint16_t>(blend(s[2], d[2], l));
            if (!alphaLocked) d[3] = static_cast<uint16_t>(blend(s3, d3, l));
        }
    }
}

}  // namespace

// The result points at the engine's own planes instead of copying them, so they must stay
// allocated and unchanged while a load uses it.
Coverage currentCoverage() {
    const EngineState& e = engine();
    Coverage c;
    c.texture = e.brush.textureMap;
    c.mask = e.mask.maskEnabled ? e.mask.maskPlane : nullptr;
    c.canvasWidth = e.core.canvasWidth;
    return c;
}

void copyRows(uint8_t* dst, int64_t dstStride, const uint8_t* src, int64_t srcStride, int64_t rowBytes,
              int64_t rows) {
    if (!dst || !src || rowBytes <= 0 || rows <= 0) return;
    const int64_t total = rowBytes * rows;
    // Decided on the whole copy, not on one row or piece, so that all threads write in the same
    // way.
    const bool stream = total >= kStreamCopyBytes;
    auto copy = [stream](uint8_t* d, const uint8_t* s, int64_t n) {
        if (stream)
            streamCopy(d, s, static_cast<size_t>(n));
        else
            std::memcpy(d, s, static_cast<size_t>(n));
    };
    // A copied byte costs about an eighth of a unit of parallel_grain.
    if (dstStride == rowBytes && srcStride == rowBytes) {
        // On one thread the C library's copy of the whole run is the fastest.
        if (parallel_threads() == 1) {
            std::memcpy(dst, src, static_cast<size_t>(total));
            return;
        }
        // Rounded up so that a remainder gets its own piece: 8 MiB plus 1 byte makes 33 pieces,
        // and std::min cuts the last one to a single byte.
        const int64_t pieces = (total + kCopyPiece - 1) / kCopyPiece;
        parallel_rows(static_cast<int>(pieces), parallel_grain(kCopyPiece / 8), [&](int k0, int k1) {
            const int64_t from = k0 * kCopyPiece, to = std::min(total, k1 * kCopyPiece);
            copy(dst + from, src + from, to - from);
#if defined(__SSE2__)
            // Streaming stores are weakly ordered, and a fence covers only the thread that runs
            // it. Each worker therefore fences its own range before it returns.
            if (stream) _mm_sfence();
#endif
        });
        return;
    }
    // With padded rows each row is copied by itself, and the bytes between rowBytes and dstStride
    // are left untouched.
    parallel_rows(static_cast<int>(rows), parallel_grain(rowBytes / 8), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) copy(dst + r * dstStride, src + r * srcStride, rowBytes);
#if defined(__SSE2__)
        if (stream) _mm_sfence();
#endif
    });
}

int32_t exchangeWidth(const LayerSlot& slot) { return std::max(0, std::min(engine().core.canvasWidth, slot.width)); }
int32_t exchangeHeight(const LayerSlot& slot) {
    return std::max(0, std::min(engine().core.canvasHeight, slot.height));
}

void loadRGBA32Layer(const uint8_t* src, int64_t srcStride, LayerSlot& slot, int32_t x, int32_t y,
                     int32_t width, int32_t height, bool applyMask) {
    if (!src || !slot.pixels) return;
    // An empty Coverage is never active, so a load without applyMask takes the plain path whatever
    // the engine holds.
    const Coverage cov = applyMask ? currentCoverage() : Coverage{};
    const bool masked = cov.active();
    // The selection and texture are canvas planes: a masked load stays on the canvas.
    int64_t limitW = slot.width, limitH = slot.height;
    if (masked) {
        limitW = std::min<int64_t>(limitW, engine().core.canvasWidth);
        limitH = std::min<int64_t>(limitH, engine().core.canvasHeight);
    }
    int64_t x0 = x, y0 = y, sx = 0, sy = 0;
    // The sum is made in 64 bits, so a large x plus width cannot overflow before it is clipped.
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, limitW);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + height, limitH);
    // A negative corner skips source pixels instead: x = -10 with width 50 gives sx = 10, x0 = 0
    // and x1 = 40. The far edges must be taken from the unclipped x and y, as above.
    if (x0 < 0) sx = -x0, x0 = 0;
    if (y0 < 0) sy = -y0, y0 = 0;
    if (x1 <= x0 || y1 <= y0) return;
    const int64_t rows = y1 - y0, cols = x1 - x0;
    const bool alphaLocked = slot.alphaLocked != 0;
    const int64_t dstStride = slot.stride;
    // The units differ: the slot's stride counts 16-bit elements, four to a pixel, while srcStride
    // counts bytes.
    uint16_t* const dstBase = slot.pixels + y0 * dstStride + x0 * 4;
    const uint8_t* const srcBase = src + sy * srcStride + sx * 4;
    const int64_t canvasW = cov.canvasWidth;
    // Masked rows read the old pixels and may skip some, so only the plain path streams. The
    // threshold of 1024 x 1024 pixels is 8 MiB of layer data.
    const bool stream = !masked && rows * cols >= kStreamPixels;

    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) {
            const uint8_t* s = srcBase + r * srcStride;
            uint16_t* d = dstBase + r * dstStride;
            // The coverage index follows the canvas, not the block: with a canvas 100 wide, x0 = 5
            // and y0 = 2, the first row starts at 205.
            if (masked)
                loadRowMasked(s, d, cols, alphaLocked, cov, static_cast<size_t>((y0 + r) * canvasW + x0));
            else
                loadRowPlain(s, d, cols, alphaLocked, stream);
        }
#if defined(__SSE2__)
        if (stream) _mm_sfence();
#endif
    });
}

void getRGBA32Layer(uint8_t* dst, int64_t dstStride, const LayerSlot& slot) {
    if (!dst || !slot.pixels) return;
    // Where the slot is smaller than the canvas, the rest of the host buffer is not written: a
    // 400-wide slot on an 800-wide canvas fills the first 400 pixels of each row.
    const int64_t rows = exchangeHeight(slot), cols = exchangeWidth(slot);
    const int64_t srcStride = slot.stride;
    const uint16_t* const base = slot.pixels;
    const bool stream = rows * cols >= kStreamPixels;
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) narrowRow(base + r * srcStride, dst + r * dstStride, cols, stream);
#if defined(__SSE2__)
        if (stream) _mm_sfence();
#endif
    });
}

}  // namespace cvl
