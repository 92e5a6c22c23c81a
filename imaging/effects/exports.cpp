// C exports of the effect families that a host may also call directly.
#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/effects/tone.h"
#include "imaging/work_buffers.h"
#include "toolkit/quantize.h"
#include "toolkit/smooth.h"

using namespace cvl;

namespace {
// Width x height blocks of a host: both positive and the bytes countable.
bool hostSize(int32_t width, int32_t height, int32_t bytesPerPixel) {
    // The product is taken in 64 bits and compared with a divided limit, so neither side can
    // overflow. With 4 bytes a pixel the most accepted is 536,870,912 pixels, which is exactly
    // 2^31 bytes.
    return width > 0 && height > 0 && int64_t(width) * height <= (int64_t(1) << 31) / bytesPerPixel;
}
}  // namespace

CVL_EXPORT void CVL_ProcessBuffer_HSLAdjust(uint8_t* pixels, int32_t width, int32_t height, int32_t hue,
                                            int32_t saturation, int32_t lightness) {
    guardedVoid("CVL_ProcessBuffer_HSLAdjust Excpt", [&] {
        // Works in place on the host's own block. A null pointer or an unusable size returns with
        // nothing changed and no message from here.
        if (pixels && hostSize(width, height, 4)) fx::hslAdjust(pixels, width, height, hue, saturation, lightness, false);
    });
}

CVL_EXPORT void CVL_ProcessBuffer_HSVAdjust(uint8_t* pixels, int32_t width, int32_t height, int32_t hue,
                                            int32_t saturation, int32_t value) {
    guardedVoid("CVL_ProcessBuffer_HSVAdjust Excpt", [&] {
        // The same routine serves both colour models: the last argument is true here for HSV and
        // false in the HSL export.
        if (pixels && hostSize(width, height, 4)) fx::hslAdjust(pixels, width, height, hue, saturation, value, true);
    });
}

CVL_EXPORT int32_t CVL_IPLPhotoPop(int32_t amount, double saturation, int32_t flag) {
    return guarded("IPLPhotoPop Excpt", int32_t{0}, [&]() -> int32_t {
        ImagingState& im = engine().imaging;
        // The steps run on the engine's shared buffers, so both must pass this test before an
        // EffectCall is built.
        if (!isCurrent(im.srcBuffer32, 4) || !isCurrent(im.dstBuffer32, 4)) return 0;
        fx::EffectCall call(fx::EffectArgs{});
        try {
            return fx::photoPopSteps(call, amount, saturation, flag);
        } catch (const fx::SkipEffect&) {
            // This direct call catches SkipEffect itself, so a temporary block that cannot be had
            // becomes the result 0.
            return 0;
        }
    });
}

CVL_EXPORT int32_t CVL_CreatePalFromRGB(const uint8_t* pixels, int32_t width, int32_t height, int32_t colors,
                                        uint8_t* palette) {
    return guarded("CreatePalFromRGB Excpt", int32_t{0}, [&]() -> int32_t {
        if (!pixels || !palette || !hostSize(width, height, 3) || colors < 1) return 0;
        // The index plane holds one byte a pixel, which can name at most 256 entries; a request
        // for 1000 colours becomes 256.
        const int32_t wanted = std::min(colors, 256);
        // The quantizer needs somewhere to write its indices, but the host gets only the palette
        // and the count, so the plane is freed again below.
        uint8_t* indices = newCharUndoReduce(int64_t(width) * height);
        if (!indices) return 0;
        const int32_t used = tk::quantizeRGBTo8Bit(pixels, width, height, int64_t(width) * 3, indices, width, wanted,
                                                   palette, 0);
        freeBlock(indices);
        return used;
    });
}

CVL_EXPORT void CVL_BlurMoreBufferRGB24(uint8_t* pixels, int32_t width, int32_t height, int32_t amount,
                                        int32_t strength) {
    guardedVoid("BlurMoreBuffer Excpt", [&] {
        if (!pixels || !hostSize(width, height, 3)) return;
        const int64_t bytes = int64_t(width) * height * 3;
        uint8_t* temp = newCharUndoReduce(bytes);
        if (!temp) return;
        // The blur writes to a separate block that is copied back only on success, so a failure
        // leaves the host's pixels untouched. The amount is divided as an integer: 12 gives 2, and
        // 1 to 4 give 0. A strength of 50 becomes 0.5.
        if (tk::blurMore(tk::packed(pixels, width, height, 3), tk::packed(temp, width, height, 3), amount / 5,
                         strength * 0.01, 15))
            std::memcpy(pixels, temp, size_t(bytes));
        freeBlock(temp);
    });
}
