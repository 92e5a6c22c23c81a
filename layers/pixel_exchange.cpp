// Exchange of layer pixels with the host: loads into layers, reads of layers,
// raw layer copies, the small host-side format converters and channel reads.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/parallel.h"
#include "core/pixels.h"
#include "layers/layer_table.h"
#include "corvlib.h"
#include "toolkit/toolkit.h"

using namespace cvl;

namespace {

const CoreState& core() { return engine().core; }

// The cast comes before the multiplication so that the product is formed in 64 bits; two int32_t
// factors could overflow on a large canvas.
int64_t canvasPixels() { return int64_t{core().canvasWidth} * core().canvasHeight; }
// Counts 16-bit elements, four per pixel, from the slot's width and height; the row stride plays
// no part in it.
int64_t slotElements(const LayerSlot& s) { return int64_t{s.width} * s.height * 4; }

// Bytes of a raw whole-canvas copy that a slot's block can take.
size_t rawBytes(const LayerSlot& s) {
    // Both counts are in 16-bit elements, hence the final doubling to bytes. A 100 x 50 canvas has
    // 20000 elements and an 80 x 50 slot has 16000, so the copy is 32000 bytes. The clamp at 0
    // keeps a negative size from turning into a huge size_t.
    return static_cast<size_t>(std::max<int64_t>(0, std::min(canvasPixels() * 4, slotElements(s)))) * 2;
}

// Narrows R, G, B of rows x cols RGBA64 pixels into RGB24.
void narrowRGB24(uint8_t* dst, int64_t dstStride, const uint16_t* src, int64_t srcStrideElems, int64_t rows,
                 int64_t cols) {
    if (rows <= 0 || cols <= 0) return;
    // The destination stride counts bytes while the source stride counts 16-bit elements, so
    // callers holding a byte stride for the source must halve it first. Each band covers rows r0
    // up to but not including r1, and a row writes only its own output.
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) {
            const uint16_t* s = src + r * srcStrideElems;
            uint8_t* d = dst + r * dstStride;
            for (int64_t x = 0; x < cols; ++x) {
                d[3 * x + 0] = narrow(s[4 * x + 0]);
                d[3 * x + 1] = narrow(s[4 * x + 1]);
                d[3 * x + 2] = narrow(s[4 * x + 2]);
            }
        }
    });
}

// Takes the same mixed strides as narrowRGB24, bytes for the destination and elements for the
// source. All four channels are narrowed alike and keep their order, so one flat loop over cols *
// 4 values is enough.
void narrowRGBA32(uint8_t* dst, int64_t dstStride, const uint16_t* src, int64_t srcStrideElems, int64_t rows,
                  int64_t cols) {
    if (rows <= 0 || cols <= 0) return;
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) {
            const uint16_t* s = src + r * srcStrideElems;
            uint8_t* d = dst + r * dstStride;
            for (int64_t i = 0; i < cols * 4; ++i) d[i] = narrow(s[i]);
        }
    });
}

// Accepts a null slot, so callers can pass the result of a layer lookup straight in; the
// destination then stays as it was.
void getRGB24Layer(uint8_t* dst, int64_t stride, const LayerSlot* s) {
    if (!dst || !s) return;
    narrowRGB24(dst, stride, s->pixels, s->stride, exchangeHeight(*s), exchangeWidth(*s));
}

// Calls copy(r) for every row, rows handed out as the other loops' are.
template <typename Copy>
void copyRows(int64_t rows, int64_t rowBytes, Copy copy) {
    if (rows <= 0 || rowBytes <= 0) return;
    // A row of RGBA64 takes 8 bytes per pixel, so rowBytes / 8 gives the grain the pixel count
    // that the other loops pass.
    parallel_rows(static_cast<int>(rows), parallel_grain(rowBytes / 8), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) copy(r);
    });
}

