// Tone and colour filters of the own filter library: thresholds, grey,
// inversion, channel adjustments, clamps, alpha edges, channel views, hyper
// contrast, relief, fades and the line-art cleaner.
#include <cstdlib>

#include "corvlib.h"
#include "imaging/own_filters_pixels.h"

namespace cvl::ownf {

namespace {

// The float64 nearest one ninth; block means multiply by it in extended
// precision, so that nine 255s give 254 (the product lies just below 255).
constexpr long double kNinth = 0.1111111111111111;

// Runs f on each pixel, row by row from the top. A filter that touches just its own pixel gives
// the same result whether it reads the source or, with the continue flag set, the destination it
// is writing.
template <class F>
void eachPixel(F&& f) {
    const OwnFilterContext& c = ctx();
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) f(x, y);
}

}  // namespace

// A gray equal to the threshold turns white: P(1) = 0.5 gives 127, so 127 is white and 126 black.
// The destination's alpha byte stays as it was.
void basicThreshold() {
    const int32_t t = static_cast<int32_t>(P(1) * 255);
    eachPixel([&](int32_t x, int32_t y) {
        const int32_t v = grayAt(x, y) >= t ? 255 : 0;
        writeRGB(x, y, v, v, v);
    });
}

void grayscale() {
    eachPixel([&](int32_t x, int32_t y) {
        // The integer mean weighs the channels equally and drops the remainder, so pure red (255,
        // 0, 0) becomes 85.
        const int32_t v = grayAt(x, y);
        writeRGB(x, y, v, v, v);
    });
}

void invert() {
    eachPixel([&](int32_t x, int32_t y) {
        const Px p = readRGBA(x, y);
        writeRGB(x, y, 255 - p.r, 255 - p.g, 255 - p.b);
    });
}

void adjustRGBA() {
    // Moves v toward 0 for p below 0.5 and toward 1 above it, by a share of the distance left, so
    // a v in 0..1 stays there. With v = 0.4, p = 0.25 gives 0.2, p = 0.5 leaves 0.4 and p = 0.75
    // gives 0.7.
    auto adjust = [](double v, double p) {
        return p < 0.5 ? v - (0.5 - p) * v * 2 : v + (p - 0.5) * (1 - v) * 2;
    };
    eachPixel([&](int32_t x, int32_t y) {
        const PxF v = readRGBAf(x, y);
        writeRGBAf(x, y, adjust(v.r, P(1)), adjust(v.g, P(2)), adjust(v.b, P(3)), adjust(v.a, P(4)));
    });
}

void adjustLab() {
    eachPixel([&](int32_t x, int32_t y) {
        double L, a, b;
        readLab(x, y, L, a, b);
        // A setting of 0.5 is neutral; 0 to 1 spans an offset of -100 to 100, so 0.75 adds 50.
        L += (P(1) - 0.5) * 200;
        a += (P(2) - 0.5) * 200;
        b += (P(3) - 0.5) * 200;
        writeLab(x, y, L, a, b);
    });
}

void clampFilter() {
    const double lo = P(1) * 255, hi = P(3) * 255;
    const int32_t below = static_cast<int32_t>(P(2) * 255), above = static_cast<int32_t>(P(4) * 255);
    eachPixel([&](int32_t x, int32_t y) {
        const Px p = readRGBA(x, y);
        int32_t v[4] = {p.r, p.g, p.b, p.a};
        for (int ch = 0; ch < 4; ++ch) {
            if (!on(ch + 1)) continue;
            // The second test sees the value the first one stored. With lo = 51, hi = 102 and
            // below = 204, a channel at 10 becomes 204 and then takes the value of above.
            if (lo > v[ch]) v[ch] = below;
            if (hi < v[ch]) v[ch] = above;
        }
        writeRGBA(x, y, v[0], v[1], v[2], v[3]);
    });
}

void alphaEdgeColor() {
    const int32_t lo = static_cast<int32_t>(P(4) * 255), hi = static_cast<int32_t>(P(5) * 255);
    const int32_t r = static_cast<int32_t>(P(1) * 255), g = static_cast<int32_t>(P(2) * 255),
                  b = static_cast<int32_t>(P(3) * 255);
    eachPixel([&](int32_t x, int32_t y) {
        // Read once before the writes, because with the continue flag set the read and the write
        // go to the same byte.
        const int32_t a = readAlpha(x, y);
        // Both limits belong to the outer bands. With lo = 51 and hi = 204, alpha 51 is cleared,
        // 52 to 203 take the edge colour, and 204 is left alone or made opaque by the first flag.
        if (a <= lo) {
            writeAlpha(x, y, 0);
        } else if (a < hi) {
            writeRGB(x, y, r, g, b);
            writeAlpha(x, y, on(1) ? 255 : a);
        } else if (on(1)) {
            writeAlpha(x, y, 255);
        }
    });
}

void channel() {
    eachPixel([&](int32_t x, int32_t y) {
        const Px p = readRGBA(x, y);
        int32_t R = p.r, G = p.g, B = p.b, A = p.a;
        // Moves the channel's strength into alpha and shows it at full colour: red 120 becomes
        // (255, 0, 0, 120), and red 0 becomes fully transparent black.
        if (on(1)) {
            if (R > 0) { A = R; R = 255; } else { R = 0; A = 0; }
            G = B = 0;
        }
        // The flag blocks run in sequence on the same variables. With the first two flags set, G
        // is already 0 here, so the pixel ends as (0, 0, 0, 0).
        if (on(2)) {
            R = B = 0;
            if (G > 0) { A = G; G = 255; } else { G = 0; A = 0; }
        }
        if (on(3)) {
            R = G = 0;
            if (B > 0) { A = B; B = 255; } else { B = 0; A = 0; }
        }
        writeRGBA(x, y, R, G, B, A);
    });
}

