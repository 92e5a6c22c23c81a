// Gaussian blur: a fourth-order recursive filter (a causal and an
// anticausal pass whose sum is the Gaussian to within a few thousandths),
// so the cost does not grow with sigma. Small sigmas use the sampled kernel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/smooth.h"

namespace cvl::tk {

namespace {

struct Recursive {
    double n[4], m[4], d[4];
    double causalEdge, anticausalEdge;  // steady response to a constant 1
    double scale;                       // 1 / the sum of the whole response
};

Recursive coefficients(double s) {
    const double a0 = 1.6797, a1 = 3.7348, b0 = 1.7831, b1 = 1.7228, w0 = 0.6318, w1 = 1.9969, c0 = -0.6803,
                 c1 = -0.2598;
    const double e0 = std::exp(-b0 / s), e1 = std::exp(-b1 / s);
    const double cw0 = std::cos(w0 / s), sw0 = std::sin(w0 / s), cw1 = std::cos(w1 / s), sw1 = std::sin(w1 / s);
    Recursive k;
    k.n[0] = a0 + c0;
    k.n[1] = e1 * (c1 * sw1 - (c0 + 2 * a0) * cw1) + e0 * (a1 * sw0 - (2 * c0 + a0) * cw0);
    k.n[2] = 2 * e0 * e1 * ((a0 + c0) * cw1 * cw0 - a1 * cw1 * sw0 - c1 * cw0 * sw1) + c0 * e0 * e0 + a0 * e1 * e1;
    k.n[3] = e1 * e0 * e0 * (c1 * sw1 - c0 * cw1) + e0 * e1 * e1 * (a1 * sw0 - a0 * cw0);
    k.d[3] = e0 * e0 * e1 * e1;
    k.d[2] = -2 * cw0 * e0 * e1 * e1 - 2 * cw1 * e1 * e0 * e0;
    k.d[1] = 4 * cw1 * cw0 * e0 * e1 + e1 * e1 + e0 * e0;
    k.d[0] = -2 * e1 * cw1 - 2 * e0 * cw0;
    for (int i = 0; i < 3; ++i) k.m[i] = k.n[i + 1] - k.d[i] * k.n[0];
    k.m[3] = -k.d[3] * k.n[0];
    const double dsum = 1 + k.d[0] + k.d[1] + k.d[2] + k.d[3];
    k.causalEdge = (k.n[0] + k.n[1] + k.n[2] + k.n[3]) / dsum;
    k.anticausalEdge = (k.m[0] + k.m[1] + k.m[2] + k.m[3]) / dsum;
    k.scale = 1.0 / (k.causalEdge + k.anticausalEdge);
    return k;
}

// Filters `lanes` parallel lines of n samples: sample i of lane l is at
// in[i * step + l]. Results go to out the same way (out may equal in); lanes
// whose `write` entry is 0 are left alone. `causal` holds n * lanes floats.
void recursiveLines(const uint8_t* in, int64_t step, int32_t n, int32_t lanes, uint8_t* out,
                    const uint8_t* write, const Recursive& k, float* causal) {
    std::vector<double> st(size_t(lanes) * 8);
    double* x1 = st.data();
    double* x2 = x1 + lanes;
    double* x3 = x2 + lanes;
    double* y1 = x3 + lanes;
    double* y2 = y1 + lanes;
    double* y3 = y2 + lanes;
    double* y4 = y3 + lanes;
    for (int32_t l = 0; l < lanes; ++l) {
        x1[l] = x2[l] = x3[l] = in[l];
        y1[l] = y2[l] = y3[l] = y4[l] = in[l] * k.causalEdge;
    }
    const double n0 = k.n[0], n1 = k.n[1], n2 = k.n[2], n3 = k.n[3];
    const double d0 = k.d[0], d1 = k.d[1], d2 = k.d[2], d3 = k.d[3];
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = in + i * step;
        float* c = causal + int64_t(i) * lanes;
        for (int32_t l = 0; l < lanes; ++l) {
            const double x = p[l];
            const double y = n0 * x + n1 * x1[l] + n2 * x2[l] + n3 * x3[l] - d0 * y1[l] - d1 * y2[l] - d2 * y3[l] -
                             d3 * y4[l];
            x3[l] = x2[l];
            x2[l] = x1[l];
            x1[l] = x;
            y4[l] = y3[l];
            y3[l] = y2[l];
            y2[l] = y1[l];
            y1[l] = y;
            c[l] = static_cast<float>(y);
        }
    }
    // The anticausal pass runs backwards; x1..x4 are the samples after i.
    double* x4 = y1;  // reuse: y1 is refilled below as the anticausal state
    std::vector<double> z(size_t(lanes) * 4);
    double* z1 = z.data();
    double* z2 = z1 + lanes;
    double* z3 = z2 + lanes;
    double* z4 = z3 + lanes;
    const uint8_t* last = in + int64_t(n - 1) * step;
    for (int32_t l = 0; l < lanes; ++l) {
        x1[l] = x2[l] = x3[l] = x4[l] = last[l];
        z1[l] = z2[l] = z3[l] = z4[l] = last[l] * k.anticausalEdge;
    }
    const double m0 = k.m[0], m1 = k.m[1], m2 = k.m[2], m3 = k.m[3], scale = k.scale;
    std::vector<uint8_t> keep(static_cast<size_t>(lanes));
    for (int32_t i = n - 1; i >= 0; --i) {
        const uint8_t* p = in + i * step;
        uint8_t* o = out + i * step;
        const float* c = causal + int64_t(i) * lanes;
        for (int32_t l = 0; l < lanes; ++l) {
            const double zz = m0 * x1[l] + m1 * x2[l] + m2 * x3[l] + m3 * x4[l] - d0 * z1[l] - d1 * z2[l] -
                              d2 * z3[l] - d3 * z4[l];
            const double x = p[l];
            x4[l] = x3[l];
            x3[l] = x2[l];
            x2[l] = x1[l];
            x1[l] = x;
            z4[l] = z3[l];
            z3[l] = z2[l];
            z2[l] = z1[l];
            z1[l] = zz;
            const double v = (c[l] + zz) * scale + 0.5;
            keep[l] = static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v);
        }
        // Written after the lane loop: the input sample at i is read above
        // even when out is in.
        for (int32_t l = 0; l < lanes; ++l)
            if (write[l]) o[l] = keep[l];
    }
}

