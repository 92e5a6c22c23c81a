// Steps the generator, pattern and texture bodies share.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "imaging/effects/effect_call.h"

namespace cvl::fx {

using ChainValues = std::vector<std::pair<int32_t, int32_t>>;

// One numbered effect of the script runner on a w x h x 4 image in place,
// its values set in order; with bgra red and blue are swapped around the
// run. True when the chain ran.
bool runChain(uint8_t* b, int32_t w, int32_t h, int32_t number, const ChainValues& values, bool bgra);

// A texture tile executed from an effect script: B, G, R, A as the script
// drew it. Empty when the script cannot be loaded or run.
struct Tile {
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    bool empty() const { return px.empty(); }
};
// Tiles of more than kMaxTilePixels are refused.
Tile executeScript(const char* path);
constexpr int64_t kMaxTilePixels = 4096 * 4096;

// Tiles t over the w x h x 4 image b from (x0, y0) (copied as it is).
void tileOver(uint8_t* b, int32_t w, int32_t h, const Tile& t, int32_t x0, int32_t y0);
// A tile resampled to nw x nh (at least 1 x 1) with the resampling mode.
Tile resized(const Tile& t, int32_t nw, int32_t nh, int32_t mode);
// Every alpha byte of a w x h x 4 image set to 255.
void opaque(uint8_t* b, int32_t w, int32_t h);

}  // namespace cvl::fx

namespace cvl::fx {
// CVL_IPLDisplacementBumpISLFile's body: src (premultiplied by the caller)
// displaced into dst by the grey of the texture tiled over the canvas, then
// written back. False, leaving the layer, when a buffer is missing or the
// texture cannot be run.
bool displacementBumpFromScript(const char* path, double strength, int32_t randomOffset, uint32_t colour);
}  // namespace cvl::fx
