// Glows, gauze and the running-sum box blur they rest on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/artistic.h"
#include "toolkit/toolkit.h"

namespace cvl::tk {

namespace {
// Adds glows around or inside the shape held in an image's alpha, and a soft gauze look, all built
// on blurred copies. Both glows work in place: softAlpha first takes a blurred copy of the alpha,
// using boxBlur, and the pixel loops then read coverage from that copy while they overwrite the
// image. The gauze blends each pixel with a Gaussian-blurred copy of the source. Results return to
// bytes through toByte, which rounds to nearest and clamps, so 254.6 becomes 255 and negatives
// become 0.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }
}  // namespace

// Rows are averaged into tmp, then columns of tmp into dst. Because the source is fully read
// before dst is written, both views may share the same pixels. Cost per pixel does not grow with
// the radius, since each window sum is updated by one sample in and one out.
bool boxBlur(const View& src, const View& dst, int32_t rx, int32_t ry) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst)) return false;
    const int32_t W = src.w, H = src.h, ch = src.channels;
    rx = std::clamp(rx, 0, W);
    ry = std::clamp(ry, 0, H);
    std::vector<uint16_t> tmp(static_cast<size_t>(W) * H * ch);  // row sums scaled to 0..255 x 256
    parallel_rows(H, std::max(1, 16384 / W), [&](int y0, int y1) {
        std::vector<int32_t> acc(ch);
        const int32_t n = 2 * rx + 1;
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* in = src.row(y);
            uint16_t* out = tmp.data() + static_cast<size_t>(y) * W * ch;
            // Positions outside the row repeat its edge pixel, so the window always holds n
            // samples and the divisor stays constant.
            auto px = [&](int32_t x, int32_t c) { return in[static_cast<int64_t>(std::clamp(x, 0, W - 1)) * ch + c]; };
            for (int32_t c = 0; c < ch; ++c) {
                int32_t s = 0;
                for (int32_t t = -rx; t <= rx; ++t) s += px(t, c);
                for (int32_t x = 0; x < W; ++x) {
                    // Keeping 8 fractional bits delays the final rounding to the column pass; the
                    // largest value, 255 * 256 = 65280, still fits 16 bits.
                    out[static_cast<size_t>(x) * ch + c] = static_cast<uint16_t>((s * 256 + n / 2) / n);
                    s += px(x + rx + 1, c) - px(x - rx, c);
                }
            }
        }
    });
    parallel_rows(H, std::max(8, 16384 / W), [&](int y0, int y1) {
        const int32_t n = 2 * ry + 1;
        std::vector<int32_t> s(static_cast<size_t>(W) * ch, 0);
        auto row = [&](int32_t y) { return tmp.data() + static_cast<size_t>(std::clamp(y, 0, H - 1)) * W * ch; };
        // Each chunk builds its own column sums from scratch, so chunks do not depend on one
        // another's order.
        for (int32_t t = y0 - ry; t <= y0 + ry; ++t) {
            const uint16_t* r = row(t);
            for (size_t i = 0; i < s.size(); ++i) s[i] += r[i];
        }
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* out = dst.row(y);
            // Dividing by n * 256 averages and drops the fraction bits at once, with n * 128 for
            // rounding. With ry = 1 and source rows 0, 0, 255, the sum is 65280 and (65280 + 384)
            // / 768 gives 85.
            for (size_t i = 0; i < s.size(); ++i)
                out[i] = static_cast<uint8_t>(std::min<int64_t>(255, (static_cast<int64_t>(s[i]) + n * 128) / (n * 256)));
            const uint16_t *add = row(y + ry + 1), *sub = row(y - ry);
            for (size_t i = 0; i < s.size(); ++i) s[i] += add[i] - sub[i];
        }
    });
    return true;
}

namespace {

// The alpha plane blurred twice with a box of half-width r (close to a
// Gaussian of the glow's size).
std::vector<uint8_t> softAlpha(const View& img, int32_t r) {
    // Reads byte 3 of four-byte pixels, so callers must check for four channels first.
    const int32_t W = img.w, H = img.h;
    std::vector<uint8_t> a(static_cast<size_t>(W) * H), b(a.size());
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* p = img.row(y);
        for (int32_t x = 0; x < W; ++x) a[static_cast<size_t>(y) * W + x] = p[x * 4 + 3];
    }
    // Half the size per pass, as two passes add their reach: size 10 gives h = 5 and a total reach
    // of 10 pixels.
    const int32_t h = std::max(1, r / 2);
    boxBlur(packed(a.data(), W, H, 1), packed(b.data(), W, H, 1), h, h);
    boxBlur(packed(b.data(), W, H, 1), packed(a.data(), W, H, 1), h, h);
    return a;
}

}  // namespace

