// Resampling kernels: each a function of the distance in source samples with
// its usual support.
#include <algorithm>
#include <cmath>

#include "toolkit/geometry.h"
#include "toolkit/resample_filters.h"

namespace cvl::tk {

namespace {

// Builds the weight table that tells a resampling pass which source samples make up each output
// sample. buildAxisWeights handles nearest neighbour and area average directly; for other modes it
// takes a kernel from kKernels and evaluates it at the distance of each source sample from the
// output sample's centre. quantise then normalises the real weights and turns them into integers.
// Windows are always placed so that first + taps stays within the source, which the passes rely
// on. The order of kKernels must match the mode numbers.
constexpr double kPi = 3.14159265358979323846;

// Zero is handled apart because the formula would divide zero by zero there; the limit is 1.
double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

// The parameter a is the slope at x = 1; the more negative it is, the deeper the negative lobe and
// the stronger the sharpening. The curve is 1 at 0 and 0 at 1 and 2, so an output centred exactly
// on a sample reproduces it.
double keys(double x, double a) {
    x = std::fabs(x);
    if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0) return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
    return 0.0;
}

// b adds blur and c adds ringing. With b = 0 and c = 0.5 this is the same curve as keys with a =
// -0.5.
double mitchellNetravali(double x, double b, double c) {
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) / 6.0;
    return 0.0;
}

// Half open, so a sample exactly between two neighbouring footprints counts for one of them only.
double boxK(double x) { return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0; }
double triangleK(double x) { x = std::fabs(x); return x < 1.0 ? 1.0 - x : 0.0; }
double hammingK(double x) { return std::fabs(x) < 1.0 ? 0.54 + 0.46 * std::cos(kPi * x) : 0.0; }
double hanningK(double x) { return std::fabs(x) < 1.0 ? 0.5 + 0.5 * std::cos(kPi * x) : 0.0; }
// Has no cutoff of its own; the support in kKernels ends it. The constant factor cancels when
// quantise divides by the sum.
double gaussianK(double x) { return std::exp(-2.0 * x * x) * 0.7978845608028654; }
double bellK(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}
double bsplineK(double x) {
    x = std::fabs(x);
    if (x < 1.0) return 2.0 / 3.0 - x * x + 0.5 * x * x * x;
    if (x < 2.0) { const double t = 2.0 - x; return t * t * t / 6.0; }
    return 0.0;
}
double cubic1K(double x) { return keys(x, -1.0); }
double cubic2K(double x) { return keys(x, -0.75); }
double catromK(double x) { return keys(x, -0.5); }
double mitchellK(double x) { return mitchellNetravali(x, 1.0 / 3.0, 1.0 / 3.0); }
double lanczos3K(double x) { return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }
double blackmanK(double x) {
    if (std::fabs(x) >= 3.0) return 0.0;
    const double t = kPi * x / 3.0;
    return sinc(x) * (0.42 + 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t));
}
double sincK(double x) { return std::fabs(x) < 4.0 ? sinc(x) : 0.0; }
double hermiteK(double x) {
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}

struct Kernel {
    double (*f)(double);
    // Half the kernel's width, in source samples before any widening.
    double support;
    bool widen;  // widened by the reduction factor when shrinking
};

// Indexed by mode; area average and nearest neighbour are built apart.
const Kernel kKernels[] = {
    {boxK, 0.5, true},      {triangleK, 1.0, true}, {hammingK, 1.0, true},  {gaussianK, 1.25, true},
    {bellK, 1.5, true},     {bsplineK, 2.0, true},  {cubic1K, 2.0, true},   {cubic2K, 2.0, true},
    {lanczos3K, 3.0, true}, {blackmanK, 3.0, true}, {sincK, 4.0, true},     {hermiteK, 1.0, true},
    {hanningK, 1.0, true},  {catromK, 2.0, true},   {mitchellK, 2.0, true}, {nullptr, 0.0, false},
    {triangleK, 1.0, false}, {catromK, 2.0, false}, {nullptr, 0.0, false},
};

// Turns one output sample's real weights into fixed point summing exactly to one.
void quantise(const double* real, int32_t n, int16_t* out) {
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) sum += real[i];
    // With all weights zero this avoids a division by zero, and the correction at the end then
    // gives the first tap the full weight.
    if (sum == 0.0) sum = 1.0;
    const int32_t one = 1 << kWeightBits;
    int32_t total = 0, big = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t q = static_cast<int32_t>(std::lround(real[i] / sum * one));
        out[i] = static_cast<int16_t>(std::clamp(q, -32768, 32767));
        total += out[i];
        if (std::abs(out[i]) > std::abs(out[big])) big = i;
    }
    // Rounding each weight alone can miss the total: three equal weights become 5461 each, 16383
    // together. The largest weight absorbs the difference, where it matters least, so flat areas
    // keep their exact value.
    out[big] = static_cast<int16_t>(out[big] + (one - total));
}

}  // namespace

