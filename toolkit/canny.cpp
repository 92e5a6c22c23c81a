// Canny edges: smoothing, Sobel gradients, non-maximum suppression and
// hysteresis.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "toolkit/edges.h"
#include "toolkit/smooth.h"

namespace cvl::tk {

bool cannyEdges(const View& grey, const View& edges, double sigma, double high, double low) {
    if (!grey.usable() || !edges.usable() || grey.channels != 1 || edges.channels != 1 || grey.w != edges.w ||
        grey.h != edges.h || !std::isfinite(sigma) || !std::isfinite(high) || !std::isfinite(low))
        return false;
    const int32_t W = grey.w, H = grey.h;
    std::vector<uint8_t> smooth(static_cast<size_t>(W) * H);
    const View sv = packed(smooth.data(), W, H, 1);
    gaussianBlur(grey, sv, std::max(0.0, sigma), 1);
    std::vector<float> mag(smooth.size(), 0.0f);
    std::vector<uint8_t> dir(smooth.size(), 0);
    auto at = [&](int32_t x, int32_t y) {
        return int32_t(smooth[size_t(std::clamp(y, 0, H - 1)) * W + std::clamp(x, 0, W - 1)]);
    };
    parallel_rows(H, rowGrain(W, 1 << 13), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const int32_t gx = at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1) - at(x - 1, y - 1) -
                                   2 * at(x - 1, y) - at(x - 1, y + 1);
                const int32_t gy = at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1) - at(x - 1, y - 1) -
                                   2 * at(x, y - 1) - at(x + 1, y - 1);
                const size_t i = size_t(y) * W + x;
                mag[i] = std::sqrt(float(gx * gx + gy * gy));
                // Direction in four sectors: 0 horizontal, 1 45, 2 vertical, 3 135 degrees.
                const double a = std::atan2(double(gy), double(gx)) * 180.0 / 3.14159265358979323846;
                const double t = a < 0 ? a + 180 : a;
                dir[i] = uint8_t(t < 22.5 || t >= 157.5 ? 0 : t < 67.5 ? 1 : t < 112.5 ? 2 : 3);
            }
    });
    const int32_t chunks = parallel_chunk_count(H, rowGrain(W));
    std::vector<float> tops(static_cast<size_t>(chunks), 0.0f);
    parallel_chunks(H, rowGrain(W), [&](int32_t k, int32_t y0, int32_t y1) {
        for (size_t i = size_t(y0) * W; i < size_t(y1) * W; ++i) tops[k] = std::max(tops[k], mag[i]);
    });
    const float top = *std::max_element(tops.begin(), tops.end());
    const float hi = float(std::clamp(high, 0.0, 1.0)) * top, lo = float(std::clamp(low, 0.0, 1.0)) * top;
    // Thinning: keep a pixel only where it is the ridge across its gradient.
    std::vector<uint8_t> state(smooth.size(), 0);  // 0 none, 1 weak, 2 strong
    const int32_t off[4][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    parallel_rows(H, rowGrain(W, 1 << 13), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const size_t i = size_t(y) * W + x;
                const float m = mag[i];
                if (top <= 0 || m < lo || m <= 0) continue;
                const int32_t dx = off[dir[i]][0], dy = off[dir[i]][1];
                auto magAt = [&](int32_t xx, int32_t yy) {
                    return (xx < 0 || yy < 0 || xx >= W || yy >= H) ? 0.0f : mag[size_t(yy) * W + xx];
                };
                if (m < magAt(x + dx, y + dy) || m < magAt(x - dx, y - dy)) continue;
                state[i] = m >= hi ? 2 : 1;
            }
    });
    // Hysteresis: weak pixels joined to a strong one through weak ones.
    std::vector<int64_t> stack;
    for (size_t i = 0; i < state.size(); ++i)
        if (state[i] == 2) stack.push_back(int64_t(i));
    while (!stack.empty()) {
        const int64_t i = stack.back();
        stack.pop_back();
        const int32_t x = int32_t(i % W), y = int32_t(i / W);
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t xx = x + dx, yy = y + dy;
                if (xx < 0 || yy < 0 || xx >= W || yy >= H) continue;
                const size_t j = size_t(yy) * W + xx;
                if (state[j] == 1) {
                    state[j] = 2;
                    stack.push_back(int64_t(j));
                }
            }
    }
    parallel_rows(H, rowGrain(W), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < W; ++x) edges.row(y)[x] = state[size_t(y) * W + x] == 2 ? 255 : 0;
    });
    return true;
}

}  // namespace cvl::tk