// Only colour changes, never alpha. A size of zero or less succeeds and leaves the image as it
// was.
bool innerGlow(const View& img, int32_t size, double strength, uint32_t colour) {
    if (!img.usable() || img.channels != 4) return false;
    const int32_t W = img.w, H = img.h;
    if (size <= 0) return true;
    const std::vector<uint8_t> soft = softAlpha(img, size);
    const double k = std::clamp(strength, 0.0, 1.0);
    const double col[3] = {double(colour & 0xff), double((colour >> 8) & 0xff), double((colour >> 16) & 0xff)};
    parallel_rows(H, std::max(1, 16384 / W), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = img.row(y);
            for (int32_t x = 0; x < W; ++x, p += 4) {
                if (!p[3]) continue;
                // On a straight edge the blurred alpha is about half, so doubling brings the glow
                // there to about k; deep inside, where the blur is 255, it falls to 0.
                const double g = std::clamp((1.0 - soft[static_cast<size_t>(y) * W + x] / 255.0) * 2.0 * k, 0.0, 1.0);
                for (int c = 0; c < 3; ++c) p[c] = toByte(p[c] + (col[c] - p[c]) * g);
            }
        }
    });
    return true;
}

bool outerGlow(const View& img, int32_t size, double strength, uint32_t colour) {
    if (!img.usable() || img.channels != 4) return false;
    const int32_t W = img.w, H = img.h;
    if (size <= 0) return true;
    const std::vector<uint8_t> soft = softAlpha(img, size);
    const double k = std::clamp(strength, 0.0, 1.0);
    const double col[3] = {double(colour & 0xff), double((colour >> 8) & 0xff), double((colour >> 16) & 0xff)};
    parallel_rows(H, std::max(1, 16384 / W), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = img.row(y);
            for (int32_t x = 0; x < W; ++x, p += 4) {
                const double a = p[3] / 255.0;
                // An opaque pixel would hide the glow completely.
                if (a >= 1.0) continue;
                const double g = std::clamp(soft[static_cast<size_t>(y) * W + x] / 255.0 * 2.0 * k, 0.0, 1.0);
                // The image is composited over the glow with unpremultiplied colour, hence the
                // division by outA. A clear pixel with g = 0.5 takes the pure glow colour and
                // alpha 128.
                const double outA = a + g * (1.0 - a);
                // Nothing covers this pixel, and dividing by outA would fail.
                if (outA <= 0) continue;
                for (int c = 0; c < 3; ++c) p[c] = toByte((p[c] * a + col[c] * g * (1.0 - a)) / outA);
                p[3] = toByte(outA * 255.0);
            }
        }
    });
    return true;
}

bool gauzy(const View& src, const View& dst, double softness, double strength, double contrast,
           int32_t style) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.channels < 3 || src.px == dst.px) return false;
    const int32_t W = src.w, H = src.h, ch = src.channels;
    std::vector<uint8_t> blur(static_cast<size_t>(W) * H * ch);
    const double sigma = std::clamp(softness, 0.01, 1.0) * 20.0;
    // A failed blur returns before dst is touched.
    if (!gaussianBlurImage(src.px, W, H, ch, src.stride, blur.data(), W * ch, sigma, 0)) return false;
    const double k = std::clamp(strength, 0.0, 1.0), con = 1.0 + std::clamp(contrast, 0.0, 1.0) * 2.0;
    parallel_rows(H, std::max(1, 16384 / W), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* in = src.row(y);
            const uint8_t* b = blur.data() + static_cast<size_t>(y) * W * ch;
            uint8_t* out = dst.row(y);
            for (int32_t x = 0; x < W; ++x, in += ch, b += ch, out += ch) {
                for (int c = 0; c < 3; ++c) {
                    // Contrast stretches the blurred value around mid-grey by a factor of 1 to 3.
                    const double g = std::clamp((b[c] - 127.5) * con + 127.5, 0.0, 255.0) / 255.0, v = in[c] / 255.0;
                    double m;
                    // Style 1 keeps the lighter value, 2 overlays, and others screen. In the
                    // overlay a blurred value of 0.5 leaves v unchanged.
                    if (style == 1) m = std::max(v, g);
                    else if (style == 2) m = v < 0.5 ? 2 * v * g : 1 - 2 * (1 - v) * (1 - g);
                    else m = 1 - (1 - v) * (1 - g);
                    out[c] = toByte((v + (m - v) * k) * 255.0);
                }
                if (ch == 4) out[3] = in[3];
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
