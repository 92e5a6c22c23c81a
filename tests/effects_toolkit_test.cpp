// The toolkit operations behind the effects, against plain reference
// computations on small images, and the same bytes at any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/parallel.h"
#include "toolkit/edges.h"
#include "toolkit/noise.h"
#include "toolkit/rank.h"
#include "toolkit/smooth.h"
#include "toolkit/tone.h"

namespace {

using cvl::tk::View;

// Pixels are interleaved bytes with no row padding. Copying an Image copies its bytes, so the
// tests start each destination as an independent copy of the source; a view only points into px
// and must not outlive it.
struct Image {
    int w, h, ch;
    std::vector<uint8_t> px;
    // The same size, channel count and seed give the same bytes, so failures repeat from run to
    // run.
    Image(int w_, int h_, int ch_, uint32_t seed = 1) : w(w_), h(h_), ch(ch_), px(size_t(w_) * h_ * ch_) {
        for (size_t i = 0; i < px.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Smooth gradients with a step and some noise.
            const int x = int(i / ch) % w, y = int(i / ch) / w;
            // The top four bits of the seed add 0 to 15. The sum wraps at 256, which adds more
            // sharp jumps: at x = 22, y = 16 in a 23 wide image, 154 + 48 + 90 is 292 and becomes
            // 36 before the noise.
            px[i] = uint8_t(((x * 7 + y * 3 + (x > w / 2 ? 90 : 0)) + (seed >> 28)) & 255);
        }
    }
    View view() { return cvl::tk::packed(px.data(), w, h, ch); }
    // Coordinates outside the image read the nearest edge pixel, which the Gaussian reference
    // needs for its border. The channel c is not clamped and must be below ch.
    uint8_t at(int x, int y, int c) const {
        return px[(size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * ch + c];
    }
};

// The window values of (x, y, c) cut to the image.
std::vector<int> window(const Image& im, int x, int y, int c, int r) {
    // For a pixel inside the image and r >= 0 the result holds at least that pixel, so callers may
    // use front() and back(). A corner with r = 1 gives 4 values, not 9.
    std::vector<int> v;
    for (int yy = std::max(0, y - r); yy <= std::min(im.h - 1, y + r); ++yy)
        for (int xx = std::max(0, x - r); xx <= std::min(im.w - 1, x + r); ++xx) v.push_back(im.at(xx, yy, c));
    return v;
}

TEST(EffectsToolkit, RankFiltersMatchBruteForce) {
    // Radius 0 makes the window the pixel itself, and 40 covers the whole 23 x 17 image from every
    // pixel, so each window there has 391 values.
    for (int r : {0, 1, 2, 5, 40}) {
        Image src(23, 17, 4, uint32_t(r + 3));
        Image mx = src, mn = src, md = src, mid = src;
        ASSERT_TRUE(cvl::tk::maxFilter(src.view(), mx.view(), r, 15));
        ASSERT_TRUE(cvl::tk::minFilter(src.view(), mn.view(), r, 15));
        // Masks carry one bit per channel: 7 selects channels 0 to 2 and 15 all four.
        ASSERT_TRUE(cvl::tk::medianFilter(src.view(), md.view(), r, 7));
        ASSERT_TRUE(cvl::tk::midpointFilter(src.view(), mid.view(), r, 15));
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto v = window(src, x, y, c, r);
                    // One sort serves all four filters: the ends are the extremes, and index (n -
                    // 1) / 2 is the median, the lower of the two middle values when n is even.
                    // With 4 values that is index 1.
                    std::sort(v.begin(), v.end());
                    ASSERT_EQ(mx.at(x, y, c), v.back()) << r;
                    ASSERT_EQ(mn.at(x, y, c), v.front()) << r;
                    // The midpoint rounds a half upwards: extremes 10 and 13 give (13 + 10 + 1) /
                    // 2 = 12.
                    ASSERT_EQ(mid.at(x, y, c), (v.back() + v.front() + 1) / 2) << r;
                    // The median leaves the channel outside its mask alone.
                    ASSERT_EQ(md.at(x, y, c), c == 3 ? src.at(x, y, c) : v[(v.size() - 1) / 2]) << r;
                }
    }
}

// Radii past the switch from the library's morphology to the running
// extremes, on an image wider than the window, against a separable
// reference (the extreme of a square is the extreme of its rows' extremes).
TEST(EffectsToolkit, LargeRadiusExtremesMatchTheReference) {
    for (int r : {40, 41, 60}) {
        // The widest window is 2 * 60 + 1 = 121, which fits in both 131 and 127, so both full
        // windows and windows cut by the border are compared at every radius.
        Image src(131, 127, 4, uint32_t(r));
        Image mx = src, mn = src;
        ASSERT_TRUE(cvl::tk::maxFilter(src.view(), mx.view(), r, 15));
        ASSERT_TRUE(cvl::tk::minFilter(src.view(), mn.view(), r, 15));
        // The row extremes for each pixel and channel. Two passes read at most 2 * 121 values per
        // result at r = 60, where the full square would need 14641.
        std::vector<uint8_t> rowMax(src.px.size()), rowMin(src.px.size());
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int c = 0; c < 4; ++c) {
                    // Starting from the opposite ends of the byte range lets the first value read
                    // replace both.
                    int hi = 0, lo = 255;
                    for (int xx = std::max(0, x - r); xx <= std::min(src.w - 1, x + r); ++xx)
                        hi = std::max<int>(hi, src.at(xx, y, c)), lo = std::min<int>(lo, src.at(xx, y, c));
                    rowMax[(size_t(y) * src.w + x) * 4 + c] = uint8_t(hi);
                    rowMin[(size_t(y) * src.w + x) * 4 + c] = uint8_t(lo);
                }
        // This pass reads row results up to r rows below y, so the row pass has to be finished for
        // the whole image first.
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int c = 0; c < 4; ++c) {
                    int hi = 0, lo = 255;
                    for (int yy = std::max(0, y - r); yy <= std::min(src.h - 1, y + r); ++yy)
                        hi = std::max<int>(hi, rowMax[(size_t(yy) * src.w + x) * 4 + c]),
                        lo = std::min<int>(lo, rowMin[(size_t(yy) * src.w + x) * 4 + c]);
                    ASSERT_EQ(mx.at(x, y, c), hi) << r << " at " << x << "," << y;
                    ASSERT_EQ(mn.at(x, y, c), lo) << r << " at " << x << "," << y;
                }
    }
}

