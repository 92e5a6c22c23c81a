// Tone and colour operations.
#include "toolkit/tone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/smooth.h"

namespace cvl::tk {

namespace {


// Changes tone and colour of 8-bit images and gathers the histograms and channel figures such
// changes rest on. Where a result depends on one channel value alone, a 256-entry table is filled
// and handed to applyColourLut or applyLuts; where a pixel's channels mix, the work is done pixel
// by pixel. Local operations first build a blurred or averaged plane, or read neighbours from an
// untouched source. The public functions check their views before the helpers run, and the helpers
// rely on it. Rows run in parallel, so a worker may write just its own rows or its chunk's own
// sums.
bool colourView(const View& v) { return v.usable() && v.channels >= 3; }

// Limits before rounding, so nothing wraps: below 255 the sum stays under 255.5 and the cast gives
// at most 255.
uint8_t byteOf(double v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5); }

// fn(pixel) on every pixel of img, rows through the parallel primitive.
template <class F>
void eachPixel(const View& img, F fn) {
    // fn runs on several threads at once; it may change its own pixel but must treat whatever it
    // captures as read-only.
    parallel_rows(img.h, rowGrain(img.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = img.row(y);
            for (int32_t x = 0; x < img.w; ++x, p += img.channels) fn(p);
        }
    });
}

// From this many pixels on, pixels go through tables of byte pairs: two
// lookups for four bytes, or for three; building them costs about as much as
// 64 K pixels.
constexpr int64_t kPairTablePixels = int64_t{1} << 20;

// The table of byte pairs v = a | b << 8 for tables ta and tb.
void pairTable(const uint8_t* ta, const uint8_t* tb, uint16_t* out) {
    // For v = 0x0201 the entry holds ta[1] in the low byte and tb[2] in the high byte, so one
    // lookup maps two neighbouring bytes.
    for (uint32_t v = 0; v < (1u << 16); ++v) out[v] = uint16_t(ta[v & 0xff] | tb[v >> 8] << 8);
}

// One table for the three colour channels; a fourth channel kept.
bool applyColourLut(const View& img, const uint8_t lut[256]) {
    // A null fourth table makes applyLuts keep alpha, and four-byte pixels gain its faster paths.
    if (img.channels == 4) {
        const uint8_t* const t[4] = {lut, lut, lut, nullptr};
        return applyLuts(img, t);
    }
    if (img.channels == 3 && int64_t(img.w) * img.h >= kPairTablePixels) {
        std::vector<uint16_t> pairs(size_t{1} << 16);
        const uint16_t* const pair = pairs.data();
        pairTable(lut, lut, pairs.data());
        parallel_rows(img.h, rowGrain(img.w), [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                uint8_t* p = img.row(y);
                for (int32_t x = 0; x < img.w; ++x, p += 3) {
                    uint16_t v;
                    // The first two bytes go through the pair table and the third through lut. As
                    // both halves of the table come from the same lut, the byte order of the load
                    // makes no difference. memcpy is used because p need not be aligned for 16
                    // bits.
                    std::memcpy(&v, p, 2);
                    v = pair[v];
                    std::memcpy(p, &v, 2);
                    p[2] = lut[p[2]];
                }
            }
        });
        return true;
    }
    if (img.channels == 3) {
        parallel_rows(img.h, rowGrain(img.w), [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                uint8_t* p = img.row(y);
                for (int32_t x = 0; x < img.w; ++x, p += 3) {
                    // All three lookups are done before the first store, so the compiler need not
                    // assume that writing a pixel changes lut.
                    const uint8_t a = lut[p[0]], b = lut[p[1]], c = lut[p[2]];
                    p[0] = a, p[1] = b, p[2] = c;
                }
            }
        });
        return true;
    }
    // Images of more than four channels end up here; channels from the fourth on stay as they are.
    eachPixel(img, [&](uint8_t* p) {
        p[0] = lut[p[0]];
        p[1] = lut[p[1]];
        p[2] = lut[p[2]];
    });
    return true;
}

