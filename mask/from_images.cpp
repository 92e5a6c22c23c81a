// The mask from host images: pixels that pass a test (a colour, a range of
// colour, alpha, luminance, hue or HSL, a difference, a flood map) take a value;
// the others keep theirs. Images are canvas-sized and packed.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/colour.h"
#include "core/engine.h"
#include "mask/mask_plane.h"

using namespace cvl;

namespace {

// Writes `value` to every mask pixel whose image pixel (bpp bytes, packed)
// passes the test.
template <class Test>
int32_t markWhere(const uint8_t* image, int bpp, uint16_t value, Test&& test) {
    // A null image is the one failure reported here. Without a mask the count is 0, so the null
    // plane is never touched and the call still returns 1.
    if (!image) return 0;
    uint16_t* m = engine().mask.maskPlane;
    const int64_t n = maskValueCount();
    for (int64_t i = 0; i < n; ++i)
        if (test(image + i * bpp)) m[i] = value;
    return 1;
}

// A percentage as 0..256 levels (tolerances past 100 % reach every value).
int64_t levels(int32_t percent) { return static_cast<int64_t>(percent * 2.56); }

// Rounds towards minus infinity, where plain division rounds towards zero: -4 gives -((4 + 2) / 3)
// = -2 instead of -1.
int64_t floorDiv3(int64_t v) { return v >= 0 ? v / 3 : -((-v + 2) / 3); }

// Hue h against the reference h0 within t degrees, around the circle.
bool hueWithin(double h, double h0, double t) {
    // The second and third tests cover the wrap at 0/360. With t = 20, h = 350 against h0 = 10
    // passes by the third (350 - 360 - 10 = -20), and h = 10 against h0 = 350 by the second (10 -
    // (-10) = 20).
    return std::fabs(h - h0) <= t || std::fabs(h - (h0 - 360.0)) <= t || std::fabs(h - 360.0 - h0) <= t;
}

}  // namespace

// Here the value goes into the plane directly, cut to 16 bits, without the strength conversion the
// other exports use.
CVL_EXPORT int32_t CVL_CreateMaskFromDiff_RGBA32(const uint8_t* imageA, const uint8_t* imageB, int32_t value) {
    if (!imageA || !imageB) return 0;
    uint16_t* m = engine().mask.maskPlane;
    // All four bytes are compared, so a pixel that differs in alpha alone is marked too.
    for (int64_t i = 0, n = maskValueCount(); i < n; ++i)
        if (std::memcmp(imageA + 4 * i, imageB + 4 * i, 4) != 0) m[i] = static_cast<uint16_t>(value);
    return 1;
}

CVL_EXPORT int32_t CVL_CreateMaskFromRGBAImageColor(const uint8_t* image, int32_t r, int32_t g, int32_t b,
                                                     int32_t strength) {
    // Strength 0 writes 0xFF00, 128 writes 0x7F00 and 255 writes 0. Alpha plays no part in the
    // match, and a component outside 0..255 matches no pixel.
    return markWhere(image, 4, matchValue(strength),
                     [=](const uint8_t* p) { return p[0] == r && p[1] == g && p[2] == b; });
}

CVL_EXPORT int32_t CVL_CreateMaskFromRGB24ImageColor(const uint8_t* image, int32_t r, int32_t g, int32_t b,
                                                      int32_t strength) {
    return markWhere(image, 3, matchValue(strength),
                     [=](const uint8_t* p) { return p[0] == r && p[1] == g && p[2] == b; });
}

CVL_EXPORT int32_t CVL_CreateMaskFromFloodMask(const uint8_t* map, int32_t strength) {
    // The map has one byte per pixel, and exactly 1 passes; other nonzero bytes leave the mask as
    // it was.
    return markWhere(map, 1, matchValue(strength), [](const uint8_t* p) { return p[0] == 1; });
}

