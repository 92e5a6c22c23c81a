// Image brushes: a picture resampled to the brush size, optionally turned,
// and blended into the selected blend buffer.
#include "brush/image_brush.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "brush/blend_buffers.h"
#include "brush/image_source.h"
#include "brush/settings.h"
#include "core/engine.h"
#include "toolkit/codecs.h"
#include "toolkit/effect_script.h"
#include "toolkit/tip_ops.h"

namespace cvl {

namespace {

// Carries a picture through three stages kept in the brush state: the image brush at its own size,
// a sized copy that is tipSize() square, and an 8-bit turned copy of the sized one. Loading,
// filling, colouring and copying from a strip or the blend buffer change only the first stage, so
// sizeImageBrush must run before the change reaches the others; copyFromImageBrush does that
// itself. For a turned picture the order is size, rotate, then copyFromImageBrushRotate. Both
// copies blend into the selected blend buffer.
BrushState& brush() { return engine().brush; }

// Frees the pixels and zeroes the size together, so an empty picture does not keep an old width or
// height.
void releasePicture(BrushPicture& p) {
    release(p.pixels);
    p.width = p.height = 0;
}

// Reserves a picture of w x h pixels (false, and no picture, when it cannot be had).
bool reservePicture(BrushPicture& p, int32_t w, int32_t h) {
    // The old picture goes first, so a failed reservation leaves none. Callers that want to keep
    // it on bad input must check that input before calling.
    releasePicture(p);
    if (w < 1 || h < 1) return false;
    p.pixels = newShortUndoReduce(int64_t{w} * h * 4);
    if (!p.pixels) return false;
    p.width = w;
    p.height = h;
    return true;
}

// Widens RGBA32 bytes into RGBA64 elements (each byte times 256).
void widen(const uint8_t* src, uint16_t* dst, int64_t elements) {
    // The largest byte gives 255 * 256 = 65280, not the 65535 of byte257. Shifting right by 8
    // returns the original byte in both cases.
    for (int64_t i = 0; i < elements; ++i) dst[i] = static_cast<uint16_t>(src[i] << 8);
}

// The widening load through a temporary copy; a temporary that cannot be had
// fails the load rather than leave the picture unfilled.
bool widenThroughTemporary(const uint8_t* pixels, uint16_t* dst, int64_t elements) {
    uint8_t* tmp = newCharUndoReduce(elements);
    if (!tmp) return false;
    std::memcpy(tmp, pixels, static_cast<size_t>(elements));
    widen(tmp, dst, elements);
    release(tmp);
    return true;
}

// Clamps to 0..255 and repeats the byte in both halves of the element: 255 becomes 65535, 128
// becomes 32896, and -5 becomes 0.
uint16_t byte257(int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 255) * 257); }

// The selected blend buffer when it can hold an n x n picture.
uint16_t* blendTarget(int32_t w, int32_t h) {
    uint16_t* px = currentBlendPixels();
    const int32_t mb = engine().core.maxBrushSize;
    // The copy loops write without further bounds checks, so this test is what keeps them within
    // the brush size limit. An empty 0 x 0 picture passes it, which is why callers also test for
    // pixels.
    return (px && w <= mb && h <= mb) ? px : nullptr;
}

}  // namespace

int32_t loadImageBrush(const char* path) {
    return guarded("LoadImageBrush Excpt", int32_t{0}, [&]() -> int32_t {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        if (!readImageFileRGBA(path, pixels, w, h)) return 0;
        const int32_t mb = engine().core.maxBrushSize;
        // An unreadable or oversized image is refused before reservePicture, so the present image
        // brush survives it.
        if (w > mb || h > mb) return 0;
        BrushPicture& ib = brush().imageBrush;
        if (!reservePicture(ib, w, h)) return 0;
        if (!widenThroughTemporary(pixels.data(), ib.pixels, int64_t{w} * h * 4)) {
            // The block is reserved but unfilled here, so it is dropped rather than left to be
            // drawn.
            releasePicture(ib);
            return 0;
        }
        return 1;
    });
}