// Per-chunk histograms of key(pixel) into `bins` tables, summed in chunk order.
template <class Key>
void histograms(const View& img, int32_t tables, uint32_t* out, Key key) {
    // The count must come from the same height and grain as the parallel_chunks call below, since
    // k picks a chunk's block in part. Each chunk counts into its own block, so no locking is
    // needed. key receives the start of that block and reaches table t at h + 256 * t.
    const int32_t chunks = parallel_chunk_count(img.h, rowGrain(img.w));
    std::vector<uint32_t> part(size_t(chunks) * tables * 256, 0);
    parallel_chunks(img.h, rowGrain(img.w), [&](int32_t k, int32_t y0, int32_t y1) {
        uint32_t* h = &part[size_t(k) * tables * 256];
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = img.row(y);
            for (int32_t x = 0; x < img.w; ++x, p += img.channels) key(p, h);
        }
    });
    std::memset(out, 0, sizeof(uint32_t) * 256 * size_t(tables));
    for (int32_t k = 0; k < chunks; ++k)
        for (int32_t i = 0; i < tables * 256; ++i) out[i] += part[size_t(k) * tables * 256 + i];
}

// The value at which `fraction` of the counts lie at or below.
int32_t percentile(const uint32_t hist[256], uint64_t total, double fraction) {
    const double want = std::clamp(fraction, 0.0, 1.0) * double(total);
    uint64_t run = 0;
    for (int32_t v = 0; v < 256; ++v) {
        run += hist[v];
        // The comparison is strict, so fraction 0 skips empty bins and gives the lowest value
        // present. With counts 10, 80 and 10 at values 20, 100 and 200, fraction 0.05 wants 5 and
        // gives 20, while 0.95 wants 95 and gives 200. At fraction 1 no count exceeds the total,
        // so the result is 255.
        if (double(run) > want) return v;
    }
    return 255;
}

// Maps lo to 0 and hi to 255, with byteOf cutting off what lies outside: for 50 and 200, the value
// 125 gives 127.5 and so 128. An empty or reversed range yields the identity, which also avoids
// dividing by zero.
void stretchLut(int32_t lo, int32_t hi, uint8_t lut[256]) {
    for (int32_t v = 0; v < 256; ++v)
        lut[v] = hi <= lo ? uint8_t(v) : byteOf((v - lo) * 255.0 / (hi - lo));
}

// Each value goes to the point between lo and hi given by the share of pixels at or below it. With
// lo 0 and hi 255, a value with a quarter of the pixels at or below it becomes 63.75, rounded to
// 64. If hi is below lo the ramp runs downwards, and an empty histogram gives the identity.
void equalizeLut(const uint32_t hist[256], int32_t lo, int32_t hi, uint8_t lut[256]) {
    uint64_t total = 0;
    for (int32_t v = 0; v < 256; ++v) total += hist[v];
    uint64_t run = 0;
    for (int32_t v = 0; v < 256; ++v) {
        run += hist[v];
        lut[v] = total ? byteOf(lo + (hi - lo) * double(run) / double(total)) : uint8_t(v);
    }
}

// Both arguments are 0..1. s of 0.5 leaves b alone, less darkens it and more draws it towards d,
// which is at least b. The two forms of d meet at b = 0.25, where both give 0.5, so there is no
// visible step.
double softLight(double b, double s) {
    if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}

}  // namespace

bool brightnessHistogram(const View& img, uint32_t hist[256]) {
    if (!colourView(img) || !hist) return false;
    histograms(img, 1, hist, [](const uint8_t* p, uint32_t* h) { ++h[brightnessOf(p)]; });
    return true;
}

bool channelHistograms(const View& img, uint32_t red[256], uint32_t green[256], uint32_t blue[256]) {
    if (!colourView(img) || !red || !green || !blue) return false;
    // The three tables lie one after another because histograms fills a single block; they are
    // split into the caller's arrays afterwards.
    uint32_t all[768];
    histograms(img, 3, all, [](const uint8_t* p, uint32_t* h) {
        ++h[p[0]];
        ++h[256 + p[1]];
        ++h[512 + p[2]];
    });
    std::memcpy(red, all, sizeof(uint32_t) * 256);
    std::memcpy(green, all + 256, sizeof(uint32_t) * 256);
    std::memcpy(blue, all + 512, sizeof(uint32_t) * 256);
    return true;
}

