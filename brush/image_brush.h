// Image brushes: a picture resampled to the brush size, optionally turned,
// and blended into the selected blend buffer.
#pragma once
#include <cstdint>

namespace cvl {

int32_t loadImageBrush(const char* path);
int32_t loadImageBrushFromRGBA32(const uint8_t* pixels, int32_t width, int32_t height);
int32_t loadImageBrushArray(const char* path);
int32_t copyFromImageBrushArray(float position);
int32_t fillImageBrush(int32_t r, int32_t g, int32_t b);
int32_t colorImageBrush(int32_t r, int32_t g, int32_t b);
int32_t copyToImageBrush();
int32_t sizeImageBrush();
int32_t copyFromImageBrush(int32_t opacity);
int32_t rotateImageBrush(int32_t angle);
int32_t copyFromImageBrushRotate(int32_t opacity);
int32_t saveImageBrush(const char* path);

}  // namespace cvl

namespace cvl {
// Releases every image-brush block (the canvas lifecycle calls it).
void releaseImageBrushBlocks();
}  // namespace cvl
