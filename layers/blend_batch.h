// The colour stage of the Normal rule onto a floating-point composite, eight
// pixels at a time in single precision, for pixel loops that keep their
// composite in floats (the view renderer).
//
// The arithmetic is the Normal row and the default alpha of blend.h, written
// once for any arithmetic type, here evaluated on eight lanes of 32-bit
// floats: S = (r / 65280) x sa, D = colour x da, X = S + D x (1 - sa),
// ao = sa + da - sa x da, ao limited to 0..1, each channel X / ao limited to
// 0..1. Every lane is plain IEEE single precision (no fused multiply-add), so
// a build for any instruction set, and the one-pixel form below, give the same
// bits for the same pixel.
//
// Use from a loop compiled for several instruction sets (target_clones): the
// inline functions take and return the lane types by value and inline into
// the caller. The vector types are 16-byte aligned so that passing them
// keeps the ordinary calling convention of an SSE2 build.
#pragma once
#include <cstdint>
#include <immintrin.h>

#include "layers/blend.h"

namespace cvl {

constexpr int32_t kBatchLanes = 8;

typedef float BatchFloats __attribute__((vector_size(32), aligned(16)));
typedef int32_t BatchInts __attribute__((vector_size(32), aligned(16)));

// Eight single-precision values with the arithmetic the rows of blend.h use.
// The rows' constants (1.0) are exact in single precision.
struct Lanes {
    BatchFloats v;
};
__attribute__((always_inline)) inline Lanes operator+(Lanes a, Lanes b) { return {a.v + b.v}; }
__attribute__((always_inline)) inline Lanes operator-(Lanes a, Lanes b) { return {a.v - b.v}; }
__attribute__((always_inline)) inline Lanes operator*(Lanes a, Lanes b) { return {a.v * b.v}; }
__attribute__((always_inline)) inline Lanes operator-(double c, Lanes b) { return {static_cast<float>(c) - b.v}; }

// Eight 32-bit integers (16-bit channel values).
struct IntLanes {
    BatchInts v;
};

typedef double BatchDoubles __attribute__((vector_size(64), aligned(16)));

// colour / 65280 and alpha / 65535 of 16-bit values: the single-precision
// quotient, the same value as normColour / normAlpha give. It is taken as the
// double product with the reciprocal rounded to float, which is that
// correctly rounded quotient for every 16-bit value (no quotient of one lies
// near enough to a float halfway point for the two to part), at the cost of
// multiplications instead of divisions.
__attribute__((always_inline)) inline Lanes batchColour(IntLanes c) {
    return {__builtin_convertvector(__builtin_convertvector(c.v, BatchDoubles) * (1.0 / 65280.0), BatchFloats)};
}
__attribute__((always_inline)) inline Lanes batchAlpha(IntLanes a) {
    return {__builtin_convertvector(__builtin_convertvector(a.v, BatchDoubles) * (1.0 / 65535.0), BatchFloats)};
}

// The same quotients where the processor has AVX2 and FMA, for loops built
// for it: the product with the float nearest 1 / den corrected once by its
// residual, which is the correctly rounded quotient for every 16-bit value and
// both divisors (the same bits as batchColour and batchAlpha) at the cost of a
// multiplication and two fused multiply-adds.
__attribute__((target("avx2,fma"), always_inline)) inline Lanes batchQuotientFma(IntLanes v, float den,
                                                                                 float recip) {
    const __m256 x = _mm256_cvtepi32_ps(reinterpret_cast<const __m256i&>(v.v));
    const __m256 r = _mm256_set1_ps(recip);
    const __m256 q = _mm256_mul_ps(x, r);
    const __m256 out = _mm256_fmadd_ps(_mm256_fnmadd_ps(q, _mm256_set1_ps(den), x), r, q);
    return {reinterpret_cast<const BatchFloats&>(out)};
}
__attribute__((target("avx2,fma"), always_inline)) inline Lanes batchColourFma(IntLanes c) {
    return batchQuotientFma(c, 65280.0f, 1.0f / 65280.0f);
}
__attribute__((target("avx2,fma"), always_inline)) inline Lanes batchAlphaFma(IntLanes a) {
    return batchQuotientFma(a, 65535.0f, 1.0f / 65535.0f);
}
// True when the processor runs the FMA forms.
bool batchFmaAvailable();

// limitUnit on every lane: NaN and values below 0 become 0, above 1 become 1.
__attribute__((always_inline)) inline Lanes batchLimitUnit(Lanes l) {
    const BatchFloats zero = {}, one = zero + 1.0f;
    const BatchFloats v = l.v > zero ? l.v : zero;
    return {v > one ? one : v};
}

// The Normal colour stage of eight source pixels onto eight composite pixels
// (non-premultiplied colour d[0..2] and alpha d[3], all 0..1), from the source
// colour and alpha already normalised (colour / 65280 and alpha / 65535 as
// batchColour and batchAlpha give them, or any other means to the same bits).
__attribute__((always_inline)) inline void normalStageNormalised(Lanes r, Lanes g, Lanes b, Lanes sa, Lanes& dr,
                                                                 Lanes& dg, Lanes& db, Lanes& da) {
    const Lanes ao = batchLimitUnit(defaultAlphaOf<Lanes>(sa, da));
    // Each channel in a named value rather than an array, so that the
    // composite stays in registers.
    const Lanes Xr = normalRow<Lanes>(r * sa, dr * da, sa, da);
    const Lanes Xg = normalRow<Lanes>(g * sa, dg * da, sa, da);
    const Lanes Xb = normalRow<Lanes>(b * sa, db * da, sa, da);
    dr = batchLimitUnit({Xr.v / ao.v});
    dg = batchLimitUnit({Xg.v / ao.v});
    db = batchLimitUnit({Xb.v / ao.v});
    da = ao;
}
// The same stage from the 16-bit source (colour r, g, b and alpha a after its
// alpha stage and opacity).
__attribute__((always_inline)) inline void normalStageBatch(IntLanes r, IntLanes g, IntLanes b, IntLanes a,
                                                            Lanes d[4]) {
    normalStageNormalised(batchColour(r), batchColour(g), batchColour(b), batchAlpha(a), d[0], d[1], d[2], d[3]);
}

// The same stage for one pixel (the first lane of the batch).
void normalOntoFloatSingle(const SourcePixel& s, FloatPixel& dst);

// The batch normalisation of one 16-bit value.
float batchColourOf(uint32_t c);
float batchAlphaOf(uint32_t a);
// The FMA normalisation of one 16-bit value; only where batchFmaAvailable().
float batchColourFmaOf(uint32_t c);
float batchAlphaFmaOf(uint32_t a);

}  // namespace cvl