// Reads one stored 16-bit channel of the current layer, c being 0 to 3 for red, green, blue and
// alpha. A position outside the exchange area, or no layer with pixels, gives 0, which a caller
// can't tell from a stored 0.
int32_t channel64(int32_t x, int32_t y, int c) {
    const LayerSlot* s = currentLayerWithPixels();
    if (!s || x < 0 || y < 0 || x >= exchangeWidth(*s) || y >= exchangeHeight(*s)) return 0;
    return s->pixels[int64_t{y} * s->stride + int64_t{x} * 4 + c];
}

}  // namespace

// ---- Loading into layers -------------------------------------------------

CVL_EXPORT void CVL_Load(const uint8_t* src, int32_t stride, int32_t width, int32_t height) {
    LayerSlot* s = currentLayerWithPixels();
    if (!s || !src) return;
    // The smaller of the caller's size and the layer's exchange size wins, so a smaller image
    // leaves the remaining pixels of the layer alone.
    const int64_t rows = std::min(height, exchangeHeight(*s)), cols = std::min(width, exchangeWidth(*s));
    if (rows <= 0 || cols <= 0) return;
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) {
            const uint8_t* p = src + r * stride;
            uint16_t* d = s->pixels + r * s->stride;
            for (int64_t x = 0; x < cols; ++x, p += 3, d += 4) {
                // The source stores blue first, so bytes 2, 1, 0 go to red, green, blue. The
                // source has no alpha, and each loaded pixel becomes fully opaque.
                d[0] = widen(p[2]);
                d[1] = widen(p[1]);
                d[2] = widen(p[0]);
                d[3] = 65535;
            }
        }
    });
}

// Only the low byte of applyMask counts as the flag: 1 turns masking on, while 256 has a zero low
// byte and leaves it off.
CVL_EXPORT void CVL_LoadRGBA32Layer(const uint8_t* src, int32_t stride, int32_t layer, int32_t x, int32_t y,
                                    int32_t width, int32_t height, int32_t applyMask) {
    if (LayerSlot* s = layerWithPixels(layer))
        loadRGBA32Layer(src, stride, *s, x, y, width, height, (applyMask & 0xFF) != 0);
}

// Passes the slot's full width and height as the image size, so the caller's buffer has to match
// the current layer rather than a size of its own.
CVL_EXPORT void CVL_LoadRGBA32(const uint8_t* src, int32_t stride, int32_t applyMask) {
    if (LayerSlot* s = currentLayerWithPixels())
        loadRGBA32Layer(src, stride, *s, 0, 0, s->width, s->height, (applyMask & 0xFF) != 0);
}

// The same load as CVL_LoadRGBA32Layer with masking fixed on.
CVL_EXPORT void CVL_LoadRGBA32Into(const uint8_t* src, int32_t stride, int32_t layer, int32_t x, int32_t y,
                                   int32_t width, int32_t height) {
    CVL_LoadRGBA32Layer(src, stride, layer, x, y, width, height, 1);
}

CVL_EXPORT void CVL_LoadRGBA32LayerCompressed(const uint8_t* src, int32_t, int32_t length, int32_t layer) {
    // Declared outside the guarded body so that the release at the end still sees it after an
    // early return inside; it is null there if nothing was allocated.
    uint8_t* block = nullptr;
    guardedVoid("LoadRGBA32LayerCompressed Excpt", [&] {
        LayerSlot* s = layerWithPixels(layer);
        if (!s) return;
        const int64_t bytes = int64_t{s->width} * s->height * 4;
        // The inflate call takes its output size as int32_t, so a larger image is refused before
        // the cast. A 23170 x 23170 layer needs 2147395600 bytes and passes; 23171 x 23171 needs
        // 2147580964 and does not.
        if (bytes <= 0 || bytes > INT32_MAX) return;
        block = newCharUndoReduce(bytes);
        if (!block) return;
        // What a short or damaged stream leaves unwritten loads as transparent black.
        std::memset(block, 0, static_cast<size_t>(bytes));
        tk::zInflateBuffer(src, length, block, static_cast<int32_t>(bytes), 0);
        // The unpacked rows are tightly packed, width * 4 bytes each, which is why the stride
        // argument of the call is ignored. Masking is off for this load.
        loadRGBA32Layer(block, int64_t{s->width} * 4, *s, 0, 0, s->width, s->height, false);
    });
    release(block);
}