// No length comes with the pixels: the caller must supply w * h * 4 bytes, 16384 for a 64 x 64
// picture. They are widened into the engine's own block, so the caller's memory is not needed
// after the return.
int32_t loadImageBrushFromRGBA32(const uint8_t* pixels, int32_t w, int32_t h) {
    return guarded("LoadImageBrushFromRGBA32 Excpt", int32_t{0}, [&]() -> int32_t {
        const int32_t mb = engine().core.maxBrushSize;
        if (!pixels || w > mb || h > mb || w < 1 || h < 1) return 0;
        BrushPicture& ib = brush().imageBrush;
        if (!reservePicture(ib, w, h)) return 0;
        widen(pixels, ib.pixels, int64_t{w} * h * 4);
        return 1;
    });
}

int32_t loadImageBrushArray(const char* path) {
    return guarded("LoadImageBrushArray Excpt", int32_t{0}, [&]() -> int32_t {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        if (!readImageFileRGBA(path, pixels, w, h)) return 0;
        // Only the height is limited, because it is the side of a square frame; the strip itself
        // may be much wider than maxBrushSize.
        if (h > engine().core.maxBrushSize) return 0;
        BrushState& b = brush();
        BrushStrip& strip = b.brushStrip;
        release(strip.pixels);
        // Cleared before the steps that can fail, so copyFromImageBrushArray refuses a strip whose
        // load broke off.
        strip.width = strip.height = strip.frameCount = 0;
        // The frame until the first copy from the strip: transparent.
        if (!reservePicture(b.imageBrush, h, h)) return 0;
        std::fill(b.imageBrush.pixels, b.imageBrush.pixels + int64_t{h} * h * 4, uint16_t{0});
        strip.pixels = newShortUndoReduce(int64_t{w} * h * 4);
        if (!strip.pixels) return 0;
        if (!widenThroughTemporary(pixels.data(), strip.pixels, int64_t{w} * h * 4)) {
            release(strip.pixels);
            return 0;
        }
        strip.width = w;
        strip.height = h;
        // Counts whole frames: a 1030 x 250 strip has 4, with 30 columns left over. A strip
        // narrower than its height has 0, and copyFromImageBrushArray then returns without
        // copying.
        strip.frameCount = w / h;
        return 1;
    });
}

int32_t copyFromImageBrushArray(float position) {
    BrushState& b = brush();
    BrushPicture& ib = b.imageBrush;
    const BrushStrip& strip = b.brushStrip;
    if (!ib.pixels || !strip.pixels || strip.frameCount < 1) return 0;
    // A position at or past the end takes the last frame.
    // Limited before the truncation, so that no position converts out of range.
    const float f = strip.frameCount * position;
    // With 4 frames, position 0.5 gives f = 2 and frame 2, while 1.0 gives f = 4, which is limited
    // to frame 3. Negative positions and NaN fail both comparisons and take frame 0.
    const int32_t n = f >= static_cast<float>(strip.frameCount - 1) ? strip.frameCount - 1 : f > 0 ? static_cast<int32_t>(f) : 0;
    // The image brush may have been replaced by one of another size since the strip was loaded, so
    // rows and columns are both clipped to what the two share.
    const int32_t rows = std::min(ib.height, strip.height);
    // Frames are stepped by the image brush's width. In a strip 1000 wide, frame 3 has 1000 - 750
    // = 250 columns left for a brush 250 wide, but 100 for one 300 wide. A negative remainder
    // becomes 0, so nothing is read past the row.
    const int32_t cols = std::min<int64_t>(ib.width, int64_t{strip.width} - int64_t{n} * ib.width) > 0
                             ? static_cast<int32_t>(std::min<int64_t>(ib.width, int64_t{strip.width} - int64_t{n} * ib.width))
                             : 0;
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(ib.pixels + int64_t{r} * ib.width * 4,
                    strip.pixels + (int64_t{r} * strip.width + int64_t{n} * ib.width) * 4,
                    static_cast<size_t>(cols) * 8);
    return n;
}