// Each channel goes through its own table, and a null entry keeps the channel. Entries of tables
// at or beyond the channel count are not read, and channels past the fourth are left alone.
bool applyLuts(const View& img, const uint8_t* const tables[4]) {
    if (!img.usable() || !tables) return false;
    const int32_t ch = std::min(img.channels, 4);
    // A channel without a table looks itself up in the identity, so that
    // four-byte pixels take one straight run of lookups.
    uint8_t identity[256];
    for (int32_t v = 0; v < 256; ++v) identity[v] = uint8_t(v);
    const uint8_t* t[4] = {identity, identity, identity, identity};
    for (int32_t c = 0; c < ch; ++c)
        if (tables[c]) t[c] = tables[c];
    if (img.channels == 4 && int64_t(img.w) * img.h >= kPairTablePixels) {
        // Red and green through one table of pairs, blue and alpha through another.
        std::vector<uint16_t> pairs(size_t{2} << 16);
        uint16_t* const lowPair = pairs.data();
        // The second half of the block starts 65536 entries in, one full table after the first.
        uint16_t* const highPair = lowPair + (1 << 16);
        pairTable(t[0], t[1], lowPair);
        pairTable(t[2], t[3], highPair);
        parallel_rows(img.h, rowGrain(img.w), [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                uint8_t* p = img.row(y);
                for (int32_t x = 0; x < img.w; ++x, p += 4) {
                    uint32_t v;
                    std::memcpy(&v, p, 4);
                    // Relies on little-endian loads: the low half of v then holds bytes 0 and 1
                    // and the high half bytes 2 and 3, in the order pairTable was given their
                    // tables.
                    v = uint32_t(lowPair[v & 0xffff]) | uint32_t(highPair[v >> 16]) << 16;
                    std::memcpy(p, &v, 4);
                }
            }
        });
        return true;
    }
    if (img.channels == 4) {
        const uint8_t *t0 = t[0], *t1 = t[1], *t2 = t[2], *t3 = t[3];
        parallel_rows(img.h, rowGrain(img.w), [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) {
                uint8_t* p = img.row(y);
                for (int32_t x = 0; x < img.w; ++x, p += 4) {
                    const uint8_t a = t0[p[0]], b = t1[p[1]], c = t2[p[2]], d = t3[p[3]];
                    p[0] = a, p[1] = b, p[2] = c, p[3] = d;
                }
            }
        });
        return true;
    }
    eachPixel(img, [&](uint8_t* p) {
        for (int32_t c = 0; c < ch; ++c) p[c] = t[c][p[c]];
    });
    return true;
}

bool brightnessContrast(const View& img, double brightness, double contrast) {
    // A NaN would pass both limits in byteOf and reach a cast that is not defined for it, so it is
    // refused before clamping.
    if (!colourView(img) || !std::isfinite(brightness) || !std::isfinite(contrast)) return false;
    brightness = std::clamp(brightness, -1.0, 1.0);
    contrast = std::clamp(contrast, -1.0, 1.0);
    // Contrast pivots about the middle: slope tan((c + 1) pi / 4).
    const double slope = std::tan((contrast + 1) * 0.785398163397448 * 0.999);
    uint8_t lut[256];
    // Brightness is added ahead of the pivot, so the contrast slope scales the shift as well.
    for (int32_t v = 0; v < 256; ++v) lut[v] = byteOf((v + brightness * 255 - 127.5) * slope + 127.5);
    return applyColourLut(img, lut);
}

bool adjustGamma(const View& img, double gamma) {
    if (!colourView(img) || !std::isfinite(gamma)) return false;
    // A gamma of zero or less has no usable exponent and counts as a successful no-op.
    if (gamma <= 0) return true;
    uint8_t lut[256];
    // Gamma above 1 brightens the middle and keeps 0 and 255: with gamma 2, 64 becomes 255 *
    // sqrt(0.251) = 128.
    for (int32_t v = 0; v < 256; ++v) lut[v] = byteOf(255.0 * std::pow(v / 255.0, 1.0 / gamma));
    return applyColourLut(img, lut);
}

