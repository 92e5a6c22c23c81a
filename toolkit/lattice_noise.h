// Seeded lattice noise shared by the transforms and the generators: a hash
// of a position, gradient (Perlin) noise and its fractal sum.
#pragma once
#include <cstdint>

namespace cvl::tk::lattice {

// A well-mixed 32-bit hash of (x, y, seed).
uint32_t hash(int32_t x, int32_t y, uint32_t seed);
// The hash as a double in [0, 1).
double unit(int32_t x, int32_t y, uint32_t seed);
// Gradient noise at (x, y), in about [-1, 1]; lattice cells one unit wide.
double perlin(double x, double y, uint32_t seed);
// `octaves` layers of perlin noise, each twice the frequency and `gain` the
// amplitude of the one before, normalised to about [-1, 1].
double fractal(double x, double y, uint32_t seed, int32_t octaves, double gain);
// The same with absolute values (turbulence), in [0, 1].
double turbulence(double x, double y, uint32_t seed, int32_t octaves);

}  // namespace cvl::tk::lattice