int32_t fillImageBrush(int32_t r, int32_t g, int32_t b) {
    return guarded("FillImageBrush Excpt", int32_t{0}, [&]() -> int32_t {
        BrushPicture& ib = brush().imageBrush;
        const int32_t n = tipSize();
        if (!reservePicture(ib, n, n)) return 0;
        const uint16_t px[4] = {byte257(r), byte257(g), byte257(b), 65535};
        for (int64_t i = 0; i < int64_t{n} * n; ++i) std::memcpy(ib.pixels + i * 4, px, 8);
        return 1;
    });
}

int32_t colorImageBrush(int32_t r, int32_t g, int32_t b) {
    return guarded("ColorImageBrush Excpt", int32_t{0}, [&]() -> int32_t {
        BrushPicture& ib = brush().imageBrush;
        if (!ib.pixels) {
            const int32_t n = tipSize();
            if (!reservePicture(ib, n, n)) return 0;
            // With no picture yet, an opaque square of the tip size stands in, so the result is a
            // solid square of the colour.
            std::fill(ib.pixels, ib.pixels + int64_t{n} * n * 4, uint16_t{65535});
        }
        const uint16_t c[3] = {byte257(r), byte257(g), byte257(b)};
        // Six bytes cover the three colour channels and leave the fourth, alpha, as it was, which
        // keeps the picture's shape.
        for (int64_t i = 0; i < int64_t{ib.width} * ib.height; ++i) std::memcpy(ib.pixels + i * 4, c, 6);
        return 1;
    });
}

int32_t copyToImageBrush() {
    return guarded("CopyToImageBrush Excpt", int32_t{0}, [&]() -> int32_t {
        BrushPicture& ib = brush().imageBrush;
        const int32_t n = tipSize();
        if (!reservePicture(ib, n, n)) return 0;
        const uint16_t* src = currentBlendPixels();
        if (!src) {
            // The previous picture is already gone and the new block is unfilled, so it is made
            // transparent even though the call reports 0.
            std::fill(ib.pixels, ib.pixels + int64_t{n} * n * 4, uint16_t{0});
            return 0;
        }
        // The stride counts 16-bit elements, not bytes or pixels. The buffer's rows are spaced by
        // it, while the picture's rows are packed at n * 4.
        const int32_t stride = engine().core.brushRowStride;
        for (int32_t r = 0; r < n; ++r)
            std::memcpy(ib.pixels + int64_t{r} * n * 4, src + int64_t{r} * stride, static_cast<size_t>(n) * 8);
        return 1;
    });
}

int32_t sizeImageBrush() {
    return guarded("SizeImageBrush Excpt", int32_t{0}, [&]() -> int32_t {
        BrushState& b = brush();
        const BrushPicture& ib = b.imageBrush;
        BrushPicture& sb = b.sizedBrush;
        if (!ib.pixels) return 0;
        const int32_t n = tipSize();
        // The block is reused while the tip size is unchanged. Comparing the width is enough
        // because the sized picture is reserved as a square.
        if (sb.pixels && sb.width != n) releasePicture(sb);
        bool ok = true;
        if (!sb.pixels) ok = reservePicture(sb, n, n);
        if (ok) {
            if (ib.width == n && ib.height == n)
                std::memcpy(sb.pixels, ib.pixels, static_cast<size_t>(n) * n * 8);
            else
                tk::resampleSmall(reinterpret_cast<const uint8_t*>(ib.pixels), ib.width, ib.height, ib.width * 8,
                                  reinterpret_cast<uint8_t*>(sb.pixels), n, n, n * 8, 8);
        }
        // The turned copy is derived from the sized pixels, so it must be rebuilt even when the
        // size stayed the same.
        b.rotatedBrush.prepared = 0;
        return ok ? 1 : 0;
    });
}