bool histogramEqualize(const View& img, int32_t lo, int32_t hi, bool perChannel) {
    if (!colourView(img)) return false;
    lo = std::clamp(lo, 0, 255);
    hi = std::clamp(hi, 0, 255);
    // One table built from brightness serves all three colours. Separate tables flatten each
    // channel's own histogram, which can shift hues.
    if (!perChannel) {
        uint32_t hist[256];
        brightnessHistogram(img, hist);
        uint8_t lut[256];
        equalizeLut(hist, lo, hi, lut);
        return applyColourLut(img, lut);
    }
    uint32_t r[256], g[256], b[256];
    channelHistograms(img, r, g, b);
    uint8_t lr[256], lg[256], lb[256];
    equalizeLut(r, lo, hi, lr);
    equalizeLut(g, lo, hi, lg);
    equalizeLut(b, lo, hi, lb);
    const uint8_t* const t[4] = {lr, lg, lb, nullptr};
    return applyLuts(img, t);
}

bool histogramStretch(const View& img, double lowPercent, double highPercent, Stretch how) {
    if (!colourView(img) || !std::isfinite(lowPercent) || !std::isfinite(highPercent)) return false;
    const uint64_t total = uint64_t(img.w) * img.h;
    // The two percentages are cut from opposite ends: lowPercent 1 and highPercent 5 stretch the
    // span between the fractions 0.01 and 0.95.
    const double lo = std::clamp(lowPercent, 0.0, 100.0) * 0.01, hi = 1.0 - std::clamp(highPercent, 0.0, 100.0) * 0.01;
    if (how == Stretch::PerChannel) {
        uint32_t h[3][256];
        channelHistograms(img, h[0], h[1], h[2]);
        uint8_t lut[3][256];
        for (int c = 0; c < 3; ++c) stretchLut(percentile(h[c], total, lo), percentile(h[c], total, hi), lut[c]);
        const uint8_t* const t[4] = {lut[0], lut[1], lut[2], nullptr};
        return applyLuts(img, t);
    }
    if (how == Stretch::Brightness) {
        uint32_t h[256];
        brightnessHistogram(img, h);
        uint8_t lut[256];
        stretchLut(percentile(h, total, lo), percentile(h, total, hi), lut);
        return applyColourLut(img, lut);
    }
    // Lightness of HSL: (max + min) / 2 stretched, hue and saturation kept.
    uint32_t h[256];
    histograms(img, 1, h, [](const uint8_t* p, uint32_t* hh) {
        ++hh[(std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) / 2];
    });
    uint8_t lut[256];
    stretchLut(percentile(h, total, lo), percentile(h, total, hi), lut);
    eachPixel(img, [&](uint8_t* p) {
        const int32_t mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
        // The table index drops the half that l keeps, matching how the histogram was counted; l
        // itself stays exact for the distances below.
        const double l = (mx + mn) / 2.0, nl = lut[(mx + mn) / 2];
        // Scale the distance from grey so the lightness moves to nl.
        const double room = l <= 127.5 ? l : 255 - l, nroom = nl <= 127.5 ? nl : 255 - nl;
        // room is half the widest channel spread possible at a lightness, so scaling by the ratio
        // keeps HSL saturation. For (200, 100, 100) l is 150 and room 105; if the table gives 180,
        // nroom is 75, k is 0.714 and the pixel becomes (216, 144, 144). Black and white have no
        // room, and all their channels take nl.
        const double k = room > 0 ? nroom / room : 0;
        for (int c = 0; c < 3; ++c) p[c] = byteOf(nl + (p[c] - l) * k);
    });
    return true;
}

// Scales each channel's distance from the pixel's grey: 0 gives grey, 1 changes nothing, above 1
// strengthens colour, and a negative factor turns colours to the opposite side of grey. The
// weights add up to 256, so a grey pixel has no distance and stays put.
bool modifySaturation(const View& img, double factor) {
    if (!colourView(img) || !std::isfinite(factor)) return false;
    eachPixel(img, [&](uint8_t* p) {
        const double g = (p[0] * 77 + p[1] * 150 + p[2] * 29) / 256.0;
        for (int c = 0; c < 3; ++c) p[c] = byteOf(g + (p[c] - g) * factor);
    });
    return true;
}