// Replaces colour only: no path here writes d[3], so the layer keeps its alpha. The source is in
// red, green, blue order, unlike the one CVL_Load takes.
CVL_EXPORT void CVL_LoadRGB24(const uint8_t* src, int32_t stride, int32_t applyMask) {
    LayerSlot* s = currentLayerWithPixels();
    if (!s || !src) return;
    // Without the flag a default Coverage is used, and the loop takes the plain copy for every row
    // when that is not active.
    const Coverage cov = (applyMask & 0xFF) ? currentCoverage() : Coverage{};
    const int64_t rows = exchangeHeight(*s), cols = exchangeWidth(*s);
    if (rows <= 0 || cols <= 0) return;
    uint16_t* const pixels = s->pixels;
    const int64_t dstStride = s->stride;
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) {
            const uint8_t* p = src + r * stride;
            uint16_t* d = pixels + r * dstStride;
            if (!cov.active()) {
                for (int64_t x = 0; x < cols; ++x, p += 3, d += 4) {
                    d[0] = widen(p[0]);
                    d[1] = widen(p[1]);
                    d[2] = widen(p[2]);
                }
                continue;
            }
            // Coverage is laid out by canvas width, not by the layer's stride, so it needs its own
            // row offset.
            const size_t ci = static_cast<size_t>(r * cov.canvasWidth);
            for (int64_t x = 0; x < cols; ++x, p += 3, d += 4) {
                const uint32_t l = cov.at(ci + static_cast<size_t>(x));
                // Zero coverage leaves the pixel untouched and full coverage stores the widened
                // byte directly; only values in between go through blend with the existing colour.
                if (l == 0) continue;
                for (int c = 0; c < 3; ++c)
                    d[c] = l == 65535 ? widen(p[c]) : static_cast<uint16_t>(blend(p[c], d[c], l));
            }
        }
    });
}

// Writes the alpha channel of the current layer from an RGB24 image and leaves its colour alone.
// The weight is worked out here from the brush texture and the mask plane rather than through
// currentCoverage.
CVL_EXPORT void CVL_LoadRGB24ToAlpha(const uint8_t* src, int32_t stride, int32_t applyMask) {
    LayerSlot* s = currentLayerWithPixels();
    if (!s || !src) return;
    const EngineState& e = engine();
    const uint8_t* tex = e.brush.textureMap;
    const uint16_t* mask = e.mask.maskEnabled ? e.mask.maskPlane : nullptr;
    // Asking for masking has no effect when there is neither a texture nor an enabled mask; the
    // load then takes the unmasked path.
    const bool masked = (applyMask & 0xFF) && (tex || mask);
    const int64_t rows = exchangeHeight(*s), cols = exchangeWidth(*s), cw = core().canvasWidth;
    if (rows <= 0 || cols <= 0) return;
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) {
            const uint8_t* p = src + r * stride;
            uint16_t* d = s->pixels + r * s->stride;
            for (int64_t x = 0; x < cols; ++x, p += 3, d += 4) {
                if (!masked) {
                    // Unmasked alpha is the mean of the three bytes, rounded down: 10, 20 and 31
                    // add up to 61 and give 20 before widening.
                    d[3] = widen((uint32_t{p[0]} + p[1] + p[2]) / 3);
                    continue;
                }
                // This load weighs the texture and the full 16-bit mask value.
                const int64_t i = r * cw + x;
                uint32_t l = 65535;
                if (tex) {
                    const uint32_t w = 2u * tex[i];
                    // The texture byte is doubled, so 128 and above give full weight and leave l
                    // at 65535. A byte of 64 gives w = 128 and l = 32767, and a byte of 0 gives 0,
                    // which keeps the old alpha.
                    if (w < 255) l = (w * 65535u) >> 8;
                }
                // A full mask value is skipped because the shift rounds down: 65535 * 65535 >> 16
                // is 65534, which would miss the exact test for full weight below. The product of
                // two 16-bit values fits in uint32_t.
                if (mask && mask[i] < 65535) l = (uint32_t{mask[i]} * l) >> 16;
                if (l == 65535)
                    d[3] = widen(p[0]);
                else if (l != 0)
                    d[3] = static_cast<uint16_t>(blend(p[0], d[3], l));
            }
        }
    });
}