// In place (as the script runner calls them) and with a channel mask, both
// ways of computing the extremes give what out of place gives.
TEST(EffectsToolkit, ExtremesInPlaceAndMasked) {
    for (int r : {3, 50}) {
        for (int ch : {1, 3, 4}) {
            Image src(71, 64, ch, uint32_t(r * 10 + ch));
            Image whole = src, masked = src, inPlace = src;
            ASSERT_TRUE(cvl::tk::maxFilter(src.view(), whole.view(), r, 15));
            // Mask 5 is binary 101: channels 0 and 2 are filtered and channels 1 and 3 must equal
            // the source. With one channel only bit 0 matters.
            ASSERT_TRUE(cvl::tk::maxFilter(src.view(), masked.view(), r, 5));
            // Source and destination are the same bytes here. A filter that read back its own
            // output would spread a maximum further than r and differ from the out of place
            // result.
            ASSERT_TRUE(cvl::tk::maxFilter(inPlace.view(), inPlace.view(), r, 15));
            EXPECT_EQ(inPlace.px, whole.px) << r << " " << ch;
            for (size_t i = 0; i < src.px.size(); ++i) {
                const int c = int(i % ch);
                ASSERT_EQ(masked.px[i], (5 >> c) & 1 ? whole.px[i] : src.px[i]) << r << " " << ch << " " << i;
            }
        }
    }
}

// Canny on a vertical step: one thin line at the step, nothing elsewhere;
// a flat plane has no edge at all.
TEST(EffectsToolkit, CannyFindsTheStepOnly) {
    const int w = 40, h = 24;
    for (double sigma : {1.0, 5.0}) {
        // The edge map starts at 7, which is neither 0 nor 255, so a pixel left unwritten fails
        // the check below.
        std::vector<uint8_t> g(size_t(w) * h), e(g.size(), 7);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g[size_t(y) * w + x] = x < 20 ? 40 : 200;
        ASSERT_TRUE(cvl::tk::cannyEdges(cvl::tk::packed(g.data(), w, h, 1), cvl::tk::packed(e.data(), w, h, 1), sigma,
                                        0.3, 0.1));
        for (int y = 0; y < h; ++y) {
            int on = 0;
            for (int x = 0; x < w; ++x) {
                const uint8_t v = e[size_t(y) * w + x];
                ASSERT_TRUE(v == 0 || v == 255);
                if (v) {
                    ++on;
                    // The step lies between columns 19 and 20, so its centre is 19.5 and columns
                    // 18 to 21 are accepted.
                    EXPECT_NEAR(x, 19.5, 1.5) << sigma;
                }
            }
            // Each row needs its mark, the top and bottom rows included. Two are allowed because
            // the step falls between two pixels and neither is its centre.
            EXPECT_GE(on, 1) << "row " << y << " sigma " << sigma;
            EXPECT_LE(on, 2) << "row " << y << " sigma " << sigma;
        }
        // e still holds the line from the step image, so finding only zeros also proves that the
        // call clears old marks.
        std::fill(g.begin(), g.end(), 90);
        ASSERT_TRUE(cvl::tk::cannyEdges(cvl::tk::packed(g.data(), w, h, 1), cvl::tk::packed(e.data(), w, h, 1), sigma,
                                        0.3, 0.1));
        EXPECT_EQ(std::count(e.begin(), e.end(), 0), w * h);
    }
    // A sigma that is not a number must be refused through the return value.
    std::vector<uint8_t> g(12), e(12);
    EXPECT_FALSE(cvl::tk::cannyEdges(cvl::tk::packed(g.data(), 4, 3, 1), cvl::tk::packed(e.data(), 4, 3, 1), NAN, 0.3,
                                     0.1));
}