// Works like modifySaturation but with a factor chosen per pixel, so that dull colours move more
// than strong ones. Amount 5 gives a = 0.5: for (200, 100, 100) sat is 0.5 and the factor 1.25,
// while a fully saturated pixel has factor 1 and stays.
bool vibrance(const View& img, double amount) {
    if (!colourView(img) || !std::isfinite(amount)) return false;
    const double a = std::clamp(amount, -10.0, 10.0) * 0.1;
    eachPixel(img, [&](uint8_t* p) {
        const int32_t mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
        // Black has no largest channel to divide by and counts as unsaturated.
        const double sat = mx > 0 ? double(mx - mn) / mx : 0.0;
        const double factor = 1 + a * (1 - sat);
        const double g = (p[0] * 77 + p[1] * 150 + p[2] * 29) / 256.0;
        for (int c = 0; c < 3; ++c) p[c] = byteOf(g + (p[c] - g) * factor);
    });
    return true;
}

// Turns the colour part of each pixel by the angle in the YIQ plane while y, the luma, is held.
// The i and q weights each add up to zero, so greys have nothing to turn and stay put. Luma can
// still move where byteOf cuts off a channel.
bool adjustTint(const View& img, int32_t degrees) {
    if (!colourView(img)) return false;
    const double t = degrees * 3.14159265358979323846 / 180.0, cs = std::cos(t), sn = std::sin(t);
    eachPixel(img, [&](uint8_t* p) {
        const double r = p[0], g = p[1], b = p[2];
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        const double i = 0.596 * r - 0.274 * g - 0.322 * b, q = 0.211 * r - 0.523 * g + 0.312 * b;
        const double i2 = i * cs - q * sn, q2 = i * sn + q * cs;
        p[0] = byteOf(y + 0.956 * i2 + 0.621 * q2);
        p[1] = byteOf(y - 0.272 * i2 - 0.647 * q2);
        p[2] = byteOf(y - 1.106 * i2 + 1.703 * q2);
    });
    return true;
}

// Maps brightness to a ramp from black through the given colour to white, with the colour at
// mid-grey. For a channel value of 100, brightness 64 gives 50 and 191 gives 177. Red is the
// lowest byte of the colour; its top byte is ignored, and a fourth channel of the image is kept.
bool duotone(const View& img, uint32_t colour) {
    if (!colourView(img)) return false;
    const double c[3] = {double(colour & 0xff), double((colour >> 8) & 0xff), double((colour >> 16) & 0xff)};
    uint8_t lut[3][256];
    for (int32_t v = 0; v < 256; ++v)
        for (int k = 0; k < 3; ++k)
            lut[k][v] = v < 128 ? byteOf(c[k] * v / 127.5) : byteOf(c[k] + (255 - c[k]) * (v - 127.5) / 127.5);
    // All three tables are indexed by the same brightness, which applyLuts cannot do, as it looks
    // up each channel by its own value.
    eachPixel(img, [&](uint8_t* p) {
        const uint8_t g = brightnessOf(p);
        p[0] = lut[0][g];
        p[1] = lut[1][g];
        p[2] = lut[2][g];
    });
    return true;
}

bool posterize(const View& img, int32_t levels) {
    if (!colourView(img)) return false;
    // Zero stands for the default of 4. The minimum of 2 keeps the divisor levels - 1 from being
    // zero.
    if (levels == 0) levels = 4;
    levels = std::clamp(levels, 2, 256);
    uint8_t lut[256];
    // The first division picks a step and the second spreads the steps over 0..255: with 4 levels,
    // 100 falls in step 1 and becomes 85, and the possible outputs are 0, 85, 170 and 255.
    for (int32_t v = 0; v < 256; ++v) lut[v] = uint8_t((v * levels / 256) * 255 / (levels - 1));
    return applyColourLut(img, lut);
}

bool solarize(const View& img, int32_t thresholdValue) {
    if (!colourView(img)) return false;
    // Zero selects the middle, 128; at that threshold 200 becomes 55 while 100 stays.
    if (thresholdValue == 0) thresholdValue = 128;
    uint8_t lut[256];
    for (int32_t v = 0; v < 256; ++v) lut[v] = v >= thresholdValue ? uint8_t(255 - v) : uint8_t(v);
    return applyColourLut(img, lut);
}

bool invert(const View& img) {
    if (!colourView(img)) return false;
    uint8_t lut[256];
    for (int32_t v = 0; v < 256; ++v) lut[v] = uint8_t(255 - v);
    return applyColourLut(img, lut);
}