// The caller's stride is in bytes and the layer's in 16-bit elements, so the source is walked
// through a byte pointer and the layer through its own type. Values are copied unchanged, with no
// mask applied.
CVL_EXPORT void CVL_SetRGBA64Layer(const uint16_t* src, int32_t stride, int32_t layer) {
    LayerSlot* s = layerWithPixels(layer);
    if (!s || !src) return;
    const int64_t rows = exchangeHeight(*s), rowBytes = int64_t{exchangeWidth(*s)} * 8;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(src);
    copyRows(rows, rowBytes, [&](int64_t r) {
        std::memcpy(s->pixels + r * s->stride, p + r * stride, static_cast<size_t>(rowBytes));
    });
}

CVL_EXPORT void CVL_SetLayerData(const uint16_t* src, int32_t layer) {
    LayerSlot* s = layerWithPixels(layer);
    // One flat copy with no stride on the caller's side: the buffer must hold rawBytes of data,
    // laid out just as the layer's block is.
    if (s && src) std::memcpy(s->pixels, src, rawBytes(*s));
}

CVL_EXPORT void CVL_CopyLayerData(int32_t fromLayer, int32_t toLayer) {
    LayerSlot* from = layerWithPixels(fromLayer);
    LayerSlot* to = layerWithPixels(toLayer);
    // A layer copied onto itself is skipped, since memcpy must not be given overlapping ranges.
    if (!from || !to || from == to) return;
    // The smaller of the two sizes is used so that neither block is overrun. Being a flat copy, it
    // keeps rows aligned only between blocks of equal stride.
    std::memcpy(to->pixels, from->pixels, std::min(rawBytes(*from), rawBytes(*to)));
}

// ---- Reading layers --------------------------------------------------------

CVL_EXPORT void CVL_GetRGBA32Layer(uint8_t* dst, int32_t stride, int32_t layer) {
    if (const LayerSlot* s = layerWithPixels(layer)) getRGBA32Layer(dst, stride, *s);
}

CVL_EXPORT void CVL_GetRGBA32(uint8_t* dst, int32_t stride) {
    if (const LayerSlot* s = currentLayerWithPixels()) getRGBA32Layer(dst, stride, *s);
}

CVL_EXPORT void CVL_GetRGB24(uint8_t* dst, int32_t stride) { getRGB24Layer(dst, stride, currentLayerWithPixels()); }

CVL_EXPORT void CVL_GetRGB24Layer(uint8_t* dst, int32_t stride, int32_t layer) {
    getRGB24Layer(dst, stride, layerWithPixels(layer));
}

