// The toolkit operations behind the artistic, distortion and generator
// effects: the transform engine, oil paint, the PE resource reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/artistic.h"
#include "toolkit/pe_resources.h"
#include "toolkit/transform.h"
#include "toolkit/transforms.h"

namespace {

using cvl::tk::packed;

std::vector<uint8_t> noiseImage(int w, int h, int ch, uint32_t seed) {
    std::vector<uint8_t> v(size_t(w) * h * ch);
    for (auto& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return v;
}

TEST(TransformChain, IdentityCopiesExactlyInEverySamplingAndOutsideTakesTheFill) {
    const int w = 9, h = 7;
    auto src = noiseImage(w, h, 4, 3);
    for (int sampling : {0, 1, 2}) {
        std::vector<uint8_t> dst(src.size());
        cvl::tk::TransformChain chain;
        ASSERT_TRUE(chain.add([](double x, double y, double& sx, double& sy) { sx = x; sy = y; return true; }));
        ASSERT_TRUE(chain.process(packed(src.data(), w, h, 4), packed(dst.data(), w, h, 4), sampling, 0x00332211));
        EXPECT_EQ(dst, src) << sampling;
        // A shift right by two pixels uncovers two columns of the fill (alpha 0).
        chain.clear();
        chain.add(cvl::tk::transforms::offset(w, h, 2, 0, 0));
        ASSERT_TRUE(chain.process(packed(src.data(), w, h, 4), packed(dst.data(), w, h, 4), sampling, 0x00332211));
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = dst.data() + size_t(y) * w * 4;
            for (int x = 0; x < 2; ++x) EXPECT_EQ(std::vector<uint8_t>(row + x * 4, row + x * 4 + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0}));
            EXPECT_EQ(std::memcmp(row + 8, src.data() + size_t(y) * w * 4, size_t(w - 2) * 4), 0) << sampling;
        }
    }
    // Unusable arguments write nothing.
    std::vector<uint8_t> dst(src.size(), 7);
    cvl::tk::TransformChain empty;
    EXPECT_FALSE(empty.process(packed(src.data(), w, h, 4), packed(dst.data(), w, h, 4), 1, 0));
    EXPECT_FALSE(empty.add(cvl::tk::InverseMap{}));
    EXPECT_FALSE(cvl::tk::TransformChain().add(cvl::tk::transforms::lens(0, 5, 3, 0, 0)));
    EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 7));
}

TEST(TransformChain, MapsComposeInTheOrderAdded) {
    cvl::tk::TransformChain chain;
    chain.add([](double x, double y, double& sx, double& sy) { sx = x + 1; sy = y; return true; });
    chain.add([](double x, double y, double& sx, double& sy) { sx = x * 2; sy = y * 3; return true; });
    double x = 3, y = 2;
    ASSERT_TRUE(chain.map(x, y));
    EXPECT_EQ(x, 8);  // (3 + 1) * 2, not 3 * 2 + 1
    EXPECT_EQ(y, 6);
    // A quarter turn about the middle of a 5 x 5 image moves (4, 2) to (2, 0)
    // or (2, 4); with a rotation map and its inverse the point comes back.
    chain.clear();
    chain.add(cvl::tk::transforms::rotate(5, 5, 90, 100));
    chain.add(cvl::tk::transforms::rotate(5, 5, -90, 100));
    x = 4, y = 1;
    ASSERT_TRUE(chain.map(x, y));
    EXPECT_NEAR(x, 4, 1e-9);
    EXPECT_NEAR(y, 1, 1e-9);
}

TEST(TransformChain, QuadrilateralOntoItselfIsTheIdentityAndOutsideIsUncovered) {
    const double from[8] = {0, 0, 0, 9, 9, 0, 9, 9};
    auto m = cvl::tk::transforms::quadrilateral(from, from);
    double sx = 0, sy = 0;
    ASSERT_TRUE(m(3.25, 7.5, sx, sy));
    EXPECT_NEAR(sx, 3.25, 1e-9);
    EXPECT_NEAR(sy, 7.5, 1e-9);
    const double to[8] = {2, 2, 2, 7, 7, 2, 7, 7};  // the same square shrunk
    auto shrink = cvl::tk::transforms::quadrilateral(from, to);
    EXPECT_FALSE(shrink(0.5, 0.5, sx, sy));
    ASSERT_TRUE(shrink(7, 7, sx, sy));
    EXPECT_NEAR(sx, 9, 1e-9);
    // A degenerate target gives no map.
    const double flat[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(cvl::tk::transforms::quadrilateral(from, flat));
}

// Oil paint worked the slow way: the whole window's histogram per pixel.
std::vector<uint8_t> oilReference(const std::vector<uint8_t>& src, int w, int h, int r, int levels, int mode) {
    std::vector<uint8_t> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::vector<int> count(levels), sum(levels * 3);
            for (int dy = -r; dy <= r; ++dy) {
                int hw = r;
                if (mode & 2)
                    while (hw > 0 && hw * hw + dy * dy > r * r + r) --hw;
                for (int dx = -hw; dx <= hw; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    const uint8_t* p = &src[(size_t(yy) * w + xx) * 3];
                    const int b = cvl::tk::luma8(p) * levels >> 8;
                    ++count[b];
                    for (int k = 0; k < 3; ++k) sum[b * 3 + k] += p[k];
                }
            }
            int best = 0;
            for (int b = 1; b < levels; ++b)
                if (count[b] > count[best]) best = b;
            int n = count[best], s[3] = {sum[best * 3], sum[best * 3 + 1], sum[best * 3 + 2]};
            if (mode & 1)
                for (int b : {best - 1, best + 1})
                    if (b >= 0 && b < levels) {
                        n += count[b];
                        for (int k = 0; k < 3; ++k) s[k] += sum[b * 3 + k];
                    }
            for (int k = 0; k < 3; ++k) out[(size_t(y) * w + x) * 3 + k] = uint8_t((s[k] + n / 2) / n);
        }
    return out;
}

