// Effects through CVL_IPLImageProcess on a 4096 x 4096 layer against OpenCV's
// imgproc on the same 8-bit pixels (OpenCV at its default thread count):
// "Gaussian Blur" against cv::GaussianBlur (and its cost at sigma 2, 20 and
// 60), "Median" r5 against cv::medianBlur 11, "Surface Blur" r5 against
// cv::bilateralFilter of the same diameter, and "Levels", "Adjust HSL" and
// "Posterize" against one memcpy of the layer's 16-bit pixels. The Gaussian's
// largest difference from OpenCV's away from the borders is reported as the
// counter "maxdiff" (levels of 255).
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "corvlib.h"
#include "ratios.h"
#include "toolkit/edges.h"
#include "toolkit/rank.h"
#include "toolkit/smooth.h"

namespace {

// Times effects run by name through CVL_IPLImageProcess, and toolkit filters called directly,
// against OpenCV calls or a plain memory copy. Inputs come from fixed-seed or index-based
// generators, so both sides of a pair see repeatable pixels. The effect runs go through effect(),
// whose Canvas object sets up the library's image, layer and working buffers and releases them
// when it leaves scope. The toolkit and OpenCV runs work on plain vectors wrapped without copying.
// One benchmark measures agreement instead of speed and reports a pixel difference as a counter.
constexpr int kSide = 4096;

// Fills a kSide x kSide image with 3 or 4 interleaved channels. The seed is fixed, so the same
// channel count always gives the same bytes; three and four channels give different noise, since
// the generator steps once per byte.
std::vector<uint8_t> testImage(int channels) {
    std::vector<uint8_t> img(size_t{kSide} * kSide * channels);
    uint32_t s = 4242;
    for (size_t i = 0; i < img.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        // i counts bytes, so i / channels is the pixel index: pixel 4097 is x = 1, y = 1.
        const int x = int(i / channels) % kSide, y = int(i / channels) / kSide;
        // Gradients, edges and noise; opaque alpha.
        img[i] = (channels == 4 && i % 4 == 3) ? 255 : uint8_t((x / 3 + y / 5 + ((x / 64 + y / 64) % 2) * 80 + (s >> 27)) & 255);
    }
    return img;
}

// A canvas with the test image in slot 1 and both working buffers.
struct Canvas {
    // The order matters: the image has to exist before its layer, and the layer is selected before
    // the pixels are loaded, because CVL_LoadRGBA32 takes no layer number.
    Canvas() {
        CVL_IPLInit();
        CVL_CreateImage(nullptr, kSide, kSide, 64, 0);
        CVL_CreateLayer(1, kSide, kSide);
        CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
        CVL_SetLayer(1);
        const std::vector<uint8_t> img = testImage(4);
        CVL_LoadRGBA32(img.data(), kSide * 4, 0);
        CVL_IPLAllocSrcBuffer32();
        CVL_IPLAllocDstBuffer32();
    }
    // The working buffers go before the image, and this runs however the benchmark function is
    // left.
    ~Canvas() {
        CVL_IPLFreeSrcBuffer32();
        CVL_IPLFreeDstBuffer32();
        CVL_DeleteImage();
    }
};

// Runs one named effect per iteration. The settings s1, s2 and f1 to f3 are passed straight on and
// those left out are 0. The image is loaded once by Canvas, outside the timing, so the loop holds
// the effect call alone.
void effect(benchmark::State& state, const char* name, int s1, int s2 = 0, int f1 = 0, int f2 = 0, int f3 = 0) {
    Canvas canvas;
    for (auto _ : state) {
        CVL_IPLImageProcess(0, name, 1, s1, s2, 0, 0, 0, 0, 0, 0, f1, f2, f3, 0, 0, 0, 0, 0, 0, "");
        benchmark::ClobberMemory();
    }
}

// sigma = s1 x 0.4 + 0.6, s1 in tenths.
void BM_EffectGaussian(benchmark::State& state) {
    const double sigma = double(state.range(0));
    // Inverts the formula above: sigma 20 gives 19.4 / 0.4 * 10 = 485, and 48.5 * 0.4 + 0.6 is 20
    // again. Sigma 2 gives 35 and 60 gives 1485. Adding 0.5 keeps a result just under a whole
    // number from being cut to the one below.
    effect(state, "Gaussian Blur", int((sigma - 0.6) / 0.4 * 10 + 0.5));
}

void BM_CvGaussian(benchmark::State& state) {
    const std::vector<uint8_t> img = testImage(4);
    std::vector<uint8_t> out(img.size());
    // The Mat only wraps the vector's memory, and its constructor wants a non-const pointer, hence
    // the cast. The vector must outlive the Mat.
    const cv::Mat in(kSide, kSide, CV_8UC4, const_cast<uint8_t*>(img.data()));
    // The output already has the size and type OpenCV asks for, so it writes into this memory
    // instead of allocating in each iteration.
    cv::Mat o(kSide, kSide, CV_8UC4, out.data());
    // A size of 0 x 0 tells OpenCV to derive the kernel width from sigma.
    for (auto _ : state) cv::GaussianBlur(in, o, cv::Size(0, 0), double(state.range(0)));
}

// Ours against OpenCV's on the same pixels, away from the borders.
void BM_GaussianAgreement(benchmark::State& state) {
    // Both blurs read the same img and write to separate vectors, which are compared after the
    // loop, so the comparison is not part of the time.
    const std::vector<uint8_t> img = testImage(4);
    std::vector<uint8_t> ours(img.size()), theirs(img.size());
    const double sigma = 20;
    for (auto _ : state) {
        cvl::tk::gaussianBlur(cvl::tk::packed(const_cast<uint8_t*>(img.data()), kSide, kSide, 4),
                              cvl::tk::packed(ours.data(), kSide, kSide, 4), sigma, 15);
        const cv::Mat in(kSide, kSide, CV_8UC4, const_cast<uint8_t*>(img.data()));
        cv::Mat o(kSide, kSide, CV_8UC4, theirs.data());
        cv::GaussianBlur(in, o, cv::Size(0, 0), sigma);
    }
    // Sigma 20 gives a margin of 120 pixels. OpenCV's 8-bit kernel reaches 60 pixels at this
    // sigma, so pixels that depend on its border handling stay out of the comparison.
    const int margin = int(6 * sigma);
    int worst = 0;
    // Rows are counted in pixels but the inner loop in bytes, from 480 up to 15904, so every
    // channel is compared, alpha included.
    for (int y = margin; y < kSide - margin; ++y)
        for (int x = margin * 4; x < (kSide - margin) * 4; ++x) {
            const size_t i = size_t(y) * kSide * 4 + x;
            worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
        }
    state.counters["maxdiff"] = worst;
}

void BM_EffectMedian(benchmark::State& state) { effect(state, "Median", 250); }  // radius int(25 x 0.2) = 5

void BM_CvMedian(benchmark::State& state) {
    const std::vector<uint8_t> img = testImage(4);
    std::vector<uint8_t> out(img.size());
    const cv::Mat in(kSide, kSide, CV_8UC4, const_cast<uint8_t*>(img.data()));
    cv::Mat o(kSide, kSide, CV_8UC4, out.data());
    // An aperture of 11 is 2 * 5 + 1, the window of a radius 5 filter.
    for (auto _ : state) cv::medianBlur(in, o, 11);
}

// Radius int(25 x 0.2) = 5, range sigma 100 x 0.25 = 25.
void BM_EffectSurfaceBlur(benchmark::State& state) { effect(state, "Surface Blur", 250, 1000); }

void BM_CvBilateral(benchmark::State& state) {
    // cv::bilateralFilter takes one or three channels, so this side gets an image without alpha.
    const std::vector<uint8_t> img = testImage(3);
    std::vector<uint8_t> out(img.size());
    const cv::Mat in(kSide, kSide, CV_8UC3, const_cast<uint8_t*>(img.data()));
    cv::Mat o(kSide, kSide, CV_8UC3, out.data());
    // The arguments are diameter 11 for radius 5, range sigma 25 and space sigma 5, with edge
    // pixels repeated outwards.
    for (auto _ : state) cv::bilateralFilter(in, o, 11, 25.0, 5.0, cv::BORDER_REPLICATE);
}

void BM_EffectLevels(benchmark::State& state) { effect(state, "Levels", 100, 900, 1, 1, 1); }
void BM_EffectAdjustHSL(benchmark::State& state) { effect(state, "Adjust HSL", 600, 550); }
void BM_EffectPosterize(benchmark::State& state) { effect(state, "Posterize", 0); }

void BM_MemcpyLayer16(benchmark::State& state) {
    // Each vector holds 4096 * 4096 * 4 values of two bytes, 128 MiB. Both are written when
    // constructed, so their memory is in place before the timing starts.
    std::vector<uint16_t> a(size_t{kSide} * kSide * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        // Makes the compiler assume memory is read here, so it may not drop a copy whose result
        // nobody uses.
        benchmark::ClobberMemory();
    }
}

// The toolkit operations against OpenCV's, on the same pixels, to choose
// between them: maximum / minimum r5 against dilate / erode with an 11 x 11
// square, Canny on a grey plane, and a plain bilateral loop of ours against
// OpenCV's (on 1024^2: the plain loop is slow).
void BM_TkMax(benchmark::State& state) {
    std::vector<uint8_t> img = testImage(4), out(img.size());
    for (auto _ : state)
        cvl::tk::maxFilter(cvl::tk::packed(img.data(), kSide, kSide, 4), cvl::tk::packed(out.data(), kSide, kSide, 4),
                           5, 15);
}
void BM_CvDilate(benchmark::State& state) {
    std::vector<uint8_t> img = testImage(4), out(img.size());
    const cv::Mat in(kSide, kSide, CV_8UC4, img.data());
    cv::Mat o(kSide, kSide, CV_8UC4, out.data());
    // Radius 5 covers 2 * 5 + 1 = 11 pixels a side. The anchor (-1, -1) used below means the
    // centre of this square.
    const cv::Mat k = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(11, 11));
    for (auto _ : state) cv::dilate(in, o, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
}
void BM_TkMin(benchmark::State& state) {
    std::vector<uint8_t> img = testImage(4), out(img.size());
    for (auto _ : state)
        cvl::tk::minFilter(cvl::tk::packed(img.data(), kSide, kSide, 4), cvl::tk::packed(out.data(), kSide, kSide, 4),
                           5, 15);
}
void BM_CvErode(benchmark::State& state) {
    std::vector<uint8_t> img = testImage(4), out(img.size());
    const cv::Mat in(kSide, kSide, CV_8UC4, img.data());
    cv::Mat o(kSide, kSide, CV_8UC4, out.data());
    const cv::Mat k = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(11, 11));
    for (auto _ : state) cv::erode(in, o, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
}

std::vector<uint8_t> greyImage() {
    const std::vector<uint8_t> img = testImage(4);
    std::vector<uint8_t> g(size_t{kSide} * kSide);
    // The weights 3, 4 and 1 add up to 8, so the shift by 3 divides by their sum and the result
    // never passes 255. Channels 100, 200, 40 give 1140 >> 3 = 142.
    for (size_t i = 0; i < g.size(); ++i) g[i] = uint8_t((img[i * 4] * 3 + img[i * 4 + 1] * 4 + img[i * 4 + 2]) >> 3);
    return g;
}
// Smoothing sigma 1.4, thresholds a fifth and a tenth of the largest
// gradient; OpenCV's Canny takes an absolute L1 threshold pair on an image
// smoothed the same way first.
void BM_TkCanny(benchmark::State& state) {
    std::vector<uint8_t> g = greyImage(), out(g.size());
    for (auto _ : state)
        cvl::tk::cannyEdges(cvl::tk::packed(g.data(), kSide, kSide, 1), cvl::tk::packed(out.data(), kSide, kSide, 1),
                            1.4, 0.2, 0.1);
}
void BM_CvCanny(benchmark::State& state) {
    std::vector<uint8_t> g = greyImage(), s(g.size()), out(g.size());
    const cv::Mat in(kSide, kSide, CV_8UC1, g.data());
    // The blurred picture goes to its own buffer, so g stays unchanged and every iteration starts
    // from the same input.
    cv::Mat sm(kSide, kSide, CV_8UC1, s.data()), o(kSide, kSide, CV_8UC1, out.data());
    for (auto _ : state) {
        // The blur is timed together with Canny because the toolkit call takes the sigma and
        // smooths within its own time. The thresholds 40 and 80 keep the one-to-two ratio of 0.1
        // and 0.2.
        cv::GaussianBlur(in, sm, cv::Size(0, 0), 1.4);
        cv::Canny(sm, o, 40, 80);
    }
}

// A sixteenth of the pixels of the large image. The plain loop visits 121 neighbours for each one,
// about 127 million visits per iteration.
constexpr int kSmall = 1024;
std::vector<uint8_t> smallImage3() {
    std::vector<uint8_t> img(size_t{kSmall} * kSmall * 3);
    // Multiplying by a large odd constant scatters the index, and the cast keeps bits 24 to 31 of
    // the product, which gives noise-like bytes without a running state.
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t((i * 2654435761u) >> 24);
    return img;
}
// A plain bilateral of radius 5 (range sigma 25, space sigma 5): the
// straightforward loop with the space weights tabled, rows split over the
// parallel primitive.
void BM_PlainBilateral(benchmark::State& state) {
    const std::vector<uint8_t> img = smallImage3();
    std::vector<uint8_t> out(img.size());
    const int r = 5;
    std::vector<float> space((2 * r + 1) * (2 * r + 1)), range(256);
    // The table index runs from 0 at (-5, -5) to 120 at (5, 5). The divisor is 2 * sigma^2 with
    // sigma 5, so the centre weighs 1 and a corner exp(-50 / 50), about 0.37.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            space[(dy + r) * (2 * r + 1) + dx + r] = float(std::exp(-(dx * dx + dy * dy) / (2.0 * 25)));
    // Here 625 is 25 squared: a difference of 25 levels weighs exp(-0.5), about 0.61, and large
    // differences count for almost nothing, which preserves edges.
    for (int d = 0; d < 256; ++d) range[d] = float(std::exp(-(d * d) / (2.0 * 625)));
    for (auto _ : state)
        cvl::parallel_rows(kSmall, 16, [&](int y0, int y1) {
            // Each call handles the rows from y0 up to but not including y1 and writes only those
            // rows of out. img and the two tables are only read, so the bands need no locking.
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < kSmall; ++x) {
                    const uint8_t* c = &img[(size_t(y) * kSmall + x) * 3];
                    float sum[3] = {0, 0, 0}, wsum = 0;
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx) {
                            // Clamping repeats the edge pixel outwards, matching the
                            // BORDER_REPLICATE given to OpenCV.
                            const int yy = std::clamp(y + dy, 0, kSmall - 1), xx = std::clamp(x + dx, 0, kSmall - 1);
                            const uint8_t* q = &img[(size_t(yy) * kSmall + xx) * 3];
                            // The sum over three channels can reach 765 but the table ends at 255,
                            // so the lookup below caps it. The weight at 255 is already close to
                            // zero.
                            const int d = std::abs(q[0] - c[0]) + std::abs(q[1] - c[1]) + std::abs(q[2] - c[2]);
                            const float w = space[(dy + r) * (2 * r + 1) + dx + r] * range[std::min(d, 255)];
                            // The centre pixel adds a weight of exactly 1, so wsum is at least 1
                            // and the division below cannot be by zero.
                            wsum += w;
                            for (int k = 0; k < 3; ++k) sum[k] += w * q[k];
                        }
                    uint8_t* o = &out[(size_t(y) * kSmall + x) * 3];
                    // Adding 0.5 before the cast rounds to the nearest level instead of cutting
                    // down.
                    for (int k = 0; k < 3; ++k) o[k] = uint8_t(sum[k] / wsum + 0.5f);
                }
        });
}
void BM_CvBilateralSmall(benchmark::State& state) {
    std::vector<uint8_t> img = smallImage3(), out(img.size());
    const cv::Mat in(kSmall, kSmall, CV_8UC3, img.data());
    cv::Mat o(kSmall, kSmall, CV_8UC3, out.data());
    for (auto _ : state) cv::bilateralFilter(in, o, 11, 25.0, 5.0, cv::BORDER_REPLICATE);
}

}  // namespace