// Shows alpha as grey by writing the narrowed value to all three bytes of a pixel.
CVL_EXPORT void CVL_GetRGB24FromAlpha(uint8_t* dst, int32_t stride) {
    const LayerSlot* s = currentLayerWithPixels();
    if (!s || !dst) return;
    const int64_t rows = exchangeHeight(*s), cols = exchangeWidth(*s);
    if (rows <= 0 || cols <= 0) return;
    parallel_rows(static_cast<int>(rows), parallel_grain(cols), [&](int r0, int r1) {
        for (int64_t r = r0; r < r1; ++r) {
            const uint16_t* p = s->pixels + r * s->stride;
            uint8_t* d = dst + r * int64_t{stride};
            for (int64_t x = 0; x < cols; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = narrow(p[4 * x + 3]);
        }
    });
}

// Counterpart of CVL_SetRGBA64Layer, with the same byte stride on the caller's side; bytes between
// the end of a row and the next stride are not written.
CVL_EXPORT void CVL_GetRGBA64Layer(uint16_t* dst, int32_t stride, int32_t layer) {
    const LayerSlot* s = layerWithPixels(layer);
    if (!s || !dst) return;
    const int64_t rows = exchangeHeight(*s), rowBytes = int64_t{exchangeWidth(*s)} * 8;
    uint8_t* p = reinterpret_cast<uint8_t*>(dst);
    copyRows(rows, rowBytes, [&](int64_t r) {
        std::memcpy(p + r * stride, s->pixels + r * s->stride, static_cast<size_t>(rowBytes));
    });
}

CVL_EXPORT void CVL_GetRGBA64LayerRect(uint16_t* dst, int32_t stride, int32_t layer, int32_t x, int32_t y,
                                       int32_t width, int32_t height) {
    const LayerSlot* s = layerWithPixels(layer);
    if (!s || !dst) return;
    // The destination holds the whole rectangle from its first pixel; only the
    // part that lies on the layer is read.
    const int64_t x0 = std::max(0, x), y0 = std::max(0, y);
    // Adding in 64 bits keeps x + width from overflowing. With x = -2 and width = 10 on a wide
    // enough layer, x0 is 0 and x1 is 8.
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, s->width);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + height, s->height);
    if (x1 <= x0 || y1 <= y0) return;
    uint8_t* p = reinterpret_cast<uint8_t*>(dst);
    // Destination offsets are measured from the unclipped x and y, so the pixels keep their place
    // in the rectangle. In the case x = -2, each row starts 16 bytes in and takes 64 bytes; the
    // two pixels off the layer are left as the caller had them.
    for (int64_t r = y0; r < y1; ++r)
        std::memcpy(p + (r - y) * stride + (x0 - x) * 8, s->pixels + r * s->stride + x0 * 4,
                    static_cast<size_t>((x1 - x0) * 8));
}

CVL_EXPORT void CVL_GetLayerData(uint16_t* dst, int32_t layer) {
    const LayerSlot* s = layerWithPixels(layer);
    if (s && dst) std::memcpy(dst, s->pixels, rawBytes(*s));
}

CVL_EXPORT int32_t CVL_GetRed64(int32_t x, int32_t y) { return channel64(x, y, 0); }
CVL_EXPORT int32_t CVL_GetGreen64(int32_t x, int32_t y) { return channel64(x, y, 1); }
CVL_EXPORT int32_t CVL_GetBlue64(int32_t x, int32_t y) { return channel64(x, y, 2); }
CVL_EXPORT int32_t CVL_GetAlpha64(int32_t x, int32_t y) { return channel64(x, y, 3); }

// ---- Host-side converters --------------------------------------------------

CVL_EXPORT void CVL_GetRGB24FromRGBA64Rect(uint8_t* dst, int32_t dstStride, const uint16_t* src,
                                           int32_t srcStride, int32_t, int32_t, int32_t width, int32_t height) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    // The source stride arrives in bytes and is halved into elements. The two unnamed arguments
    // are ignored, so src must already point at the first pixel to convert.
    narrowRGB24(dst, dstStride, src, srcStride / 2, height, width);
}

CVL_EXPORT void CVL_GetRGB24FromRGBA64(uint8_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride) {
    // Takes the size from the canvas, so both buffers must span the whole canvas.
    CVL_GetRGB24FromRGBA64Rect(dst, dstStride, src, srcStride, 0, 0, core().canvasWidth, core().canvasHeight);
}

CVL_EXPORT void CVL_GetRGBA32FromRGBA64Rect(uint8_t* dst, int32_t dstStride, const uint16_t* src,
                                            int32_t srcStride, int32_t, int32_t, int32_t width, int32_t height) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    narrowRGBA32(dst, dstStride, src, srcStride / 2, height, width);
}

// Unlike CVL_GetRGB24FromRGBA64, this one is given its size by the caller and does not look at the
// canvas.
CVL_EXPORT void CVL_GetRGBA32FromRGBA64(uint8_t* dst, int32_t dstStride, int32_t width, int32_t height,
                                        const uint16_t* src, int32_t srcStride) {
    CVL_GetRGBA32FromRGBA64Rect(dst, dstStride, src, srcStride, 0, 0, width, height);
}