bool threshold(const View& img, int32_t lo, int32_t hi) {
    if (!colourView(img)) return false;
    uint8_t lut[256];
    // Both bounds are inclusive and each channel is tested alone, so a pixel may come out
    // coloured. With lo above hi nothing matches and all three colours become 0.
    for (int32_t v = 0; v < 256; ++v) lut[v] = (v >= lo && v <= hi) ? 255 : 0;
    return applyColourLut(img, lut);
}

bool toGrey(const View& img, const View& grey) {
    if (!colourView(img) || !grey.usable() || grey.channels != 1 || grey.w != img.w || grey.h != img.h) return false;
    parallel_rows(img.h, rowGrain(img.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = img.row(y);
            uint8_t* g = grey.row(y);
            for (int32_t x = 0; x < img.w; ++x, p += img.channels) g[x] = brightnessOf(p);
        }
    });
    return true;
}

bool combineChannels(const View* const planes[4], const View& dst) {
    if (!planes || !dst.usable()) return false;
    // All planes are checked before any is written, so a refused call leaves dst as it was. A
    // plane for a channel dst does not have is an error, not ignored.
    for (int c = 0; c < 4; ++c)
        if (planes[c] && (!planes[c]->usable() || planes[c]->w != dst.w || planes[c]->h != dst.h ||
                          c >= dst.channels))
            return false;
    parallel_rows(dst.h, rowGrain(dst.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int c = 0; c < 4; ++c) {
                // A null plane leaves that channel of dst with its former content.
                if (!planes[c]) continue;
                const uint8_t* s = planes[c]->row(y);
                uint8_t* d = dst.row(y) + c;
                // Takes the first channel of the plane whatever its channel count, stepping source
                // and destination by their own pixel sizes.
                for (int32_t x = 0; x < dst.w; ++x) d[int64_t(x) * dst.channels] = s[int64_t(x) * planes[c]->channels];
            }
    });
    return true;
}

bool colourBalance(const View& img, const int32_t shadows[3], const int32_t midtones[3], const int32_t highlights[3],
                   int32_t lightness) {
    if (!colourView(img) || !shadows || !midtones || !highlights) return false;
    uint8_t lut[3][256];
    for (int c = 0; c < 3; ++c)
        for (int32_t v = 0; v < 256; ++v) {
            // The three weights add up to 1: black is all shadow, white all highlight, and the
            // middle splits 0.25, 0.5, 0.25. Midtones 40 alone therefore shift 128 by 0.2 of the
            // range, to 179. Lightness is unweighted, so 10 raises every value by 25.5 before
            // limiting.
            const double x = v / 255.0, ws = (1 - x) * (1 - x), wh = x * x, wm = 1 - ws - wh;
            const double shift = (ws * std::clamp(shadows[c], -100, 100) + wm * std::clamp(midtones[c], -100, 100) +
                                  wh * std::clamp(highlights[c], -100, 100)) /
                                     100.0 +
                                 std::clamp(lightness, -100, 100) / 100.0;
            lut[c][v] = byteOf((x + shift) * 255);
        }
    const uint8_t* const t[4] = {lut[0], lut[1], lut[2], nullptr};
    return applyLuts(img, t);
}