int32_t copyFromImageBrush(int32_t opacity) {
    // The result is not checked. With no image brush, sizing returns early and a sized picture
    // from before is still used.
    sizeImageBrush();
    const BrushPicture& sb = brush().sizedBrush;
    uint16_t* buf = blendTarget(sb.width, sb.height);
    if (!sb.pixels || !buf) return 0;
    // The weight belongs to what the buffer already holds: 0 replaces it, 50 gives k = 127, and
    // 100 gives k = 255, which leaves the picture no share.
    const int64_t k = static_cast<int64_t>(opacity * 2.559);
    const int32_t stride = engine().core.brushRowStride;
    for (int32_t r = 0; r < sb.height; ++r)
        for (int32_t c = 0; c < sb.width; ++c) {
            const uint16_t* S = sb.pixels + (int64_t{r} * sb.width + c) * 4;
            uint16_t* B = buf + int64_t{r} * stride + c * 4;
            // k = 0 copies directly, because the formula would darken: 65280 * 255 >> 8 is 65025.
            // The clamp covers opacities outside 0..100, where one of the weights turns negative.
            for (int i = 0; i < 4; ++i)
                B[i] = k != 0 ? static_cast<uint16_t>(std::clamp<int64_t>((k * B[i] + S[i] * (255 - k)) >> 8, 0, 65535))
                              : S[i];
        }
    return 1;
}

int32_t rotateImageBrush(int32_t angle) {
    return guarded("RotateImageBrush Excpt", int32_t{0}, [&]() -> int32_t {
        BrushState& b = brush();
        const BrushPicture& sb = b.sizedBrush;
        RotatedBrush& rb = b.rotatedBrush;
        if (!sb.pixels) return 0;
        const int32_t w = sb.width, h = sb.height;
        const int64_t bytes = int64_t{w} * h * 4;
        // While prepared is set, the 8-bit source still matches the sized picture, so turning to
        // another angle skips the conversion. Each turn starts from that source, so losses do not
        // build up over repeated calls.
        if (!(rb.prepared && rb.source && rb.turned)) {
            if (rb.width != w || rb.height != h) {
                release(rb.source);
                release(rb.turned);
            }
            // Blocks of an unchanged size are kept and refilled. The null tests rely on release
            // having cleared the pointers it freed.
            if (!rb.source) rb.source = newCharUndoReduce(bytes);
            if (!rb.turned) {
                rb.turned = newCharUndoReduce(bytes);
                if (rb.turned) std::memset(rb.turned, 0, static_cast<size_t>(bytes));
            }
            rb.width = w;
            rb.height = h;
            if (!rb.source || !rb.turned) {
                rb.prepared = 0;
                return 0;
            }
            for (int64_t i = 0; i < bytes; ++i) rb.source[i] = static_cast<uint8_t>(sb.pixels[i] >> 8);
            rb.prepared = 1;
        }
        uint8_t* P = newCharUndoReduce(int64_t{w} * h);
        if (!P) return 0;
        const int64_t pixels = int64_t{w} * h;
        // The alpha is turned on its own through a colour channel.
        for (int64_t i = 0; i < pixels; ++i) P[i] = rb.source[i * 4 + 3];
        // The first pass carries alpha in channel 0; the turned values are collected in P before
        // the buffer is overwritten for the colour pass.
        for (int64_t i = 0; i < pixels; ++i) rb.turned[i * 4] = P[i];
        auto turn = [&]() -> bool {
            tk::EffectScript chain;
            if (!chain.addEffect(51, 1)) return false;
            // The angle is passed reversed, so 90 goes in as 270.
            chain.setEffectValue(0, 3, 360 - angle);
            chain.setEffectValue(0, 4, 100);
            return chain.executeOnImage(rb.turned, w, h) != 0;
        };
        // If this pass fails, P still holds the unturned alpha.
        if (turn())
            for (int64_t i = 0; i < pixels; ++i) P[i] = rb.turned[i * 4];
        // The second pass turns the colours from a fresh copy of the source. Its own alpha result
        // is then replaced by P; if the pass fails, the buffer stays as this copy.
        std::memcpy(rb.turned, rb.source, static_cast<size_t>(bytes));
        if (turn())
            for (int64_t i = 0; i < pixels; ++i) rb.turned[i * 4 + 3] = P[i];
        release(P);
        return 1;
    });
}

