// The plain dab's pixel run: paint (32) from one dab colour over one target
// row, with an optional mask, the locks and the alpha level. A vector form
// for machines that have it and a plain one, giving the same bytes.
#pragma once
#include <cstdint>

namespace cvl {

// Truncating division of a 32-bit numerator by a divisor of 1..65535 through
// one reciprocal: the quotient's distance from the next integer is at least
// 1 / divisor (about 2^-16) unless it is an integer, and the product's error
// stays below 2^-19, so the small bias lands every case on the exact quotient.
struct ExactDivide {
    double r;
    explicit ExactDivide(uint32_t d) : r(1.0 / d) {}
    uint32_t operator()(uint32_t n) const { return static_cast<uint32_t>(n * r + 0x1p-17); }
};

// One row's run of plain paint, pixels x0 <= x < x1 (all inside the canvas).
struct PlainRun {
    const uint16_t* tipRow;  // the sampled tip row
    const int32_t* cols;     // tip column of canvas column x at cols[x]
    uint16_t* row;           // target row (RGBA64)
    const uint16_t* mask;    // mask row, or null
    int32_t x0, x1;
    uint32_t scale;          // tip value x scale >> 7 is the weight (128: as it is)
    uint32_t colour[4];
    uint32_t alphaLevel;     // 0: the mixed alpha
    bool writeColour, takesAlpha, blob, weightByMask;
};

// Paints the run with the best form the machine runs.
void paintPlainRun(const PlainRun& p);
// The plain form, and the vector form (false when the machine lacks it);
// both exposed so that tests can hold them side by side.
void paintPlainRunScalar(const PlainRun& p);
bool paintPlainRunWide(const PlainRun& p);

}  // namespace cvl