// Splits log brightness into a blurred base and the detail left over, compresses the base, boosts
// the detail, and scales the three colours by the resulting change, which keeps their proportions
// until a channel reaches 255. Both log planes are complete before dst is touched. Compression 1
// with detailPercent 0 gives a ratio of 1 and so leaves the colours unchanged.
bool toneMapping(const View& src, const View& dst, double radius, int32_t detailPercent, double compression) {
    if (!colourView(src) || !dst.usable() || !src.sameSize(dst) || !std::isfinite(radius) ||
        !std::isfinite(compression))
        return false;
    const int32_t W = src.w, H = src.h;
    // Makes ln(256), the log of the brightest pixel plus one, land on 255, so the logs fit a byte
    // plane. Adding one keeps black away from log 0.
    const double kLog = 255.0 / std::log(256.0);
    std::vector<uint8_t> logs(static_cast<size_t>(W) * H), base(logs.size());
    const View lv = packed(logs.data(), W, H, 1), bv = packed(base.data(), W, H, 1);
    parallel_rows(H, rowGrain(W), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = src.row(y);
            for (int32_t x = 0; x < W; ++x, p += src.channels)
                logs[size_t(y) * W + x] = byteOf(std::log(brightnessOf(p) + 1.0) * kLog);
        }
    });
    // The radius is taken as three standard deviations, so radius 30 blurs with sigma 10. Mask 1
    // selects the plane's single channel.
    gaussianBlur(lv, bv, std::clamp(radius, 0.0, 1000.0) / 3.0, 1);
    const double c = std::clamp(compression, 0.05, 1.0), boost = 1 + std::clamp(detailPercent, 0, 1000) / 100.0;
    parallel_rows(H, rowGrain(W), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = src.row(y);
            uint8_t* o = dst.row(y);
            for (int32_t x = 0; x < W; ++x, p += src.channels, o += dst.channels) {
                const double l = logs[size_t(y) * W + x] / kLog, b = base[size_t(y) * W + x] / kLog;
                // Bright bases keep their place: the compression pivots at white.
                const double nl = (b - std::log(256.0)) * c + std::log(256.0) + (l - b) * boost;
                // Back from the log domain a difference becomes a factor. In a flat area of
                // brightness 15, with compression 0.5, the base is ln 16, halfway to ln 256; it
                // moves to about ln 64, and the pixel is multiplied by roughly 4.
                const double ratio = std::exp(nl - l);
                for (int k = 0; k < 3; ++k) o[k] = byteOf(p[k] * ratio);
                // Further channels are copied where src has them and set to 255, opaque for an
                // alpha, where it does not.
                for (int k = 3; k < dst.channels; ++k) o[k] = k < src.channels ? p[k] : 255;
            }
        }
    });
    return true;
}

bool channelStats(const View& img, double mean[4], double deviation[4]) {
    if (!img.usable() || !mean || !deviation) return false;
    const int32_t ch = std::min(img.channels, 4);
    const int32_t chunks = parallel_chunk_count(img.h, rowGrain(img.w));
    // Eight sums per chunk: four of values, then four of squares. Chunks do not share sums, and
    // adding them up in chunk order makes the result independent of which finishes first.
    std::vector<double> part(size_t(chunks) * 8, 0.0);
    parallel_chunks(img.h, rowGrain(img.w), [&](int32_t k, int32_t y0, int32_t y1) {
        double* s = &part[size_t(k) * 8];
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = img.row(y);
            for (int32_t x = 0; x < img.w; ++x, p += img.channels)
                for (int32_t c = 0; c < ch; ++c) {
                    s[c] += p[c];
                    s[4 + c] += double(p[c]) * p[c];
                }
        }
    });
    double sum[8] = {};
    for (int32_t k = 0; k < chunks; ++k)
        for (int i = 0; i < 8; ++i) sum[i] += part[size_t(k) * 8 + i];
    const double n = double(img.w) * img.h;
    for (int c = 0; c < 4; ++c) {
        mean[c] = c < ch ? sum[c] / n : 0;
        // Deviation is the root of the mean square minus the squared mean. Rounding can push that
        // difference just below zero for a uniform channel, so it is held at 0 before the root.
        deviation[c] = c < ch ? std::sqrt(std::max(0.0, sum[4 + c] / n - mean[c] * mean[c])) : 0;
    }
    return true;
}

