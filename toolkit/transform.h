// Coordinate transforms: a chain of inverse maps, each taking a destination
// position to the position it samples, run over a whole image with one
// sampling rule. Uncovered positions take a fill colour.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/view.h"

namespace cvl::tk {

// Maps a destination position (pixel centres at integers) to the source
// position it reads; false when it reads nothing (the fill colour).
using InverseMap = std::function<bool(double x, double y, double& sx, double& sy)>;

class TransformChain {
public:
    void clear() { maps_.clear(); }
    // Appends a map; maps run in the order added, the first one seeing the
    // destination position. False (nothing added) for an empty map.
    bool add(InverseMap map);
    bool empty() const { return maps_.empty(); }
    // Fills dst from src through the chain. sampling 0 takes the nearest
    // pixel, 2 a Catmull-Rom bicubic of the sixteen around the position, any
    // other value mixes the four around it (bilinear); neighbours past the
    // edge repeat the edge. colour is 0x00BBGGRR (alpha 0) for positions the
    // chain leaves uncovered or that fall more than half a pixel outside src.
    // False for unusable or mismatched views or an empty chain.
    bool process(const View& src, const View& dst, int32_t sampling, uint32_t colour) const;
    // Runs one destination position through the chain.
    bool map(double& x, double& y) const;

private:
    std::vector<InverseMap> maps_;
};

}  // namespace cvl::tk