int32_t copyFromImageBrushRotate(int32_t opacity) {
    const RotatedBrush& rb = brush().rotatedBrush;
    uint16_t* buf = blendTarget(rb.width, rb.height);
    // Does not rotate by itself: without a rotateImageBrush since the last sizing, prepared is 0
    // and nothing is drawn.
    if (!rb.prepared || !rb.turned || !buf) return 0;
    const int64_t k = static_cast<int64_t>(opacity * 2.559);
    const int32_t stride = engine().core.brushRowStride;
    for (int32_t r = 0; r < rb.height; ++r)
        for (int32_t c = 0; c < rb.width; ++c) {
            const uint8_t* T = rb.turned + (int64_t{r} * rb.width + c) * 4;
            uint16_t* B = buf + int64_t{r} * stride + c * 4;
            // The turned picture holds bytes, so (255 - k) * T is already on the 16-bit scale and
            // only the buffer's term is shifted. With k = 127, T = 255 and an empty buffer, the
            // result is 128 * 255 = 32640.
            for (int i = 0; i < 4; ++i)
                B[i] = static_cast<uint16_t>(
                    k != 0 ? std::clamp<int64_t>(((k * B[i]) >> 8) + (255 - k) * T[i], 0, 65535) : T[i] * 256);
        }
    return 1;
}

int32_t saveImageBrush(const char* path) {
    return guarded("SaveImageBrush Excpt", int32_t{0}, [&]() -> int32_t {
        const BrushPicture& ib = brush().imageBrush;
        if (!ib.pixels) return 0;
        tk::Dest dest = tk::openFileDest(path);
        if (!dest) return 0;
        const int64_t bytes = int64_t{ib.width} * ib.height * 4;
        int32_t ok = 0;
        if (uint8_t* px = newCharUndoReduce(bytes)) {
            // Keeps the high byte of each element, which undoes the widening done on load.
            for (int64_t i = 0; i < bytes; ++i) px[i] = static_cast<uint8_t>(ib.pixels[i] >> 8);
            tk::Resolution res;
            res.x = res.y = 2834;
            res.unit = 1;
            ok = tk::writePNG(dest.get(), px, ib.width, ib.height, int64_t{ib.width} * 4, 4, &res);
            release(px);
        }
        // The close is attempted only after a successful write, and its result counts too, so 1
        // means that both succeeded.
        return ok && tk::closeDest(dest) ? 1 : 0;
    });
}

}  // namespace cvl

namespace cvl {

// Sizes, frame count and the prepared flag are reset along with the blocks, so later calls find
// every stage empty and do not trust old dimensions.
void releaseImageBrushBlocks() {
    BrushState& b = engine().brush;
    release(b.imageBrush.pixels);
    b.imageBrush.width = b.imageBrush.height = 0;
    release(b.sizedBrush.pixels);
    b.sizedBrush.width = b.sizedBrush.height = 0;
    release(b.rotatedBrush.source);
    release(b.rotatedBrush.turned);
    b.rotatedBrush.width = b.rotatedBrush.height = 0;
    b.rotatedBrush.prepared = 0;
    release(b.brushStrip.pixels);
    b.brushStrip.width = b.brushStrip.height = b.brushStrip.frameCount = 0;
}

}  // namespace cvl