void hyperContrast() {
    int32_t a = static_cast<int32_t>((1 - P(1)) * 255);
    // a is a divisor below, so 0 is raised to 1; the upper cap makes P(1) = 0 use 250 instead of
    // 255.
    if (a == 0) a = 1;
    if (a >= 250) a = 250;
    eachPixel([&](int32_t x, int32_t y) {
        const Px p = readRGBA(x, y);
        const int32_t mx = std::max({p.r, p.g, p.b}), mn = std::min({p.r, p.g, p.b});
        // The factor is 1 / 510, which turns the sum of the largest and smallest channel into a
        // lightness from 0 to 1.
        const double L = (mx + mn) * 0.00196078431372549;
        int64_t out[3];
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t v = p[ch];
            const int32_t dark = v * v / a;
            const int32_t light = 255 - (255 - v) * (255 - v) / a;
            // Bright pixels lean on the dark curve and dark pixels on the light one. For a gray of
            // 100 with a = 200, dark is 50, light is 135 and L about 0.39, giving 101. A small a
            // can push the result outside 0..255, where writeRGB clamps it.
            out[ch] = static_cast<int64_t>((1 - L) * light + L * dark);
        }
        writeRGB(x, y, out[0], out[1], out[2]);
    });
}

void basRelief() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    if (H < 3) return;
    int32_t nx = 0, ny = 0;
    switch (c.style1) {
        case 0: nx = -1; break;
        case 1: ny = -1; break;
        case 2: nx = ny = -1; break;
        // Another style leaves the offset at (0, 0), so the pixel is compared with itself and
        // neither adjustment applies.
        default: break;
    }
    const double d = P(1);
    for (int32_t y = 1; y <= H - 2; ++y)
        for (int32_t x = 1; x <= W - 2; ++x) {
            double h, s, l, hn, sn, ln;
            readHSL(x, y, h, s, l);
            readHSL(x + nx, y + ny, hn, sn, ln);
            // Widens the difference from the neighbour: l = 0.4 against 0.2 with d = 0.5 becomes
            // 0.7. For d in 0..1 a raised l stays above ln, so the next test does not undo it.
            if (l > ln) l = l + (1 - l) * d;
            if (l < ln) l = l - l * d;
            if (s > sn) s = s + (1 - s) * d;
            if (s < sn) s = s - s * d;
            writeHSL(x, y, h, std::clamp(s, 0.0, 1.0), std::clamp(l, 0.0, 1.0));
        }
}

void fader() {
    const OwnFilterContext& c = ctx();
    int32_t left = 0, top = 0, right = c.width - 1, bottom = c.height - 1;
    if (on(1)) {
        // The current layer's extents: a canvas-only reading.
        if (!c.canvas) return;
        CVL_FindDataExtentsLayer(engine().layers.currentLayerIndex, &left, &top, &right, &bottom);
        // The extents are cut to the image, and an empty result ends the filter before the steps
        // are computed.
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, c.width - 1);
        bottom = std::min(bottom, c.height - 1);
        if (right < left || bottom < top) return;
    }
    // The step divides by one less than the row count, so the last row reaches 2 * P(2). From 0 to
    // 0.5 over five rows the factors are 0, 0.25, 0.5, 0.75 and 1. A single row or column gets
    // step 0, avoiding a division by zero.
    const double vStep = bottom > top ? (2 * P(2) - 2 * P(1)) / (bottom - top) : 0.0;
    const double hStep = right > left ? (2 * P(4) - 2 * P(3)) / (right - left) : 0.0;
    double vf = 2 * P(1);
    for (int32_t y = top; y <= bottom; ++y, vf += vStep) {
        double hf = 2 * P(3);
        for (int32_t x = left; x <= right; ++x, hf += hStep) {
            const double k = hf * vf;
            if (on(2) || on(3)) {
                double h, s, l;
                readHSL(x, y, h, s, l);
                if (on(2)) s *= k;
                if (on(3)) l *= k;
                writeHSL(x, y, h, s, l);
            }
            if (on(4)) writeAlpha(x, y, static_cast<int64_t>(k * readAlpha(x, y)));
        }
    }
}

void lineArtCleaner() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    const int32_t t1 = static_cast<int32_t>(P(1) * 255), t2 = static_cast<int32_t>(P(2) * 255);
    eachPixel([&](int32_t x, int32_t y) {
        const int32_t v = grayAt(x, y) >= t1 ? 255 : 0;
        writeRGB(x, y, v, v, v);
    });
    // The second pass compares neighbours, so on the canvas entry the black and white result must
    // reach the source before grayAt reads it again.
    flush();
    for (int32_t y = 1; y <= H - 2; ++y)
        for (int32_t x = 1; x <= W - 2; ++x) {
            const int32_t g = grayAt(x, y);
            if (g >= t1) continue;
            int32_t s = 0;
            for (int32_t dx = -1; dx <= 1; ++dx)
                for (int32_t dy = -1; dy <= 1; ++dy) s += grayAt(x + dx, y + dy);
            const int32_t m = static_cast<int32_t>(static_cast<long double>(s) * kNinth);
            // Whitens a dark pixel whose block is much lighter. With t2 = 127, a black pixel in a
            // block with four black pixels sees a mean of 141 and goes, since 0 < 14; with five
            // the mean is 113 and it stays.
            if (g < m - t2) writeRGB(x, y, 255, 255, 255);
        }
}

}  // namespace cvl::ownf