TEST(EffectsToolkit, MeanFiltersMatchBruteForce) {
    Image src(19, 13, 3, 9);
    for (int r : {1, 3}) {
        Image ar = src, ge = src, ha = src;
        ASSERT_TRUE(cvl::tk::arithmeticMean(src.view(), ar.view(), r, r, 7));
        ASSERT_TRUE(cvl::tk::geometricMean(src.view(), ge.view(), r, 7));
        ASSERT_TRUE(cvl::tk::harmonicMean(src.view(), ha.view(), r, 7));
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const auto v = window(src, x, y, c, r);
                    // Adding 1 keeps the logarithm and the reciprocal finite for black pixels, and
                    // the 1 is taken off at the end. For a window of 0 and 3 the geometric mean is
                    // sqrt(1 * 4) - 1 = 1 and the harmonic mean is 2 / (1 + 1/4) - 1 = 0.6.
                    double s = 0, l = 0, inv = 0;
                    for (int e : v) {
                        s += e;
                        l += std::log(e + 1.0);
                        inv += 1.0 / (e + 1.0);
                    }
                    const double n = double(v.size());
                    // Rounding to the nearest byte is off by at most 0.5, and the remaining 0.01
                    // covers arithmetic error. Truncation would fail: 10.75 stored as 10 is off by
                    // 0.75.
                    EXPECT_NEAR(ar.at(x, y, c), s / n, 0.51);
                    EXPECT_NEAR(ge.at(x, y, c), std::exp(l / n) - 1, 0.51);
                    EXPECT_NEAR(ha.at(x, y, c), n / inv - 1, 0.51);
                }
    }
}

TEST(EffectsToolkit, GaussianIsAGaussian) {
    // A direct convolution with the sampled kernel, edges clamped, in double.
    for (double sigma : {0.6, 1.5, 4.0, 12.0}) {
        Image src(160, 40, 1, 5);
        Image out = src;
        ASSERT_TRUE(cvl::tk::gaussianBlur(src.view(), out.view(), sigma, 1));
        // At four sigmas the weight has dropped to exp(-8), about 0.0003 of the centre. Sigma 12
        // gives r = 48, more than the image height of 40, so clamping is exercised in every
        // column.
        const int r = int(std::ceil(4 * sigma));
        std::vector<double> k(2 * r + 1);
        double sum = 0;
        // Clamped edges mean that every weight is used at every pixel, so one sum normalises the
        // border as well as the middle.
        for (int t = -r; t <= r; ++t) sum += k[t + r] = std::exp(-0.5 * t * t / (sigma * sigma));
        std::vector<double> mid(src.px.size());
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                double a = 0;
                for (int t = -r; t <= r; ++t) a += k[t + r] * src.at(x + t, y, 0);
                // The row pass stays in double, so the reference is not rounded between the two
                // passes.
                mid[size_t(y) * src.w + x] = a / sum;
            }
        int worst = 0;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                double a = 0;
                for (int t = -r; t <= r; ++t)
                    a += k[t + r] * mid[size_t(std::clamp(y + t, 0, src.h - 1)) * src.w + x];
                worst = std::max(worst, int(std::lround(std::fabs(a / sum - out.at(x, y, 0)))));
            }
        EXPECT_LE(worst, 1) << sigma;
    }
    // Sigma 0 copies; a constant image stays constant.
    Image flat(30, 20, 4);
    // Sigma 25 reaches far beyond a 30 x 20 image. The result must be exactly 77 everywhere, so
    // weights that do not sum to one would show.
    std::fill(flat.px.begin(), flat.px.end(), 77);
    Image out = flat;
    ASSERT_TRUE(cvl::tk::gaussianBlur(flat.view(), out.view(), 25.0, 15));
    EXPECT_EQ(out.px, flat.px);
    Image src(30, 20, 4, 3), copy = src;
    ASSERT_TRUE(cvl::tk::gaussianBlur(src.view(), copy.view(), 0.0, 15));
    EXPECT_EQ(copy.px, src.px);
}

