// Gaussian blur: a fourth-order recursive filter (a causal and an
// anticausal pass whose sum is the Gaussian to within a few thousandths),
// so the cost does not grow with sigma. Small sigmas use the sampled kernel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/lines.h"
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

// Four lanes at a time as one vector, the whole state in registers, the
// newest output entering last so that the recursion's chain is short: the
// path of every line whose lane count is a multiple of four.
typedef double Four __attribute__((vector_size(32)));
// Four bytes as a vector, written in place: a helper returning the vector
// would be compiled without AVX in the default clone, and clang refuses the
// changed return convention.
#define CVL_LOAD_FOUR(p) (Four{double((p)[0]), double((p)[1]), double((p)[2]), double((p)[3])})

__attribute__((target_clones("avx2", "default"))) void recursiveFour(const uint8_t* in, int64_t step, int32_t n,
                                                                      uint8_t* out, const uint8_t* write,
                                                                      const Recursive& k, float* causal) {
    const Four n0 = Four{} + k.n[0], n1 = Four{} + k.n[1], n2 = Four{} + k.n[2], n3 = Four{} + k.n[3];
    const Four d0 = Four{} + k.d[0], d1 = Four{} + k.d[1], d2 = Four{} + k.d[2], d3 = Four{} + k.d[3];
    Four x1 = CVL_LOAD_FOUR(in), x2 = x1, x3 = x1;
    Four y1 = x1 * k.causalEdge, y2 = y1, y3 = y1, y4 = y1;
    for (int32_t i = 0; i < n; ++i) {
        const Four x = CVL_LOAD_FOUR(in + i * step);
        const Four y = (n0 * x + n1 * x1 + n2 * x2 + n3 * x3 - d3 * y4 - d2 * y3 - d1 * y2) - d0 * y1;
        x3 = x2;
        x2 = x1;
        x1 = x;
        y4 = y3;
        y3 = y2;
        y2 = y1;
        y1 = y;
        float* c = causal + int64_t(i) * 4;
        c[0] = float(y[0]);
        c[1] = float(y[1]);
        c[2] = float(y[2]);
        c[3] = float(y[3]);
    }
    const Four m0 = Four{} + k.m[0], m1 = Four{} + k.m[1], m2 = Four{} + k.m[2], m3 = Four{} + k.m[3];
    x1 = CVL_LOAD_FOUR(in + int64_t(n - 1) * step);
    x2 = x3 = x1;
    Four x4 = x1;
    y1 = x1 * k.anticausalEdge;
    y2 = y3 = y4 = y1;
    const double scale = k.scale;
    for (int32_t i = n - 1; i >= 0; --i) {
        const Four z = (m0 * x1 + m1 * x2 + m2 * x3 + m3 * x4 - d3 * y4 - d2 * y3 - d1 * y2) - d0 * y1;
        const uint8_t* p = in + i * step;
        const Four x = CVL_LOAD_FOUR(p);
        x4 = x3;
        x3 = x2;
        x2 = x1;
        x1 = x;
        y4 = y3;
        y3 = y2;
        y2 = y1;
        y1 = z;
        const float* c = causal + int64_t(i) * 4;
        const Four v = (Four{c[0], c[1], c[2], c[3]} + z) * scale + 0.5;
        uint8_t* o = out + i * step;
        for (int l = 0; l < 4; ++l)
            if (write[l]) o[l] = static_cast<uint8_t>(v[l] <= 0 ? 0 : v[l] >= 255 ? 255 : v[l]);
    }
}