CVL_EXPORT void CVL_RGBA64RectToRGBA32(const uint16_t* src, int32_t x, int32_t y, int32_t width, int32_t height,
                                       int32_t srcWidth, int32_t, uint8_t* dst) {
    if (!src || !dst) return;
    x = std::max(0, x);
    y = std::max(0, y);
    // A rectangle reaching the right or bottom edge of the canvas loses that
    // edge's column or row.
    int64_t w = width, h = height;
    if (int64_t{x} + w >= core().canvasWidth) w = int64_t{core().canvasWidth} - x - 1;
    if (int64_t{y} + h >= core().canvasHeight) h = int64_t{core().canvasHeight} - y - 1;
    if (w <= 0 || h <= 0) return;
    const int64_t stride = int64_t{srcWidth} * 4;
    // Output rows are packed by the reduced width. On a canvas 100 wide, x = 90 and width = 10
    // give w = 9 and rows of 36 bytes, not 40.
    narrowRGBA32(dst, w * 4, src + int64_t{y} * stride + int64_t{x} * 4, stride, h, w);
}

// Writes three bytes per pixel, without alpha, in rows packed to width * 3. Nothing is clipped to
// the source or the canvas, so the rectangle must lie inside the source image.
CVL_EXPORT void CVL_RGBA64RectToRGBA24(const uint16_t* src, int32_t x, int32_t y, int32_t width, int32_t height,
                                       int32_t srcWidth, int32_t, uint8_t* dst) {
    if (!src || !dst || width <= 0 || height <= 0) return;
    const int64_t stride = int64_t{srcWidth} * 4;
    narrowRGB24(dst, int64_t{width} * 3, src + int64_t{y} * stride + int64_t{x} * 4, stride, height, width);
}

CVL_EXPORT void CVL_RGBAlphaToRGB(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    parallel_rows(height, parallel_grain(width), [&](int r0, int r1) {
        // Both images are packed without row padding, so a band of rows is one run of pixel
        // indices; the 64-bit index keeps r0 * width from overflowing.
        for (int64_t i = int64_t{r0} * width; i < int64_t{r1} * width; ++i) dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[4 * i + 3];
    });
}

// Only the fourth byte of each destination pixel is written, so its colour must already be there.
// Grey written by CVL_RGBAlphaToRGB comes back exactly, as the mean of three equal bytes is that
// byte.
CVL_EXPORT void CVL_RGBToRGBAlpha(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    parallel_rows(height, parallel_grain(width), [&](int r0, int r1) {
        for (int64_t i = int64_t{r0} * width; i < int64_t{r1} * width; ++i)
            dst[4 * i + 3] = static_cast<uint8_t>((uint32_t{src[3 * i]} + src[3 * i + 1] + src[3 * i + 2]) / 3);
    });
}

// The destination's alpha is not touched; a caller with a fresh buffer has to fill it separately.
CVL_EXPORT void CVL_RGBToRGBA(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    parallel_rows(height, parallel_grain(width), [&](int r0, int r1) {
        for (int64_t i = int64_t{r0} * width; i < int64_t{r1} * width; ++i) {
            dst[4 * i] = src[3 * i];
            dst[4 * i + 1] = src[3 * i + 1];
            dst[4 * i + 2] = src[3 * i + 2];
        }
    });
}

// Alpha is dropped without being multiplied into the colour, so even fully transparent pixels hand
// over their stored colour.
CVL_EXPORT void CVL_RGBAToRGB(uint8_t* dst, int32_t width, int32_t height, const uint8_t* src) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    parallel_rows(height, parallel_grain(width), [&](int r0, int r1) {
        for (int64_t i = int64_t{r0} * width; i < int64_t{r1} * width; ++i) {
            dst[3 * i] = src[4 * i];
            dst[3 * i + 1] = src[4 * i + 1];
            dst[3 * i + 2] = src[4 * i + 2];
        }
    });
}