// UseRealTime measures wall-clock time, which matters where work is spread over threads: the main
// thread's CPU time would miss the other workers. It also adds "/real_time" to the registered
// name, which the ratio entries must spell out.
BENCHMARK(BM_TkMax)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvDilate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TkMin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvErode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TkCanny)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvCanny)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainBilateral)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvBilateralSmall)->Unit(benchmark::kMillisecond)->UseRealTime();
CVL_BENCH_PAIR(tk_max, "toolkit maximum r5 / cv::dilate 11x11", "BM_TkMax/real_time", "BM_CvDilate/real_time", 0);
CVL_BENCH_PAIR(tk_min, "toolkit minimum r5 / cv::erode 11x11", "BM_TkMin/real_time", "BM_CvErode/real_time", 0);
CVL_BENCH_PAIR(tk_canny, "toolkit Canny / cv::GaussianBlur + cv::Canny", "BM_TkCanny/real_time",
               "BM_CvCanny/real_time", 0);
CVL_BENCH_PAIR(tk_bilateral, "plain bilateral loop r5 1024^2 / cv::bilateralFilter d11", "BM_PlainBilateral/real_time",
               "BM_CvBilateralSmall/real_time", 0);

// Each Arg becomes state.range(0), the sigma, and a part of the name, as in
// "BM_EffectGaussian/20/real_time".
BENCHMARK(BM_EffectGaussian)->Arg(2)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvGaussian)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration is enough, as the inputs are fixed and the counter, not the time, is the result.
BENCHMARK(BM_GaussianAgreement)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectMedian)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvMedian)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectSurfaceBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvBilateral)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectLevels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectAdjustHSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectPosterize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyLayer16)->Unit(benchmark::kMillisecond)->UseRealTime();

