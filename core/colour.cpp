// Colour-model conversions and the free-colour search.
#include "core/colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/parallel.h"

namespace cvl {

namespace {

// Channel x 255 truncated toward zero, kept within a byte.
inline int toByte(double c) {
    // NaN fails the comparison and becomes 0, and values of 1.0 or more stop at 255, so the cast
    // never sees a number an int cannot hold. 0.5 gives 127.5 and so 127.
    const double v = c * 255.0;
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<int>(v);
}

// Returns one of its arguments unchanged, which is why the hue code may test r == mx with exact
// equality.
template <class T>
inline T max3(T a, T b, T c) {
    T m = a;
    if (b > m) m = b;
    if (c > m) m = c;
    return m;
}
template <class T>
inline T min3(T a, T b, T c) {
    T m = a;
    if (b < m) m = b;
    if (c < m) m = c;
    return m;
}

// One channel of HSL to RGB from a shifted hue.
inline double hslValue(double m1, double m2, double x) {
    // One wrap is enough because callers shift a hue of 0..360 by at most 120 either way. Hue 300
    // shifted by +120 is 420, wraps to 60 and yields m2.
    if (x < 0.0) x += 360.0;
    else if (x > 360.0) x -= 360.0;
    // The channel climbs from m1 to m2 over 60 degrees, holds m2 until 180, falls back by 240 and
    // rests at m1 for the remainder of the circle.
    if (x < 60.0) return m1 + (m2 - m1) * x / 60.0;
    if (x < 180.0) return m2;
    if (x < 240.0) return m1 + (m2 - m1) * (240.0 - x) / 60.0;
    return m1;
}
inline float hslValueF(float m1, float m2, float x) {
    if (x < 0.0f) x += 360.0f;
    else if (x > 360.0f) x -= 360.0f;
    if (x < 60.0f) return m1 + (m2 - m1) * x / 60.0f;
    if (x < 180.0f) return m2;
    if (x < 240.0f) return m1 + (m2 - m1) * (240.0f - x) / 60.0f;
    return m1;
}

// Undoes the sRGB transfer curve and scales to 0..100, the range the XYZ weights and the white
// point work in.
inline double linearise(double c) {
    return (c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92) * 100.0;
}
// Applies the sRGB curve to a linear value in 0..1. Negative values take the straight branch, so
// pow never gets a negative base; toByte then turns them into 0.
inline double compand(double c) {
    return c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
}
inline double labF(double t) { return t > 0.008856 ? std::pow(t, 1.0 / 3.0) : 7.787 * t + 16.0 / 116.0; }
// Cubing first lets the inverse pick its branch with the same 0.008856 threshold labF uses. A
// negative f has a negative cube and takes the linear branch.
inline double labFInverse(double f) {
    const double cube = std::pow(f, 3.0);
    return cube > 0.008856 ? cube : (f - 16.0 / 116.0) / 7.787;
}

constexpr double kWhiteX = 95.047, kWhiteY = 100.0, kWhiteZ = 108.883;

}  // namespace

void rgbToHsv(int r8, int g8, int b8, double& h, double& s, double& v) {
    const double r = r8 * kByteToUnit, g = g8 * kByteToUnit, b = b8 * kByteToUnit;
    const double mx = max3(r, g, b), mn = min3(r, g, b), d = mx - mn;
    v = mx;
    // Equal bytes scale to equal doubles, so the exact test finds every grey. It also covers
    // black, where d / mx would be 0 / 0.
    if (d == 0.0) {
        h = -1.0;
        s = 0.0;
        return;
    }
    s = d / mx;
    // The largest channel picks the 120-degree third and the other two give the offset within it.
    // For 255, 0, 128 the quotient is about -0.5, so -30 degrees, which the wrap below turns into
    // about 330.
    if (r == mx) h = (g - b) / d;
    else if (g == mx) h = (b - r) / d + 2.0;
    else h = (r - g) / d + 4.0;
    h *= 60.0;
    if (h < 0.0) h += 360.0;
}

void hsvToRgb(double h, double s, double v, int& r, int& g, int& b) {
    // Grey is settled before the hue is read, so the -1 that rgbToHsv stores for it does no harm.
    if (s == 0.0) {
        r = g = b = toByte(v);
        return;
    }
    // 360 would give sector 6 and fall into the default case with f = 0, producing magenta instead
    // of red.
    if (h == 360.0) h = 0.0;
    const double hp = h / 60.0;
    const double fi = std::floor(hp);
    const double f = hp - fi;
    // p is the lowest channel, q the falling one and t the rising one. Hue 90 with s = v = 1 has
    // sector 1 and f = 0.5, so q = 0.5 and the result is 127, 255, 0.
    const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double rr, gg, bb;
    switch (static_cast<int>(fi)) {
        case 0: rr = v; gg = t; bb = p; break;
        case 1: rr = q; gg = v; bb = p; break;
        case 2: rr = p; gg = v; bb = t; break;
        case 3: rr = p; gg = q; bb = v; break;
        case 4: rr = t; gg = p; bb = v; break;
        default: rr = v; gg = p; bb = q; break;
    }
    r = toByte(rr);
    g = toByte(gg);
    b = toByte(bb);
}

void rgbToHsl(int r8, int g8, int b8, double& h, double& s, double& l) {
    const double r = r8 * kByteToUnit, g = g8 * kByteToUnit, b = b8 * kByteToUnit;
    const double mx = max3(r, g, b), mn = min3(r, g, b), d = mx - mn;
    l = (mx + mn) / 2.0;
    if (d == 0.0) {
        h = 0.0;
        s = 0.0;
        return;
    }
    // Neither divisor can be zero here: d is non-zero, so the channels are neither all 0 nor all
    // 1.
    s = l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    // Each term grows as its channel falls below the maximum, from 1/2 up to 2/3. Pure green has
    // dR = dB = 2/3, so h = 1/3 and the final scaling gives 120.
    const double dR = ((mx - r) / 6.0 + d / 2.0) / d;
    const double dG = ((mx - g) / 6.0 + d / 2.0) / d;
    const double dB = ((mx - b) / 6.0 + d / 2.0) / d;
    if (r == mx) h = dB - dG;
    else if (g == mx) h = 1.0 / 3.0 + dR - dB;
    else h = 2.0 / 3.0 + dG - dR;
    // Red as maximum with blue above green gives a negative hue: 255, 0, 255 yields 1/2 - 2/3 =
    // -1/6, which wraps to 5/6, or 300 degrees.
    if (h < 0.0) h += 1.0;
    if (h > 1.0) h -= 1.0;
    h *= 360.0;
}

void hslToRgb(double h, double s, double l, int& r, int& g, int& b) {
    if (s == 0.0) {
        r = g = b = toByte(l);
        return;
    }
    // m2 and m1 are the highest and lowest channel values, placed so that their mean is l. With l
    // = 0.5 and s = 1 they are 1 and 0.
    const double m2 = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    r = toByte(hslValue(m1, m2, h + 120.0));
    g = toByte(hslValue(m1, m2, h));
    b = toByte(hslValue(m1, m2, h - 120.0));
}

// Follows the steps of rgbToHsl in float, but takes channels already scaled to 0..1.
void rgbToHslF(float r, float g, float b, float& h, float& s, float& l) {
    const float mx = max3(r, g, b), mn = min3(r, g, b), d = mx - mn;
    l = (mx + mn) / 2.0f;
    if (d == 0.0f) {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    s = l < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    constexpr float kSixth = 0.16666667f;
    const float dR = ((mx - r) * kSixth + d / 2.0f) / d;
    const float dG = ((mx - g) * kSixth + d / 2.0f) / d;
    const float dB = ((mx - b) * kSixth + d / 2.0f) / d;
    if (r == mx) h = dB - dG;
    else if (g == mx) h = 0.33333334f + dR - dB;
    else h = 0.66666669f + dG - dR;
    if (h < 0.0f) h += 1.0f;
    if (h > 1.0f) h -= 1.0f;
    h *= 360.0f;
}

// Unlike hslToRgb, the channels stay floats and are neither clamped nor truncated.
void hslToRgbF(float h, float s, float l, float& r, float& g, float& b) {
    if (s == 0.0f) {
        r = g = b = l;
        return;
    }
    const float m2 = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
    const float m1 = 2.0f * l - m2;
    r = hslValueF(m1, m2, h + 120.0f);
    g = hslValueF(m1, m2, h);
    b = hslValueF(m1, m2, h - 120.0f);
}

void rgbToXyz(int r8, int g8, int b8, double& x, double& y, double& z) {
    const double r = linearise(r8 * kByteToUnit);
    const double g = linearise(g8 * kByteToUnit);
    const double b = linearise(b8 * kByteToUnit);
    x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    // These weights sum to 1, so white, linearised to 100 a channel, gets y = 100.
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    if (x < 0.0) x = 0.0;
    if (y < 0.0) y = 0.0;
    if (z < 0.0) z = 0.0;
}

void xyzToRgb(double X, double Y, double Z, int& r, int& g, int& b) {
    // Back to 0..1, the scale compand expects. Colours outside the RGB range leave channels below
    // 0 or above 1, which toByte clips one by one.
    const double x = X / 100.0, y = Y / 100.0, z = Z / 100.0;
    const double rr = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double gg = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double bb = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    r = toByte(compand(rr));
    g = toByte(compand(gg));
    b = toByte(compand(bb));
}

void xyzToLab(double X, double Y, double Z, double& L, double& a, double& bb) {
    const double fx = labF(X / kWhiteX), fy = labF(Y / kWhiteY), fz = labF(Z / kWhiteZ);
    // Black has fy = 16/116 and so L = 0; the reference white has fy = 1 and L = 100, with a and
    // bb both 0.
    L = 116.0 * fy - 16.0;
    a = 500.0 * (fx - fy);
    bb = 200.0 * (fy - fz);
}

void labToXyz(double L, double a, double bb, double& X, double& Y, double& Z) {
    // Inverts the L formula first, since fx and fz are offsets from fy. L = 50 gives fy = 0.569
    // and Y = 18.4.
    const double fy = (L + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - bb / 200.0;
    X = kWhiteX * labFInverse(fx);
    Y = kWhiteY * labFInverse(fy);
    Z = kWhiteZ * labFInverse(fz);
    if (X < 0.0) X = 0.0;
    if (Y < 0.0) Y = 0.0;
    if (Z < 0.0) Z = 0.0;
}

void rgbToLab(int r, int g, int b, double& L, double& a, double& bb) {
    double x, y, z;
    rgbToXyz(r, g, b, x, y, z);
    xyzToLab(x, y, z, L, a, bb);
}

void labToRgb(double L, double a, double bb, int& r, int& g, int& b) {
    double x, y, z;
    labToXyz(L, a, bb, x, y, z);
    xyzToRgb(x, y, z, r, g, b);
}

void rgbToCmyk(int r8, int g8, int b8, double& C, double& M, double& Y, double& K) {
    const double c = 1.0 - r8 * kByteToUnit, m = 1.0 - g8 * kByteToUnit, y = 1.0 - b8 * kByteToUnit;
    double k = 1.0;
    if (c < k) k = c;
    if (m < k) k = m;
    if (y < k) k = y;
    // Pure black: the division below would be 0 / 0, so the inks are set to 0 and K alone carries
    // the colour.
    if (k == 1.0) {
        C = M = Y = 0.0;
    } else {
        // Removes the shared black and rescales the rest. For 128, 64, 64, k is 0.498, giving C =
        // 0 and M = Y = 0.5.
        C = (c - k) / (1.0 - k);
        M = (m - k) / (1.0 - k);
        Y = (y - k) / (1.0 - k);
    }
    K = k;
}

void cmykToRgb(double C, double M, double Y, double K, int& r, int& g, int& b) {
    // Adds the black back to each ink; K = 1 gives black whatever C, M and Y hold.
    const double c = K + (1.0 - K) * C, m = K + (1.0 - K) * M, y = K + (1.0 - K) * Y;
    r = toByte(1.0 - c);
    g = toByte(1.0 - m);
    b = toByte(1.0 - y);
}

namespace {

// The first free colour with blue 0, or -1 when the image uses all 65,536 of
// them. Those colours come first in the search order, and most images leave
// one free, so one parallel pass marking only them usually settles it. Each
// chunk of rows marks its own table; the tables are merged afterwards, which
// gives the same bits whatever the schedule.
int32_t freeColourWithBlueZero(const uint8_t* image, int32_t width, int32_t height) {
    constexpr int kWords = 65536 / 64;
    // A chunk holds about 2^20 pixels, at least one row: width 4096 gives 256 rows. The width must
    // be positive, which freeColour checks first.
    const int grain = std::max(1, (1 << 20) / width);
    std::vector<std::vector<uint64_t>> tables(static_cast<size_t>(parallel_chunk_count(height, grain)));
    parallel_chunks(height, grain, [&](int chunk, int y0, int y1) {
        std::vector<uint64_t> used(kWords, 0);
        const uint8_t* p = image + int64_t{y0} * width * 4;
        for (int64_t i = 0, n = int64_t{y1 - y0} * width; i < n; ++i, p += 4)
            if (p[2] == 0) {
                // Green sits above red, so ascending keys follow the search order and the lowest
                // clear bit is the answer.
                const uint32_t key = (uint32_t{p[1]} << 8) | p[0];
                used[key >> 6] |= uint64_t{1} << (key & 63);
            }
        tables[static_cast<size_t>(chunk)] = std::move(used);
    });
    for (int word = 0; word < kWords; ++word) {
        uint64_t bits = 0;
        for (const auto& t : tables) bits |= t[static_cast<size_t>(word)];
        // The test guarantees a set bit in ~bits, as the count of trailing zeros is undefined for
        // 0. Word 4, bit 3 gives 259: red 3, green 1.
        if (bits != ~uint64_t{0}) return word * 64 + __builtin_ctzll(~bits);
    }
    return -1;
}

}  // namespace

int32_t freeColour(const uint8_t* image, int32_t width, int32_t height) {
    if (!image || width <= 0 || height <= 0) return 0;  // no pixels: red 0 is free
    const int64_t count = int64_t{width} * height;
    // Large images first try the colours with blue 0 in parallel.
    if (count >= (int64_t{1} << 18))
        if (const int32_t quick = freeColourWithBlueZero(image, width, height); quick >= 0) return quick;
    // One pass marks every colour in a table of 2^24 bits; the first unmarked
    // colour in blue-green-red order is the same as the per-pair scan finds.
    auto* used = static_cast<uint64_t*>(systemAlloc((1u << 24) / 8));
    // A failed allocation is not an error: control drops to the slower scan below, which needs
    // only 256 flags on the stack.
    if (used) {
        std::memset(used, 0, (1u << 24) / 8);
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t* p = image + i * 4;
            const uint32_t key = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            used[key >> 6] |= uint64_t{1} << (key & 63);
        }
        int32_t result = 256;
        for (uint32_t word = 0; word < (1u << 24) / 64; ++word) {
            if (used[word] != ~uint64_t{0}) {
                result = static_cast<int32_t>(word * 64 + __builtin_ctzll(~used[word]));
                break;
            }
        }
        freeBlock(used);
        return result;
    }
    // Without the table: scan the image once per (green, blue) pair.
    bool reds[256];
    for (int b = 0; b < 256; ++b) {
        for (int g = 0; g < 256; ++g) {
            // The flags belong to one green and blue pair and must be cleared before the next.
            std::memset(reds, 0, sizeof reds);
            for (int64_t i = 0; i < count; ++i) {
                const uint8_t* p = image + i * 4;
                if (p[1] == g && p[2] == b) reds[p[0]] = true;
            }
            for (int r = 0; r < 256; ++r)
                if (!reds[r]) return r | (g << 8) | (b << 16);
        }
    }
    return 256;
}

// The image must hold canvasWidth * canvasHeight pixels of four bytes with no row padding, as the
// size comes from the engine state.
int32_t freeColourCanvas(const uint8_t* image) {
    const CoreState& core = engine().core;
    return freeColour(image, core.canvasWidth, core.canvasHeight);
}

}  // namespace cvl
