// The plain dab's fast run against the general row loop: the vector form
// against the plain form on random rows, and whole random dabs through the
// fast path against the same dabs through the general loop.
#include "core/parallel.h"

#include <random>
#include <vector>

#include "brush/dab_fast.h"
#include "support.h"

using namespace cvl;
using cvltest::Canvas;

namespace {

// Random rows with every flag, weight scale and alpha level: the two forms
// leave the same bytes, odd run ends included.
TEST(DabFastRun, VectorFormMatchesPlainForm) {
    std::mt19937 rng(7);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    auto value16 = [&]() -> uint16_t {
        switch (pick(6)) {
            case 0: return 0;
            case 1: return 65535;
            case 2: return static_cast<uint16_t>(8190 + pick(4));
            default: return static_cast<uint16_t>(rng());
        }
    };
    constexpr int kLen = 80;
    bool ran = false;
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<uint16_t> tip(kLen * 3), mask(kLen), row(kLen * 4);
        std::vector<int32_t> cols(kLen);
        for (auto& t : tip) t = pick(4) == 0 ? 0 : value16();
        for (auto& m : mask) m = value16();
        for (auto& v : row) v = value16();
        // Tip columns rise strictly, side by side or with gaps.
        const bool gaps = pick(2);
        for (int i = 0, c = static_cast<int>(pick(3)); i < kLen; ++i, ++c) {
            if (gaps && pick(3) == 0) c += static_cast<int>(pick(2)) + 1;
            cols[i] = c;
        }
        PlainRun p{};
        p.tipRow = tip.data();
        p.cols = cols.data();
        p.mask = pick(2) ? mask.data() : nullptr;
        p.x0 = static_cast<int32_t>(pick(9));
        p.x1 = p.x0 + static_cast<int32_t>(pick(kLen - p.x0 + 1));
        static const uint32_t kScales[] = {128, 0, 1, 37, 64, 127};
        p.scale = kScales[pick(6)];
        for (auto& c : p.colour) c = value16();
        if (pick(2)) p.colour[3] = 65535;
        static const uint32_t kLevels[] = {0, 0, 1, 20000, 65535, 70000};
        p.alphaLevel = kLevels[pick(6)];
        p.writeColour = pick(2), p.takesAlpha = pick(2), p.blob = pick(2), p.weightByMask = pick(2);
        std::vector<uint16_t> plain = row;
        p.row = plain.data();
        paintPlainRunScalar(p);
        std::vector<uint16_t> wide = row;
        p.row = wide.data();
        ran = paintPlainRunWide(p);
        if (!ran) break;
        ASSERT_EQ(wide, plain) << "trial " << trial;
    }
    if (!ran) GTEST_SKIP() << "no vector form on this machine";
}

class DabFast : public Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        makeCanvas(70, 52, 64);
        addLayer(2);
        CVL_SetLayer(2);
    }
    void TearDown() override {
        engine().brush.textureMap = nullptr;
        cvl::set_parallel_threads(0);
        cvl::set_parallel_chunk_work(0);
        Canvas::TearDown();
    }
};

// Random plain strokes, each drawn twice from the same canvas: once on the
// fast path and once through the general loop (a turn by 0 degrees), across
// the paint layer and direct painting, mask, texture, locks, alpha percent,
// alpha level, thread counts and dabs over every edge of the canvas.
TEST_F(DabFast, RandomPlainDabsMatchTheGeneralLoop) {
    std::mt19937 rng(11);
    auto pick = [&](uint32_t n) { return static_cast<int>(rng() % n); };
    std::vector<uint8_t> texture(static_cast<size_t>(W) * H);
    for (auto& t : texture) t = pick(3) == 0 ? 255 : static_cast<uint8_t>(rng());
    const int64_t stride = engine().core.rowStride;
    for (int trial = 0; trial < 120; ++trial) {
        static const int kSizes[] = {3, 12, 36, 48, 64};
        static const int kAlphas[] = {100, 100, 37, 1, 0};
        const int size = kSizes[pick(5)], alpha = kAlphas[pick(5)];
        const int level = pick(3) == 0 ? 20000 : 0;
        const int colourLock = pick(4) == 0, blob = pick(3) == 0, alphaLock = pick(4) == 0;
        const bool paintLayer = pick(2), masked = pick(2), textured = pick(5) == 0;
        const int threads = pick(2) ? 1 : 4;
        std::vector<uint16_t> start(static_cast<size_t>(stride) * H);
        for (auto& v : start) v = pick(4) == 0 ? 0 : static_cast<uint16_t>(rng());
        std::vector<uint16_t> mask(static_cast<size_t>(W) * H);
        for (auto& m : mask) m = pick(3) == 0 ? 65535 : static_cast<uint16_t>(rng());
        std::vector<int> dabs;
        for (int k = 0; k < 12; ++k) {
            dabs.push_back(pick(W + size) - size / 2);
            dabs.push_back(pick(H + size) - size / 2);
            dabs.push_back(pick(256) << 8);
        }
        std::vector<uint16_t> out[2];
        for (int turn : {0, 1}) {
            cvl::set_parallel_threads(threads);
            cvl::set_parallel_chunk_work(threads > 1 ? 1 : 0);
            CVL_SetSize(size);
            CVL_SetTool(0.7f, 0, 0, 0, 200, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
            CVL_SetAlpha(alpha);
            CVL_SetAlphaLevel(level);
            CVL_SetColorLocked(colourLock);
            CVL_SetBlobLocked(blob);
            CVL_SetAlphaLocked(alphaLock);
            CVL_SetRotateBrushMode(turn, 0);
            engine().mask.maskEnabled = masked;
            std::copy(mask.begin(), mask.end(), engine().mask.maskPlane);
            engine().brush.textureMap = textured ? texture.data() : nullptr;
            std::copy(start.begin(), start.end(), slot(2).pixels);
            if (paintLayer) {
                CVL_CreatePaintLayer(100, 100, "Normal");
                std::copy(start.begin(), start.end(), engine().layers.paintLayer.pixels);
            }
            for (size_t k = 0; k < dabs.size(); k += 3)
                CVL_DrawDabGrit(dabs[k], dabs[k + 1], dabs[k + 2], 0x4000, 0xC000);
            const uint16_t* p = paintLayer ? engine().layers.paintLayer.pixels : slot(2).pixels;
            out[turn].assign(p, p + stride * H);
            CVL_DeletePaintLayer();
        }
        ASSERT_EQ(out[0], out[1]) << "trial " << trial << " size " << size << " alpha " << alpha << " level "
                                  << level << " locks " << colourLock << blob << alphaLock << " paint "
                                  << paintLayer << " mask " << masked << " texture " << textured;
    }
    CVL_SetColorLocked(0);
    CVL_SetBlobLocked(0);
    CVL_SetAlphaLocked(0);
    engine().mask.maskEnabled = 0;
}

}  // namespace
