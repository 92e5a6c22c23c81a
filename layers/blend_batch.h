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

// colour / 65280 and alpha / 65535 of 16-bit values: the single-precision
// quotient, the same value as normColour / normAlpha give.
__attribute__((always_inline)) inline BatchFloats batchColour(BatchInts c) {
    return __builtin_convertvector(c, BatchFloats) / 65280.0f;
}
__attribute__((always_inline)) inline BatchFloats batchAlpha(BatchInts a) {
    return __builtin_convertvector(a, BatchFloats) / 65535.0f;
}

// limitUnit on every lane: NaN and values below 0 become 0, above 1 become 1.
__attribute__((always_inline)) inline BatchFloats batchLimitUnit(BatchFloats v) {
    const BatchFloats zero = {}, one = zero + 1.0f;
    v = v > zero ? v : zero;
    return v > one ? one : v;
}

// The Normal colour stage of eight source pixels (16-bit colour r, g, b and
// alpha a after its alpha stage and opacity) onto eight composite pixels
// (non-premultiplied colour dr, dg, db and alpha da, all 0..1).
__attribute__((always_inline)) inline void normalStageBatch(BatchInts r, BatchInts g, BatchInts b, BatchInts a,
                                                            BatchFloats& dr, BatchFloats& dg, BatchFloats& db,
                                                            BatchFloats& da) {
    const Lanes sa{batchAlpha(a)}, dA{da};
    const Lanes S[3] = {{batchColour(r) * sa.v}, {batchColour(g) * sa.v}, {batchColour(b) * sa.v}};
    const Lanes D[3] = {{dr * da}, {dg * da}, {db * da}};
    const BatchFloats ao = batchLimitUnit(defaultAlphaOf<Lanes>(sa, dA).v);
    dr = batchLimitUnit(normalRow<Lanes>(S[0], D[0], sa, dA).v / ao);
    dg = batchLimitUnit(normalRow<Lanes>(S[1], D[1], sa, dA).v / ao);
    db = batchLimitUnit(normalRow<Lanes>(S[2], D[2], sa, dA).v / ao);
    da = ao;
}

// The same stage for one pixel (the first lane of the batch).
void normalOntoFloatSingle(const SourcePixel& s, FloatPixel& dst);

// The batch normalisation of one 16-bit value.
float batchColourOf(uint32_t c);
float batchAlphaOf(uint32_t a);

}  // namespace cvl