bool localEnhance(const View& src, const View& dst, double k0, double k1, double k2, double gain) {
    // Every pixel reads its neighbours from src while others are being written, so working in
    // place is refused.
    if (!colourView(src) || !dst.usable() || !src.sameSize(dst) || src.px == dst.px) return false;
    double mean[4], dev[4];
    channelStats(src, mean, dev);
    const int32_t W = src.w, H = src.h, ch = src.channels;
    parallel_rows(H, rowGrain(W), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = src.row(y);
            uint8_t* o = dst.row(y);
            for (int32_t x = 0; x < W; ++x)
                for (int32_t c = 0; c < ch; ++c) {
                    const int32_t i = x * ch + c;
                    if (c >= 3) {
                        o[i] = p[i];
                        continue;
                    }
                    double s = 0, s2 = 0;
                    int32_t n = 0;
                    // The window is cut at the image edges and n counts what remains: 9 inside, 4
                    // in a corner, and 1 for a single-pixel image, so the division is always
                    // possible.
                    for (int32_t yy = std::max(0, y - 1); yy <= std::min(H - 1, y + 1); ++yy)
                        for (int32_t xx = std::max(0, x - 1); xx <= std::min(W - 1, x + 1); ++xx) {
                            const double v = src.row(yy)[xx * ch + c];
                            s += v;
                            s2 += v * v;
                            ++n;
                        }
                    const double m = s / n, d = std::sqrt(std::max(0.0, s2 / n - m * m));
                    // Picks spots that are dark against the whole channel and whose local contrast
                    // lies in a band. With mean 120, deviation 40, k0 0.4, k1 0.02 and k2 0.4, the
                    // window needs a mean of at most 48 and a deviation from 0.8 to 16. The lower
                    // bound leaves flat areas alone, the upper one strong edges.
                    const bool enhance = m <= k0 * mean[c] && d >= k1 * dev[c] && d <= k2 * dev[c];
                    o[i] = enhance ? byteOf(p[i] * gain) : p[i];
                }
        }
    });
    return true;
}

bool contrastMask(const View& img, int32_t lighten, double sigma) {
    if (!colourView(img) || !std::isfinite(sigma)) return false;
    const int32_t W = img.w, H = img.h;
    std::vector<uint8_t> grey(static_cast<size_t>(W) * H);
    const View g = packed(grey.data(), W, H, 1);
    toGrey(img, g);
    // The inverted mask lightens pixels in dark surroundings and darkens those in bright ones,
    // which lowers contrast over large areas; the plain mask does the reverse.
    if (!lighten)
        for (uint8_t& v : grey) v = uint8_t(255 - v);
    // The mask is blurred in place, which gaussianBlur allows, and must be finished before img is
    // changed below.
    gaussianBlur(g, g, std::clamp(sigma, 0.0, 1000.0), 1);
    parallel_rows(H, rowGrain(W), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = img.row(y);
            for (int32_t x = 0; x < W; ++x, p += img.channels) {
                const double s = grey[size_t(y) * W + x] / 255.0;
                // With the inverted mask, an even area of 64 gets s = 191 / 255 = 0.749 and comes
                // out as 96.
                for (int c = 0; c < 3; ++c) p[c] = byteOf(softLight(p[c] / 255.0, s) * 255);
            }
        }
    });
    return true;
}

bool watercolorTint(const View& src, const View& dst, double amount, int32_t mode) {
    if (!colourView(src) || !dst.usable() || !src.sameSize(dst) || src.px == dst.px || !std::isfinite(amount))
        return false;
    const double a = std::clamp(amount, 0.0, 1.0);
    // dst holds the 3 x 3 mean as an intermediate result that the loop below overwrites, which is
    // why src has to be a different buffer. Mask 7 averages the colours and copies alpha from src,
    // so the loop need not touch alpha.
    if (!arithmeticMean(src, dst, 1, 1, 7)) return false;
    parallel_rows(src.h, rowGrain(src.w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* p = src.row(y);
            uint8_t* o = dst.row(y);
            for (int32_t x = 0; x < src.w; ++x, p += src.channels, o += dst.channels) {
                double v[3];
                for (int c = 0; c < 3; ++c) {
                    // amount blends from the source at 0 to the full mean at 1 and also drives
                    // both mode effects, so at 0 the colours come out unchanged in any mode.
                    v[c] = p[c] + (o[c] - p[c]) * a;
                    // Bit 0 moves the value towards white by up to half the remaining distance: at
                    // a = 1, 100 becomes 177.5.
                    if (mode & 1) v[c] += (255 - v[c]) * a * 0.5;
                }
                // Bit 1 strengthens colour up to twofold about the pixel's grey. It runs after the
                // whitening, so with both bits set it works on the paler colour; rounding waits
                // until the end.
                if (mode & 2) {
                    const double g = (v[0] * 77 + v[1] * 150 + v[2] * 29) / 256.0;
                    for (double& c : v) c = g + (c - g) * (1 + a);
                }
                for (int c = 0; c < 3; ++c) o[c] = byteOf(v[c]);
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