// Two lines of four lanes (a at inA, b at inB, the same step) as two
// vectors whose recursions interleave, so that one waits on its chain while
// the other computes: eight lanes of a column strip at a time.
// In place is allowed (outA = inA, outB = inB). `causal` holds n * 8 floats.
__attribute__((target_clones("avx2", "default"))) void recursivePair(const uint8_t* inA, const uint8_t* inB,
                                                                      int64_t step, int32_t n, uint8_t* outA,
                                                                      uint8_t* outB, const uint8_t* writeA,
                                                                      const uint8_t* writeB, const Recursive& k,
                                                                      float* causal) {
    const Four n0 = Four{} + k.n[0], n1 = Four{} + k.n[1], n2 = Four{} + k.n[2], n3 = Four{} + k.n[3];
    const Four d0 = Four{} + k.d[0], d1 = Four{} + k.d[1], d2 = Four{} + k.d[2], d3 = Four{} + k.d[3];
    Four ax1 = CVL_LOAD_FOUR(inA), ax2 = ax1, ax3 = ax1;
    Four bx1 = CVL_LOAD_FOUR(inB), bx2 = bx1, bx3 = bx1;
    Four ay1 = ax1 * k.causalEdge, ay2 = ay1, ay3 = ay1, ay4 = ay1;
    Four by1 = bx1 * k.causalEdge, by2 = by1, by3 = by1, by4 = by1;
    for (int32_t i = 0; i < n; ++i) {
        const Four ax = CVL_LOAD_FOUR(inA + i * step), bx = CVL_LOAD_FOUR(inB + i * step);
        const Four ay = (n0 * ax + n1 * ax1 + n2 * ax2 + n3 * ax3 - d3 * ay4 - d2 * ay3 - d1 * ay2) - d0 * ay1;
        const Four by = (n0 * bx + n1 * bx1 + n2 * bx2 + n3 * bx3 - d3 * by4 - d2 * by3 - d1 * by2) - d0 * by1;
        ax3 = ax2, ax2 = ax1, ax1 = ax;
        bx3 = bx2, bx2 = bx1, bx1 = bx;
        ay4 = ay3, ay3 = ay2, ay2 = ay1, ay1 = ay;
        by4 = by3, by3 = by2, by2 = by1, by1 = by;
        float* c = causal + int64_t(i) * 8;
        for (int l = 0; l < 4; ++l) c[l] = float(ay[l]), c[4 + l] = float(by[l]);
    }
    const Four m0 = Four{} + k.m[0], m1 = Four{} + k.m[1], m2 = Four{} + k.m[2], m3 = Four{} + k.m[3];
    ax1 = CVL_LOAD_FOUR(inA + int64_t(n - 1) * step), ax2 = ax3 = ax1;
    bx1 = CVL_LOAD_FOUR(inB + int64_t(n - 1) * step), bx2 = bx3 = bx1;
    Four ax4 = ax1, bx4 = bx1;
    ay1 = ax1 * k.anticausalEdge, ay2 = ay3 = ay4 = ay1;
    by1 = bx1 * k.anticausalEdge, by2 = by3 = by4 = by1;
    const double scale = k.scale;
    for (int32_t i = n - 1; i >= 0; --i) {
        const Four az = (m0 * ax1 + m1 * ax2 + m2 * ax3 + m3 * ax4 - d3 * ay4 - d2 * ay3 - d1 * ay2) - d0 * ay1;
        const Four bz = (m0 * bx1 + m1 * bx2 + m2 * bx3 + m3 * bx4 - d3 * by4 - d2 * by3 - d1 * by2) - d0 * by1;
        const Four ax = CVL_LOAD_FOUR(inA + i * step), bx = CVL_LOAD_FOUR(inB + i * step);
        ax4 = ax3, ax3 = ax2, ax2 = ax1, ax1 = ax;
        bx4 = bx3, bx3 = bx2, bx2 = bx1, bx1 = bx;
        ay4 = ay3, ay3 = ay2, ay2 = ay1, ay1 = az;
        by4 = by3, by3 = by2, by2 = by1, by1 = bz;
        const float* c = causal + int64_t(i) * 8;
        const Four av = (Four{c[0], c[1], c[2], c[3]} + az) * scale + 0.5;
        const Four bv = (Four{c[4], c[5], c[6], c[7]} + bz) * scale + 0.5;
        uint8_t* oa = outA + i * step;
        uint8_t* ob = outB + i * step;
        for (int l = 0; l < 4; ++l) {
            if (writeA[l]) oa[l] = static_cast<uint8_t>(av[l] <= 0 ? 0 : av[l] >= 255 ? 255 : av[l]);
            if (writeB[l]) ob[l] = static_cast<uint8_t>(bv[l] <= 0 ? 0 : bv[l] >= 255 ? 255 : bv[l]);
        }
    }
}

// Filters `lanes` parallel lines of n samples: sample i of lane l is at
// in[i * step + l]. Results go to out the same way (out may equal in); lanes
// whose `write` entry is 0 are left alone. Lanes go four at a time; the rest
// (fewer than four) through a padded copy. `causal` holds n * max(lanes, 4)
// floats.
void recursiveLines(const uint8_t* in, int64_t step, int32_t n, int32_t lanes, uint8_t* out,
                    const uint8_t* write, const Recursive& k, float* causal, std::vector<uint8_t>& pad) {
    int32_t g = 0;
    for (; g + 8 <= lanes; g += 8)
        recursivePair(in + g, in + g + 4, step, n, out + g, out + g + 4, write + g, write + g + 4, k, causal);
    for (; g + 4 <= lanes; g += 4) recursiveFour(in + g, step, n, out + g, write + g, k, causal);
    const int32_t rest = lanes - g;
    if (rest == 0) return;
    pad.resize(static_cast<size_t>(n) * 4);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t l = 0; l < 4; ++l) pad[size_t(i) * 4 + l] = in[i * step + g + std::min(l, rest - 1)];
    const uint8_t all[4] = {1, 1, 1, 1};
    recursiveFour(pad.data(), 4, n, pad.data(), all, k, causal);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t l = 0; l < rest; ++l)
            if (write[g + l]) out[i * step + g + l] = pad[size_t(i) * 4 + l];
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

}  // namespace

bool gaussianBlur(const View& src, const View& dst, double sigma, uint32_t mask) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || !(sigma >= 0)) return false;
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
    const auto lines = [&](const uint8_t* in, int64_t step, int32_t n, int32_t lanes, uint8_t* out,
                           const uint8_t* write, LineScratch& scratch) {
        const size_t need = static_cast<size_t>(n) * std::max(lanes, 8);
        if (scratch.f.size() < need) scratch.f.resize(need);
        if (recursive)
            recursiveLines(in, step, n, lanes, out, write, k, scratch.f.data(), scratch.b);
        else
            kernelLines(in, step, n, lanes, out, write, kernel, scratch.f.data());
    };
    // Rows src -> dst, then column strips in place on dst.
    separable(src, dst, mask, lines);
    return true;
}

}  // namespace cvl::tk
