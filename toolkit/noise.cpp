// Noise generators keyed by seed and position (a counter-based generator:
// each draw is a hash of the seed, the pixel and the channel).
#include "toolkit/noise.h"

#include <algorithm>
#include <cmath>

#include "core/parallel.h"

namespace cvl::tk {

namespace {

uint64_t mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A uniform draw in (0, 1) for (seed, index, lane).
double uniform(uint32_t seed, uint64_t index, uint32_t lane) {
    const uint64_t h = mix((uint64_t(seed) << 32 | lane) ^ mix(index));
    return (double(h >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

double draw(Noise kind, double sd, uint32_t seed, uint64_t index, uint32_t lane) {
    constexpr double kPi = 3.14159265358979323846;
    const double u = uniform(seed, index, lane);
    switch (kind) {
    case Noise::Gaussian: {
        const double v = uniform(seed, index, lane + 16);
        return sd * std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
    }
    case Noise::NegativeExponential:  // mean and deviation both sd
        return sd * (-std::log(u) - 1);
    case Noise::Rayleigh: {  // scale chosen so the deviation is sd
        const double s = sd / std::sqrt(2 - kPi / 2);
        return s * std::sqrt(-2 * std::log(u)) - s * std::sqrt(kPi / 2);
    }
    case Noise::Uniform:
        return sd * std::sqrt(3.0) * (2 * u - 1);
    }
    return 0;
}

}  // namespace

bool addNoise(const View& img, Noise kind, double variance, int32_t mono, uint32_t seed, uint32_t mask) {
    if (!img.usable() || !std::isfinite(variance)) return false;
    const double sd = std::sqrt(std::clamp(variance, 0.0, 1.0e8));
    const int32_t ch = img.channels;
    parallel_rows(img.h, rowGrain(img.w, 1 << 13), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = img.row(y);
            for (int32_t x = 0; x < img.w; ++x, p += ch) {
                const uint64_t index = uint64_t(y) * uint64_t(img.w) + uint64_t(x);
                const double shared = mono ? draw(kind, sd, seed, index, 0) : 0;
                for (int32_t c = 0; c < ch; ++c) {
                    if (!((mask >> c) & 1)) continue;
                    const double n = mono ? shared : draw(kind, sd, seed, index, uint32_t(c));
                    p[c] = uint8_t(std::clamp(p[c] + n + 0.5, 0.0, 255.0));
                }
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
