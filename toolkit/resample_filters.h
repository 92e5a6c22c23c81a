// The resampling kernels and the per-axis weight tables built from them.
#pragma once
#include <cstdint>
#include <vector>

namespace cvl::tk {

// Fixed-point weights of one output sample: taps from `first` on.
struct AxisWeights {
    int32_t taps = 0;                 // weights per output sample
    std::vector<int32_t> first;       // first source index of each output sample
    std::vector<int16_t> weights;     // taps per output sample, summing to 1 << kWeightBits
};

constexpr int kWeightBits = 14;

// Builds the table for resampling `in` samples to `out` with `mode`; false for
// an unknown mode.
bool buildAxisWeights(int32_t in, int32_t out, int32_t mode, AxisWeights& w);

}  // namespace cvl::tk