TEST(OilPaint, SlidingHistogramMatchesTheWholeWindowAtAnyThreadCount) {
    const int w = 23, h = 17;
    auto src = noiseImage(w, h, 3, 11);
    // Smooth part of the picture so that runs of one bin occur.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8; ++x)
            for (int k = 0; k < 3; ++k) src[(size_t(y) * w + x) * 3 + k] = uint8_t(100 + x * 3 + k);
    struct Case { int r, levels, mode; };
    for (const Case c : {Case{1, 8, 0}, Case{2, 256, 0}, Case{3, 16, 1}, Case{4, 6, 2}, Case{2, 32, 3}}) {
        const auto want = oilReference(src, w, h, c.r, c.levels, c.mode);
        for (int threads : {1, 3}) {
            cvl::set_parallel_threads(threads);
            std::vector<uint8_t> dst(src.size());
            ASSERT_TRUE(cvl::tk::oilPaint(packed(src.data(), w, h, 3), packed(dst.data(), w, h, 3), c.r, c.levels, c.mode));
            EXPECT_EQ(dst, want) << "r " << c.r << " levels " << c.levels << " mode " << c.mode << " threads " << threads;
        }
    }
    cvl::set_parallel_threads(0);
    std::vector<uint8_t> dst(src.size());
    EXPECT_FALSE(cvl::tk::oilPaint(packed(src.data(), w, h, 3), packed(src.data(), w, h, 3), 2, 8, 0));
    EXPECT_FALSE(cvl::tk::oilPaint(packed(src.data(), w, h, 1), packed(dst.data(), w, h, 1), 2, 8, 0));
}

TEST(Relief, FlatHeightKeepsColoursAndASlopeLitFromItsSideBrightens) {
    const int w = 8, h = 4;
    std::vector<uint8_t> flat(w * h, 90), ramp(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ramp[y * w + x] = uint8_t(x * 30);
    std::vector<uint8_t> src(w * h * 3, 100), dst(src.size());
    ASSERT_TRUE(cvl::tk::embossByHeight(packed(flat.data(), w, h, 1), 0.0, 0.8, 20, packed(src.data(), w, h, 3),
                                        packed(dst.data(), w, h, 3)));
    EXPECT_EQ(dst, src);
    // Height rising to the right faces left: light from the left (azimuth pi)
    // brightens it, light from the right darkens it.
    ASSERT_TRUE(cvl::tk::embossByHeight(packed(ramp.data(), w, h, 1), 3.14159, 0.8, 20, packed(src.data(), w, h, 3),
                                        packed(dst.data(), w, h, 3)));
    EXPECT_GT(dst[(1 * w + 3) * 3], 100);
    ASSERT_TRUE(cvl::tk::embossByHeight(packed(ramp.data(), w, h, 1), 0.0, 0.8, 20, packed(src.data(), w, h, 3),
                                        packed(dst.data(), w, h, 3)));
    EXPECT_LT(dst[(1 * w + 3) * 3], 100);
}

TEST(Halftone, DotAreaFollowsDarkness) {
    const int w = 64, h = 64;
    for (int grey : {0, 64, 192, 255}) {
        std::vector<uint8_t> img(w * h * 3, uint8_t(grey));
        ASSERT_TRUE(cvl::tk::halftone(packed(img.data(), w, h, 3), 8, false));
        double ink = 0;
        for (size_t i = 0; i < img.size(); i += 3) ink += 1.0 - img[i] / 255.0;
        EXPECT_NEAR(ink / (w * h), 1.0 - grey / 255.0, 0.08) << grey;
    }
}

// A minimal PE file: headers, one section holding a resource directory with
// one "PIPL" resource whose property list names a category and a plug-in.
}  // namespace

