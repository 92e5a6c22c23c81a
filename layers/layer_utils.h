// Per-layer alpha and colour utilities and layer queries.
#pragma once
#include <cstdint>

namespace cvl {

void invertAlpha(int32_t layer);
void setLayerAlpha(int32_t layer, uint16_t value);
void normalizeLayerAlpha(int32_t layer);
void setColorAlpha(uint8_t r, uint8_t g, uint8_t b);
void createBlobFromImage(int32_t layer, int32_t mode);
void invertAlphaRGBA32(uint8_t* buffer);
void setAlphaFromRGBAImageColor(uint8_t* buffer, uint8_t r, uint8_t g, uint8_t b);
void setColorAlphaRGBABuf(uint8_t* buffer, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);
void setColorRGBABuf(uint8_t* buffer, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);
// Sets every alpha byte of a packed RGBA32 buffer to one value.
void setAlphaRGBA32(uint8_t* buffer, int64_t pixels, uint8_t alpha);

void findDataExtents(int32_t layer, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void findDataExtentsEX(int32_t layer, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
int32_t isLayerTransparent(int32_t layer);
int32_t isSingleColor(int32_t layer);

}  // namespace cvl
