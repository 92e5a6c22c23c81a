// Run-length lines of layers and the mask, and packed layers.
#pragma once
#include <cstdint>

namespace cvl {

// Row `row` of a slot (rows of canvasWidth pixels) as one pixel run line.
int32_t getLayerLineRLE(uint8_t* dst, int32_t layer, int32_t row);
void putLayerLineRLE(const uint8_t* src, int32_t layer, int32_t row);
// Row `row` of the mask as one value run line.
int32_t getMaskLineRLE(uint8_t* dst, int32_t row);
void putMaskLineRLE(const uint8_t* src, int32_t row);
// The slot as RGBA32 packed into one zlib stream; the packed length, 0 when
// the slot has no pixels, the block cannot be had or the stream does not fit.
int32_t getLayerCompressed(uint8_t* dst, int32_t capacity, int32_t layer, int32_t level);

}  // namespace cvl