// Exact sampled kernel for small sigma, lines as above.
void kernelLines(const uint8_t* in, int64_t step, int32_t n, int32_t lanes, uint8_t* out, const uint8_t* write,
                 const std::vector<double>& kernel, float* scratch) {
    const int32_t r = static_cast<int32_t>(kernel.size() / 2);
    for (int32_t i = 0; i < n; ++i) {
        float* acc = scratch + int64_t(i) * lanes;
        for (int32_t l = 0; l < lanes; ++l) acc[l] = 0;
        for (int32_t t = -r; t <= r; ++t) {
            const uint8_t* p = in + std::clamp(i + t, 0, n - 1) * step;
            const float w = static_cast<float>(kernel[t + r]);
            for (int32_t l = 0; l < lanes; ++l) acc[l] += w * p[l];
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* o = out + i * step;
        const float* acc = scratch + int64_t(i) * lanes;
        for (int32_t l = 0; l < lanes; ++l)
            if (write[l]) o[l] = static_cast<uint8_t>(std::clamp(acc[l] + 0.5f, 0.0f, 255.0f));
    }
}

constexpr int32_t kColumnBlock = 16;  // pixels per vertical strip

}  // namespace

bool gaussianBlur(const View& src, const View& dst, double sigma, uint32_t mask) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || !(sigma >= 0)) return false;
    const int32_t W = src.w, H = src.h, ch = src.channels;
    sigma = std::min(sigma, 1.0e4);
    const bool recursive = sigma >= 1.0;
    std::vector<double> kernel;
    if (!recursive) {
        const int32_t r = std::max(1, static_cast<int32_t>(std::ceil(3.0 * sigma)));
        double sum = 0;
        kernel.resize(2 * r + 1);
        for (int32_t t = -r; t <= r; ++t)
            sum += kernel[t + r] = sigma > 0 ? std::exp(-0.5 * t * t / (sigma * sigma)) : (t == 0 ? 1.0 : 0.0);
        for (double& w : kernel) w /= sum;
    }
    const Recursive k = recursive ? coefficients(sigma) : Recursive{};
    auto lines = [&](const uint8_t* in, int64_t step, int32_t n, int32_t lanes, uint8_t* out, const uint8_t* write,
                     float* scratch) {
        if (recursive)
            recursiveLines(in, step, n, lanes, out, write, k, scratch);
        else
            kernelLines(in, step, n, lanes, out, write, kernel, scratch);
    };
    // Rows: src -> dst, every channel written (outside the mask, copied).
    parallel_rows(H, rowGrain(W), [&](int32_t y0, int32_t y1) {
        std::vector<float> scratch(size_t(W) * ch);
        std::vector<uint8_t> write(static_cast<size_t>(ch));
        for (int32_t c = 0; c < ch; ++c) write[c] = (mask >> c) & 1;
        for (int32_t y = y0; y < y1; ++y) {
            if (src.row(y) != dst.row(y)) std::memcpy(dst.row(y), src.row(y), size_t(W) * ch);
            // One lane per channel, stepping a pixel at a time.
            std::vector<float>& s = scratch;
            lines(dst.row(y), ch, W, ch, dst.row(y), write.data(), s.data());
        }
    });
    // Columns, in strips, in place on dst.
    const int32_t strips = (W + kColumnBlock - 1) / kColumnBlock;
    parallel_rows(strips, rowGrain(H * kColumnBlock), [&](int32_t s0, int32_t s1) {
        std::vector<float> scratch(size_t(H) * kColumnBlock * ch);
        std::vector<uint8_t> write(size_t(kColumnBlock) * ch);
        for (size_t l = 0; l < write.size(); ++l) write[l] = (mask >> (l % ch)) & 1;
        for (int32_t s = s0; s < s1; ++s) {
            const int32_t x0 = s * kColumnBlock, pixels = std::min(kColumnBlock, W - x0);
            uint8_t* base = dst.px + int64_t(x0) * ch;
            lines(base, dst.stride, H, pixels * ch, base, write.data(), scratch.data());
        }
    });
    return true;
}

}  // namespace cvl::tk
