// Rendering a 1920 x 1080 view at 1:1 from eight visible layers (an opaque
// background and seven half-covered "Normal" layers with soft alpha), against
// pixman at its fastest for the same output: the seven layers composited with
// OVER into a 32-bit x8r8g8b8 copy of the background, then one SRC conversion
// into the 24-bit view (compositing straight into r8g8b8 would take pixman's
// slow general path). pixman runs on one thread; the engine may share the
// rows among its threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"
#include "ratios.h"

#ifdef CORVLIB_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kW = 1920, kH = 1080, kLayers = 7;

// Layer k (1..7) covers half the canvas (a band that moves with k) with a
// soft alpha ramp; the rest is transparent.
struct Texel {
    uint8_t r, g, b, a;
};
Texel texel(int k, int x, int y) {
    const bool covered = (k & 1) ? ((y + 97 * k) % kH) < kH / 2 : ((x + 131 * k) % kW) < kW / 2;
    if (!covered) return {0, 0, 0, 0};
    const auto a = static_cast<uint8_t>(24 + (x * 3 + y * 5 + k * 37) % 200);
    return {static_cast<uint8_t>(40 * k + x % 50), static_cast<uint8_t>(200 - 20 * k + y % 40),
            static_cast<uint8_t>((x + y + 30 * k) % 256), a};
}
Texel background(int x, int y) {
    return {static_cast<uint8_t>(200 + x % 40), static_cast<uint8_t>(180 + y % 60), 230, 255};
}

void BM_RenderView8Layers(benchmark::State& state) {
    CVL_CreateImage(nullptr, kW, kH, 64, 0);
    for (int k = 0; k <= kLayers; ++k) {
        const int slot = k + 1;
        CVL_CreateLayer(slot, kW, kH);
        // Each 8-bit value enters the 16-bit layer as v x 256.
        uint16_t* pixels = cvl::engine().layers.layers[slot].pixels;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Texel t = k == 0 ? background(x, y) : texel(k, x, y);
                uint16_t* p = pixels + (size_t(y) * kW + x) * 4;
                p[0] = uint16_t(t.r << 8), p[1] = uint16_t(t.g << 8), p[2] = uint16_t(t.b << 8);
                p[3] = uint16_t(t.a << 8);
            }
        CVL_SetLayerOptions(slot, 1, 0, 100, "Normal");
    }
    CVL_SetLayer(1);
    CVL_SetScale(1, 1.0f);
    CVL_SetViewSize(kW, kH);
    std::vector<uint8_t> view(size_t{kW} * kH * 3);
    for (auto _ : state) {
        CVL_Render(view.data(), kW * 3, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    CVL_DeleteImage();
    state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_RenderView8Layers)->Unit(benchmark::kMillisecond);

#ifdef CORVLIB_HAVE_PIXMAN
void BM_PixmanComposite8Layers(benchmark::State& state) {
    // Premultiplied a8r8g8b8 layers, the background x8r8g8b8, the view r8g8b8.
    std::vector<std::vector<uint32_t>> layers(kLayers + 1, std::vector<uint32_t>(size_t{kW} * kH));
    for (int k = 0; k <= kLayers; ++k)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Texel t = k == 0 ? background(x, y) : texel(k, x, y);
                const uint32_t r = t.r * t.a / 255, g = t.g * t.a / 255, b = t.b * t.a / 255;
                layers[k][size_t(y) * kW + x] = (uint32_t{t.a} << 24) | (r << 16) | (g << 8) | b;
            }
    std::vector<pixman_image_t*> images;
    for (int k = 0; k <= kLayers; ++k)
        images.push_back(pixman_image_create_bits(k == 0 ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, kW, kH,
                                                  layers[k].data(), kW * 4));
    const int viewStride = (kW * 3 + 3) & ~3;
    std::vector<uint32_t> view(size_t{viewStride} * kH / 4), work(size_t{kW} * kH);
    pixman_image_t* composite = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, work.data(), kW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH, view.data(), viewStride);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, images[0], nullptr, composite, 0, 0, 0, 0, 0, 0, kW, kH);
        for (int k = 1; k <= kLayers; ++k)
            pixman_image_composite32(PIXMAN_OP_OVER, images[k], nullptr, composite, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_composite32(PIXMAN_OP_SRC, composite, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* i : images) pixman_image_unref(i);
    pixman_image_unref(composite);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_PixmanComposite8Layers)->Unit(benchmark::kMillisecond);
CVL_BENCH_PAIR(render_view, "Render 1920x1080 1:1, 8 layers / pixman OVER into x8r8g8b8, SRC to 24-bit",
               "BM_RenderView8Layers", "BM_PixmanComposite8Layers", 0.5);
CVL_BENCH_GOALS(render_view, "Render 1920x1080 1:1, 8 layers / pixman OVER into x8r8g8b8, SRC to 24-bit", 1.0,
                1.0);
#endif

}  // namespace