TEST(EffectsToolkit, ChannelMaskKeepsTheOtherChannels) {
    // out starts with noise from another seed, so the check on channels 0 to 2 shows that
    // unselected channels are copied from the source, not left as they were in the destination.
    Image src(20, 10, 4, 8), out(20, 10, 4, 99);
    ASSERT_TRUE(cvl::tk::gaussianBlur(src.view(), out.view(), 3.0, 8));  // alpha only
    for (size_t i = 0; i < src.px.size(); ++i)
        if (i % 4 != 3) ASSERT_EQ(out.px[i], src.px[i]);
    EXPECT_NE(out.px, src.px);
}

TEST(EffectsToolkit, UnusableViewsWriteNothing) {
    // Calls are refused for a null pixel pointer, for views of different width (4 against 5) and
    // for a sigma that is not a number. b is the destination in two of them and must keep its
    // bytes.
    Image a(4, 4, 4), b(4, 4, 4, 2), c(5, 4, 4);
    const auto before = b.px;
    View none = b.view();
    none.px = nullptr;
    EXPECT_FALSE(cvl::tk::gaussianBlur(a.view(), c.view(), 2.0));
    EXPECT_FALSE(cvl::tk::gaussianBlur(none, b.view(), 2.0));
    EXPECT_FALSE(cvl::tk::medianFilter(a.view(), c.view(), 2));
    EXPECT_FALSE(cvl::tk::maxFilter(a.view(), c.view(), 2));
    EXPECT_FALSE(cvl::tk::gaussianBlur(a.view(), b.view(), std::nan("")));
    EXPECT_EQ(b.px, before);
}

TEST(EffectsToolkit, SameBytesAtAnyThreadCount) {
    // Every call builds the same source from a fixed seed and appends each result to one byte
    // string, so a single comparison covers all the operations.
    auto runAll = [] {
        Image src(131, 97, 4, 4);
        std::vector<uint8_t> all;
        Image out = src;
        cvl::tk::gaussianBlur(src.view(), out.view(), 7.5, 15);
        all.insert(all.end(), out.px.begin(), out.px.end());
        cvl::tk::medianFilter(src.view(), out.view(), 3, 15);
        all.insert(all.end(), out.px.begin(), out.px.end());
        cvl::tk::geometricMean(src.view(), out.view(), 4, 15);
        all.insert(all.end(), out.px.begin(), out.px.end());
        cvl::tk::maxFilter(src.view(), out.view(), 6, 15);
        all.insert(all.end(), out.px.begin(), out.px.end());
        cvl::tk::motionBlur(src.view(), out.view(), 30, 9, 0, 0, 15);
        all.insert(all.end(), out.px.begin(), out.px.end());
        // Noise is added in place, so it works on a copy and leaves src intact for the histogram.
        Image noisy = src;
        cvl::tk::addNoise(noisy.view(), cvl::tk::Noise::Gaussian, 400, 0, 42, 7);
        all.insert(all.end(), noisy.px.begin(), noisy.px.end());
        uint32_t hist[256];
        cvl::tk::brightnessHistogram(src.view(), hist);
        // Only the low byte of each count is kept: 300 is stored as 44.
        for (uint32_t v : hist) all.push_back(uint8_t(v));
        return all;
    };
    // The thread setting lives outside runAll and has to be made before each run. The last value,
    // 0, stays in force for later tests in the same process.
    cvl::set_parallel_threads(1);
    const auto one = runAll();
    cvl::set_parallel_threads(3);
    const auto three = runAll();
    cvl::set_parallel_threads(0);
    const auto many = runAll();
    EXPECT_EQ(one, three);
    EXPECT_EQ(one, many);
}

