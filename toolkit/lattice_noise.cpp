// Seeded hash and gradient noise.
#include "toolkit/lattice_noise.h"

#include <cmath>

namespace cvl::tk::lattice {

// Produces repeatable noise from coordinates and a seed, with no stored state, so equal arguments
// give equal results. The hash multiplies and folds unsigned values, where wrapping is well
// defined even for negative coordinates. Perlin noise uses it to choose a gradient at each cell
// corner, and the layered sums call perlin with a different seed per octave.
uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Keeping the top 24 bits makes the largest result 1 - 1/16777216, so 1 is never reached.
double unit(int32_t x, int32_t y, uint32_t seed) { return (hash(x, y, seed) >> 8) * (1.0 / 16777216.0); }

namespace {

// Its slope is zero at 0 and 1, so neighbouring cells join without creases.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Dot product of the lattice point's gradient (one of eight directions) with
// the offset to it.
double grad(int32_t ix, int32_t iy, uint32_t seed, double dx, double dy) {
    switch (hash(ix, iy, seed) & 7u) {
    case 0: return dx + dy;
    case 1: return dx - dy;
    case 2: return -dx + dy;
    case 3: return -dx - dy;
    case 4: return dx * 1.41421356;
    // Axis gradients are scaled to the length of the diagonal ones, the square root of 2.
    case 5: return -dx * 1.41421356;
    case 6: return dy * 1.41421356;
    default: return -dy * 1.41421356;
    }
}

}  // namespace

double perlin(double x, double y, uint32_t seed) {
    // Floor, not truncation, keeps offsets in range for negatives: x = -0.25 gives cell -1 and dx
    // = 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double dx = x - fx, dy = y - fy;
    const double u = fade(dx), v = fade(dy);
    const double a = grad(ix, iy, seed, dx, dy), b = grad(ix + 1, iy, seed, dx - 1, dy);
    const double c = grad(ix, iy + 1, seed, dx, dy - 1), d = grad(ix + 1, iy + 1, seed, dx - 1, dy - 1);
    const double top = a + (b - a) * u, bottom = c + (d - c) * u;
    // Undoes the gradients' length.
    return (top + (bottom - top) * v) * 0.7071;
}

double fractal(double x, double y, uint32_t seed, int32_t octaves, double gain) {
    double sum = 0, amp = 1, norm = 0, f = 1;
    for (int32_t o = 0; o < octaves; ++o) {
        sum += perlin(x * f, y * f, seed + static_cast<uint32_t>(o) * 101u) * amp;
        norm += amp;
        amp *= gain;
        f *= 2;
    }
    // With gain 0.5, three octaves divide by 1.75; zero octaves return 0.
    return norm > 0 ? sum / norm : 0;
}

double turbulence(double x, double y, uint32_t seed, int32_t octaves) {
    double sum = 0, amp = 1, norm = 0, f = 1;
    for (int32_t o = 0; o < octaves; ++o) {
        sum += std::fabs(perlin(x * f, y * f, seed + static_cast<uint32_t>(o) * 101u)) * amp;
        norm += amp;
        amp *= 0.5;
        f *= 2;
    }
    return norm > 0 ? sum / norm : 0;
}

}  // namespace cvl::tk::lattice