CVL_BENCH_PAIR(fx_gauss20, "Gaussian Blur s20 4096^2 / cv::GaussianBlur s20", "BM_EffectGaussian/20/real_time",
               "BM_CvGaussian/20/real_time", 0.5);
// Both sides are the same effect at different sigmas, so the ratio shows how far the cost grows
// with the radius.
CVL_BENCH_PAIR(fx_gauss60_2, "Gaussian Blur s60 / s2 (sigma-independent)", "BM_EffectGaussian/60/real_time",
               "BM_EffectGaussian/2/real_time", 1.5);
CVL_BENCH_PAIR(fx_gauss20_2, "Gaussian Blur s20 / s2", "BM_EffectGaussian/20/real_time",
               "BM_EffectGaussian/2/real_time", 1.5);
CVL_BENCH_PAIR(fx_median, "Median r5 4096^2 / cv::medianBlur 11", "BM_EffectMedian/real_time",
               "BM_CvMedian/real_time", 1.0);
CVL_BENCH_PAIR(fx_surface, "Surface Blur r5 / cv::bilateralFilter d11", "BM_EffectSurfaceBlur/real_time",
               "BM_CvBilateral/real_time", 1.5);
// The three colour effects share the memcpy run as their divisor, which expresses their cost in
// passes over the layer's memory.
CVL_BENCH_PAIR(fx_levels, "Levels 4096^2 / memcpy of the 16-bit layer", "BM_EffectLevels/real_time",
               "BM_MemcpyLayer16/real_time", 3.0);
CVL_BENCH_PAIR(fx_hsl, "Adjust HSL / memcpy of the 16-bit layer", "BM_EffectAdjustHSL/real_time",
               "BM_MemcpyLayer16/real_time", 3.0);
CVL_BENCH_PAIR(fx_posterize, "Posterize / memcpy of the 16-bit layer", "BM_EffectPosterize/real_time",
               "BM_MemcpyLayer16/real_time", 3.0);