bool buildAxisWeights(int32_t in, int32_t out, int32_t mode, AxisWeights& w) {
    if (mode < 0 || mode > kResampleNearest || in <= 0 || out <= 0) return false;
    const double scale = static_cast<double>(out) / in;  // output samples per source sample
    const double inv = 1.0 / scale;
    w.first.assign(out, 0);
    if (mode == kResampleNearest) {
        w.taps = 1;
        w.weights.assign(out, static_cast<int16_t>(1 << kWeightBits));
        // Takes the sample under the output centre: going from 4 to 2, outputs 0 and 1 read
        // samples 1 and 3. The minimum guards against rounding past the end.
        for (int32_t i = 0; i < out; ++i)
            w.first[i] = std::min<int32_t>(in - 1, static_cast<int32_t>((i + 0.5) * inv));
        return true;
    }
    if (mode == kResampleAreaAverage) {
        // Each output sample covers [i, i + 1) / scale of the source; every
        // source sample counts by the length it shares with that footprint.
        w.taps = std::min<int32_t>(in, static_cast<int32_t>(std::ceil(inv)) + 2);
        w.weights.assign(static_cast<size_t>(out) * w.taps, 0);
        std::vector<double> real(w.taps);
        for (int32_t i = 0; i < out; ++i) {
            const double a = i * inv, b = (i + 1) * inv;
            int32_t j0 = std::min<int32_t>(in - 1, static_cast<int32_t>(std::floor(a)));
            // Near the end the window moves left to stay inside the source. The overlaps below are
            // computed from the moved position, so the extra taps simply get zero. From 5 to 2
            // samples, output 1 covers [2.5, 5) and gets lengths 0, 0, 0.5, 1, 1.
            j0 = std::clamp(j0, 0, std::max(0, in - w.taps));
            w.first[i] = j0;
            for (int32_t t = 0; t < w.taps; ++t) {
                const int32_t j = j0 + t;
                real[t] = j < in ? std::max(0.0, std::min(b, j + 1.0) - std::max(a, static_cast<double>(j))) : 0.0;
            }
            quantise(real.data(), w.taps, w.weights.data() + static_cast<size_t>(i) * w.taps);
        }
        return true;
    }
    const Kernel& k = kKernels[mode];
    // When shrinking, a widened kernel covers all the source samples being merged: the triangle at
    // a quarter of the size has support 4 and up to 9 taps. Without widening it keeps at most 3
    // and passes over the samples between.
    const double fscale = (k.widen && scale < 1.0) ? scale : 1.0;
    const double support = k.support / fscale;
    w.taps = std::min<int32_t>(in, static_cast<int32_t>(std::ceil(support)) * 2 + 1);
    w.weights.assign(static_cast<size_t>(out) * w.taps, 0);
    std::vector<double> real(w.taps);
    for (int32_t i = 0; i < out; ++i) {
        // Sample j has its centre at j + 0.5, and lo to hi (exclusive) are those within the
        // support. For the widened triangle from 4 to 2, output 0 has centre 1, lo 0 and hi 3,
        // with weights 0.75, 0.75, 0.25 before normalising.
        const double centre = (i + 0.5) * inv;
        int32_t lo = static_cast<int32_t>(std::floor(centre - support + 0.5));
        int32_t hi = static_cast<int32_t>(std::floor(centre + support + 0.5));
        // Samples beyond the border are dropped, and the normalising in quantise makes up for
        // their weight, so edges do not darken.
        lo = std::max(lo, 0);
        hi = std::min(hi, in);
        if (hi - lo > w.taps) {
            // Keep the taps nearest the centre.
            const int32_t extra = hi - lo - w.taps;
            lo += extra / 2;
            hi = lo + w.taps;
        }
        // The window always has w.taps entries, even where fewer samples count; those outside lo
        // to hi get weight zero below.
        int32_t start = std::clamp(lo, 0, in - w.taps);
        w.first[i] = start;
        double sum = 0.0;
        for (int32_t t = 0; t < w.taps; ++t) {
            const int32_t j = start + t;
            real[t] = (j >= lo && j < hi) ? k.f((j + 0.5 - centre) * fscale) : 0.0;
            sum += real[t];
        }
        if (sum == 0.0) {
            // A footprint narrower than one sample: take the nearest one.
            const int32_t j = std::clamp(static_cast<int32_t>(centre), 0, in - 1);
            for (int32_t t = 0; t < w.taps; ++t) real[t] = (start + t == j) ? 1.0 : 0.0;
        }
        quantise(real.data(), w.taps, w.weights.data() + static_cast<size_t>(i) * w.taps);
    }
    return true;
}

}  // namespace cvl::tk