TEST(EffectsToolkit, NoiseFollowsItsSeedAndVariance) {
    Image a(64, 64, 3);
    // Mid grey leaves about twelve standard deviations on either side, so clipping at 0 or 255
    // hardly affects the measured mean and spread.
    std::fill(a.px.begin(), a.px.end(), 128);
    for (auto kind : {cvl::tk::Noise::Gaussian, cvl::tk::Noise::NegativeExponential, cvl::tk::Noise::Rayleigh,
                      cvl::tk::Noise::Uniform}) {
        Image x = a, y = a, z = a;
        // Variance 100 means a standard deviation of 10. Seed 7 is used twice and must repeat
        // exactly, while seed 8 must differ.
        cvl::tk::addNoise(x.view(), kind, 100.0, 0, 7, 7);
        cvl::tk::addNoise(y.view(), kind, 100.0, 0, 7, 7);
        cvl::tk::addNoise(z.view(), kind, 100.0, 0, 8, 7);
        EXPECT_EQ(x.px, y.px);
        EXPECT_NE(x.px, z.px);
        double s = 0, s2 = 0;
        for (uint8_t v : x.px) {
            s += v - 128.0;
            s2 += (v - 128.0) * (v - 128.0);
        }
        // With 12288 samples the mean's standard error is about 0.09, so a tolerance of 1 is wide.
        // One-sided kinds such as the exponential pass only if their own mean is subtracted.
        const double n = double(x.px.size()), mean = s / n, sd = std::sqrt(s2 / n - mean * mean);
        EXPECT_NEAR(mean, 0.0, 1.0);
        EXPECT_NEAR(sd, 10.0, 1.0);
        // Monochrome noise: one draw for all three channels.
        Image m = a;
        cvl::tk::addNoise(m.view(), kind, 100.0, 1, 7, 7);
        for (size_t i = 0; i < m.px.size(); i += 3) ASSERT_TRUE(m.px[i] == m.px[i + 1] && m.px[i] == m.px[i + 2]);
    }
}

}  // namespace

// Tables applied to small images (byte by byte) and to large ones (through
// tables of byte pairs) give each byte its own channel's entry, with and
// without a table for every channel, on padded rows of three and four bytes.
TEST(EffectsToolkit, TablesGiveEveryByteItsEntryAtAnySize) {
    // The four tables differ from each other, so a byte looked up in another channel's table shows
    // up.
    uint8_t a[256], b[256], c[256], d[256];
    for (int v = 0; v < 256; ++v) {
        a[v] = uint8_t(255 - v);
        b[v] = uint8_t(v * 7 + 3);
        c[v] = uint8_t(v / 3);
        d[v] = uint8_t(v ^ 0x5A);
    }
    struct Case {
        int w, h, ch;
        bool all;
    };
    // The sizes run from 15 pixels to about a million. Rows of 7 x 3 = 21 and 1031 x 3 = 3093
    // bytes are odd, so working in pairs leaves a single byte over.
    for (const Case& k : {Case{5, 3, 4, true}, Case{1031, 1030, 4, true}, Case{1031, 1030, 4, false},
                          Case{7, 2, 3, true}, Case{1031, 1030, 3, true}}) {
        // Five spare bytes end each row. They are filled with random values too, so a write into
        // the padding is noticed.
        const int stride = k.w * k.ch + 5;
        std::vector<uint8_t> px(size_t(stride) * k.h);
        uint32_t seed = 9;
        for (uint8_t& v : px) v = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        const std::vector<uint8_t> before = px;
        const View v{px.data(), k.w, k.h, stride, k.ch};
        // A null entry means that the channel keeps its bytes; without all, that is channels 1 and
        // 3.
        const uint8_t* const tables[4] = {a, k.all ? b : nullptr, c, k.all ? d : nullptr};
        if (k.ch == 4)
            ASSERT_TRUE(cvl::tk::applyLuts(v, tables));
        else
            ASSERT_TRUE(cvl::tk::posterize(v, 5));
        uint8_t level[256];
        // The reference for posterize with 5 levels, used for three-channel images: x * 5 / 256
        // picks step 0 to 4, which maps to 0, 63, 127, 191 or 255. For x = 100 the step is 1 and
        // the result 63.
        for (int x = 0; x < 256; ++x) level[x] = uint8_t((x * 5 / 256) * 255 / 4);
        for (int y = 0; y < k.h; ++y)
            for (int i = 0; i < stride; ++i) {
                const size_t at = size_t(y) * stride + i;
                const uint8_t old = before[at];
                // The old value remains the expected one for padding and for channels without a
                // table.
                uint8_t want = old;
                if (i < k.w * k.ch) {
                    const int ch = i % k.ch;
                    if (k.ch == 3)
                        want = level[old];
                    else if (tables[ch])
                        want = tables[ch][old];
                }
                ASSERT_EQ(px[at], want) << k.w << "x" << k.h << "x" << k.ch << " row " << y << " byte " << i;
            }
    }
}