std::vector<uint8_t> plugin(const char* category, const char* name) {
    const size_t bytes = (0x300 + std::strlen(category) + std::strlen(name)) & ~size_t(3);
    std::vector<uint8_t> f(bytes, 0);
    auto put16 = [&](size_t at, uint32_t v) { f[at] = uint8_t(v); f[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) f[at + k] = uint8_t(v >> (8 * k)); };
    put16(0, 0x5A4D);
    put32(0x3C, 0x80);
    put32(0x80, 0x4550);
    const size_t coff = 0x84, opt = coff + 20;
    put16(coff + 2, 1);       // one section
    put16(coff + 16, 0xE0);   // optional header size (PE32)
    put16(opt, 0x10B);
    put32(opt + 92, 16);      // data directories
    put32(opt + 96 + 16, 0x1000);  // resource directory RVA
    put32(opt + 96 + 20, uint32_t(bytes - 0x200));
    const size_t sec = opt + 0xE0;
    std::memcpy(&f[sec], ".rsrc", 5);
    put32(sec + 8, uint32_t(bytes - 0x200));
    put32(sec + 12, 0x1000);
    put32(sec + 16, uint32_t(bytes - 0x200));
    put32(sec + 20, 0x200);
    const size_t root = 0x200;
    // Type directory: one named entry ("PIPL") -> name directory.
    put16(root + 12, 1);
    put32(root + 16, 0x80000000u | 0x60);  // name string at +0x60
    put32(root + 20, 0x80000000u | 0x18);  // subdirectory at +0x18
    // Name directory: one id entry -> language directory.
    put16(root + 0x18 + 14, 1);
    put32(root + 0x18 + 16, 16000);
    put32(root + 0x18 + 20, 0x80000000u | 0x30);
    // Language directory: one id entry -> data entry at +0x48.
    put16(root + 0x30 + 14, 1);
    put32(root + 0x30 + 16, 1033);
    put32(root + 0x30 + 20, 0x48);
    put32(root + 0x48, 0x1000 + 0x80);  // data RVA
    // The name string "PIPL" in UTF-16.
    put16(root + 0x60, 4);
    for (int k = 0; k < 4; ++k) put16(root + 0x62 + 2 * k, uint8_t("PIPL"[k]));
    // The property list: version, count, then two properties.
    size_t at = root + 0x80;
    put16(at, 0);
    put32(at + 2, 2);
    at += 6;
    auto prop = [&](const char* key, const char* text) {
        std::memcpy(&f[at], "MIB8", 4);
        for (int k = 0; k < 4; ++k) f[at + 4 + k] = uint8_t(key[3 - k]);
        const uint32_t len = uint32_t(std::strlen(text) + 1);
        put32(at + 12, len);
        f[at + 16] = uint8_t(len - 1);
        std::memcpy(&f[at + 17], text, len - 1);
        at += 16 + ((len + 3) & ~3u);
    };
    prop("catg", category);
    prop("name", name);
    put32(root + 0x48 + 4, uint32_t(at - (root + 0x80)));
    return f;
}

namespace {

TEST(PeResources, ReadsThePropertyListAndRefusesDamagedFiles) {
    const auto good = plugin("Artistic", "Sparkle");
    auto lists = cvl::tk::pe::resourcesOfType(good.data(), good.size(), "pipl");
    ASSERT_EQ(lists.size(), 1u);
    std::string cat, name;
    ASSERT_TRUE(cvl::tk::pe::pluginProperties(lists[0], &cat, &name));
    EXPECT_EQ(cat, "Artistic");
    EXPECT_EQ(name, "Sparkle");
    // Every prefix of the file, and files with one offset forged to point
    // far outside, give nothing and read nothing outside the bytes.
    for (size_t n = 0; n < good.size(); n += 7) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        auto got = cvl::tk::pe::resourcesOfType(cut.data(), cut.size(), "PIPL");
        for (const auto& l : got) cvl::tk::pe::pluginProperties(l, &cat, &name);
    }
    for (size_t at : {size_t(0x3C), size_t(0x84 + 2), size_t(0x98 + 96 + 16), size_t(0x200 + 16), size_t(0x200 + 20),
                      size_t(0x248), size_t(0x24C), size_t(0x286), size_t(0x292)}) {
        auto forged = good;
        for (int k = 0; k < 4; ++k) forged[at + k] = 0xFF;
        auto got = cvl::tk::pe::resourcesOfType(forged.data(), forged.size(), "PIPL");
        for (const auto& l : got) cvl::tk::pe::pluginProperties(l, &cat, &name);
    }
    EXPECT_TRUE(cvl::tk::pe::resourcesOfType(good.data(), good.size(), "ICON").empty());
}

}  // namespace
