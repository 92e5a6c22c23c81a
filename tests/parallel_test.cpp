// The parallel-loop primitive: chunks cover the rows once each, failures reach
// the caller, loops inside a chunk run inline; and the engine's bytes do not
// depend on how many threads share the work.
#include "core/parallel.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/own_filters.h"
#include "support.h"
#include "toolkit/geometry.h"
#include "toolkit/toolkit.h"

namespace {

// Forces a thread count and a chunk of one row for one scope.
struct Threads {
    explicit Threads(int n) {
        cvl::set_parallel_threads(n);
        cvl::set_parallel_chunk_work(1);
    }
    ~Threads() {
        cvl::set_parallel_threads(0);
        cvl::set_parallel_chunk_work(0);
    }
};

uint64_t fnv1a(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

TEST(Parallel, ChunksCoverEveryRowOnceInTheirOrder) {
    struct Case {
        int rows, grain;
    } cases[] = {{0, 4}, {1, 4}, {7, 3}, {64, 1}, {65, 16}, {100, 0}, {1000, 7}};
    Threads force(4);
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(c.rows));
        std::vector<int> firstOf(static_cast<size_t>(cvl::parallel_chunk_count(c.rows, c.grain)), -1);
        cvl::parallel_chunks(c.rows, c.grain, [&](int k, int r0, int r1) {
            firstOf[static_cast<size_t>(k)] = r0;
            for (int r = r0; r < r1; ++r) seen[static_cast<size_t>(r)]++;
        });
        for (int r = 0; r < c.rows; ++r) EXPECT_EQ(seen[static_cast<size_t>(r)].load(), 1) << c.rows << " " << r;
        const int g = c.grain < 1 ? 1 : c.grain;
        for (size_t k = 0; k < firstOf.size(); ++k) EXPECT_EQ(firstOf[k], static_cast<int>(k) * g);
    }
}

TEST(Parallel, FailureInAChunkIsRaisedOnTheCaller) {
    for (int threads : {1, 3}) {
        Threads force(threads);
        EXPECT_THROW(cvl::parallel_rows(64, 1,
                                        [](int r0, int) {
                                            if (r0 == 40) throw std::runtime_error("row 40");
                                        }),
                     std::runtime_error)
            << threads;
    }
}

TEST(Parallel, LoopInsideAChunkRunsInlineAndCompletes) {
    Threads force(4);
    std::atomic<int> cells{0};
    cvl::parallel_rows(8, 1, [&](int, int) {
        cvl::parallel_rows(16, 1, [&](int a, int b) { cells += b - a; });
    });
    EXPECT_EQ(cells.load(), 8 * 16);
}

TEST(Parallel, SmallWorkIsOneChunk) {
    cvl::set_parallel_chunk_work(0);
    EXPECT_EQ(cvl::parallel_chunk_count(30, cvl::parallel_grain(40)), 1);  // a 40 x 30 plane
    EXPECT_GT(cvl::parallel_chunk_count(4096, cvl::parallel_grain(4096)), 1);
    EXPECT_EQ(cvl::parallel_grain(int64_t{1} << 40), 1);
    EXPECT_GE(cvl::parallel_grain(0), 1);
}

// One digest of a stroke, a merge, a layer conversion, the paper texture, a
// whole-canvas undo, an own filter, a resample, a blur and the renders of
// eight layers: the same work under every thread count.
uint64_t engineDigest(int threads) {
    Threads force(threads);
    cvltest::freshEngine();
    constexpr int W = 96, H = 80;
    CVL_CreateImage(nullptr, W, H, 64, 0);
    std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4);
    for (int layer = 1; layer <= 8; ++layer) {
        CVL_CreateLayer(layer, W, H);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i * (7 + layer)) ^ (i >> 5));
        CVL_LoadRGBA32Layer(rgba.data(), W * 4, layer, 0, 0, W, H, 0);
        static const char* kModes[] = {"Normal", "Multiply", "Screen", "Overlay"};
        CVL_SetLayerOptions(layer, 1, 0, 40 + layer * 7, layer == 1 ? "Normal" : kModes[layer % 4]);
    }
    CVL_SetLayer(5);
    cvl::engine().core.randomSeed = 77;
    CVL_SetSize(60);
    CVL_SetTool(0.9f, 3, 150, 200, 120, 12, 3, 160, 40, 1, 0, 0, 0, "", "", 0);
    CVL_SetPixColorVary(9);
    CVL_SetPixLumVary(20);
    CVL_CopyBlendBufferSurface(20, 20, 100, 0);
    for (int i = 0; i < 12; ++i) {
        CVL_MixBlendBufferSurface(10 + i * 6, 15 + i * 4, 60);
        CVL_DrawDabGrit(10 + i * 6, 15 + i * 4, (i * 20) << 8, 0x8000, 0xFF00 - (i << 8));
    }
    uint64_t h = fnv1a(cvl::engine().layers.layers[5].pixels, size_t{W} * H * 8);
    EXPECT_EQ(CVL_MergeLayer(6, 5), 1);
    h = fnv1a(cvl::engine().layers.layers[5].pixels, size_t{W} * H * 8, h);
    // The layer's 8-bit form, the paper texture made from it, and a
    // whole-canvas undo step taken and undone.
    std::vector<uint8_t> packed(rgba.size());
    CVL_GetRGBA32Layer(packed.data(), W * 4, 5);
    h = fnv1a(packed.data(), packed.size(), h);
    EXPECT_EQ(CVL_CreateTexture(5), W);
    h = fnv1a(cvl::engine().brush.textureMap, size_t{W} * H, h);
    CVL_InvalidateDirtyUndoCanvas();
    CVL_SaveUndoBuffer(1, 0);
    CVL_Undo();
    h = fnv1a(cvl::engine().layers.layers[5].pixels, size_t{W} * H * 8, h);

    std::vector<uint8_t> out(rgba.size());
    cvl::RunOwnFilterOnBlock(rgba.data(), out.data(), W, H, "Box Blur", 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0);
    h = fnv1a(out.data(), out.size(), h);
    std::vector<uint8_t> small(static_cast<size_t>(37) * 29 * 4);
    cvl::tk::resizeImage(rgba.data(), W, H, W * 4, small.data(), 37, 29, 37 * 4, 4, cvl::tk::kResampleLanczos3, 0);
    h = fnv1a(small.data(), small.size(), h);
    cvl::tk::gaussianBlurImage(rgba.data(), W, H, 4, W * 4, out.data(), W * 4, 2.5, 0);
    h = fnv1a(out.data(), out.size(), h);

    // The view 1:1, stepped (the row fraction carried over the call) and magnified.
    CVL_SetViewSize(W * 2, H * 2);
    for (auto [n, f] : {std::pair{1, 1.0f}, {1, 1.37f}, {3, 1.0f}}) {
        CVL_SetScale(n, f);
        std::vector<uint8_t> view(static_cast<size_t>(W) * H * 3 * 4, 0x5A);
        CVL_Render(view.data(), W * 3 * 2, 3, 2, W - 3, H - 2);
        h = fnv1a(view.data(), view.size(), h);
    }
    cvltest::freshEngine();
    return h;
}

TEST(Parallel, EngineBytesAreTheSameOnOneTwoAndAllThreads) {
    const uint64_t one = engineDigest(1);
    EXPECT_EQ(engineDigest(2), one);
    EXPECT_EQ(engineDigest(0), one);
}

}  // namespace