CVL_EXPORT int32_t CVL_CreateMaskFromRGBAImageColorRange(const uint8_t* image, int32_t r, int32_t g, int32_t b,
                                                          int32_t tolerance, int32_t strength) {
    // The fraction is dropped: a tolerance of 10 gives 25.6, so 25 levels either way.
    const int64_t t = levels(tolerance);
    return markWhere(image, 4, matchValue(strength), [=](const uint8_t* p) {
        // Each channel is tested on its own, so the accepted colours form a box around the
        // reference. The 64-bit operands keep the subtraction from overflowing for extreme
        // arguments.
        return std::llabs(p[0] - int64_t{r}) <= t && std::llabs(p[1] - int64_t{g}) <= t &&
               std::llabs(p[2] - int64_t{b}) <= t;
    });
}

CVL_EXPORT int32_t CVL_CreateMaskFromRGBAImageAlphaRange(const uint8_t* image, int32_t alpha, int32_t tolerance,
                                                          int32_t strength) {
    const int64_t t = levels(tolerance);
    return markWhere(image, 4, matchValue(strength),
                     [=](const uint8_t* p) { return std::llabs(p[3] - int64_t{alpha}) <= t; });
}

CVL_EXPORT int32_t CVL_CreateMaskFromRGBAImageLuminanceRange(const uint8_t* image, int32_t r, int32_t g, int32_t b,
                                                              int32_t tolerance, int32_t strength) {
    const int64_t t = levels(tolerance);
    // The sum is widened before adding, so large arguments cannot overflow. A reference of (200,
    // 100, 50) gives 350 / 3 = 116, and with tolerance 10 pixel means from 91 to 141 pass.
    const int64_t reference = floorDiv3(int64_t{r} + g + b);
    return markWhere(image, 4, matchValue(strength), [=](const uint8_t* p) {
        // Luminance here is the unweighted mean of the three channels.
        return std::llabs((p[0] + p[1] + p[2]) / 3 - reference) <= t;
    });
}

CVL_EXPORT int32_t CVL_CreateMaskFromRGBAImageHueRange(const uint8_t* image, int32_t r, int32_t g, int32_t b,
                                                        int32_t tolerance, int32_t strength) {
    return guarded("CreateMaskFromRGBAImageHueRange Excpt", int32_t{0}, [&] {
        // Turns the percentage into whole degrees, with 100 meaning 180, half the circle. The
        // fraction is cut off: 3 gives 5.4, so 5 degrees.
        const double t = static_cast<double>(static_cast<int64_t>(tolerance * 1.8));
        double h0, s0, v0;
        rgbToHsv(r, g, b, h0, s0, v0);
        return markWhere(image, 4, matchValue(strength), [=](const uint8_t* p) {
            double h, s, v;
            rgbToHsv(p[0], p[1], p[2], h, s, v);
            // Saturation and value are computed but do not count, so dark and pale pixels of the
            // same hue pass alike.
            return hueWithin(h, h0, t);
        });
    });
}

CVL_EXPORT int32_t CVL_CreateMaskFromRGBAImageHSLRange(const uint8_t* image, int32_t r, int32_t g, int32_t b,
                                                        double hueTolerance, double satTolerance, double lumTolerance,
                                                        int32_t strength) {
    return guarded("CreateMaskFromRGBAImageHSLRange Excpt", int32_t{0}, [&] {
        // The hue tolerance is a fraction of half the circle, not a percentage, and is not
        // rounded: 0.1 allows 18 degrees either way.
        const double t = hueTolerance * 180.0;
        double h0, s0, l0;
        rgbToHsl(r, g, b, h0, s0, l0);
        return markWhere(image, 4, matchValue(strength), [=](const uint8_t* p) {
            double h, s, l;
            rgbToHsl(p[0], p[1], p[2], h, s, l);
            // All three tests must pass. The saturation and luminance tolerances are used
            // unscaled, in the units that rgbToHsl returns.
            return hueWithin(h, h0, t) && std::fabs(s - s0) <= satTolerance && std::fabs(l - l0) <= lumTolerance;
        });
    });
}
