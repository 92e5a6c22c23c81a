// Tool and brush settings: the setters of BrushSettings and the tool change.
#pragma once
#include <cstdint>

#include "brush/state.h"

namespace cvl {


// The tip edge every brush-sized block is indexed with: brushSize kept to
// 0..maxBrushSize, so that a size the host set too large never reaches
// outside the tip, the grit patterns or the blend buffers.
int32_t tipSize();

int32_t setTool(float shapeStrength, int32_t gritCellSize, int32_t gritCellThreshold,
                int32_t gritPixelThreshold, int32_t edgeSoftness, int32_t colorVary, int32_t gritRepeatLength,
                int32_t blendStrength, int32_t primaryColorStrength, int32_t blendRemix, int32_t invertShape,
                const char* gritSource, const char* shapeSource, int32_t shapeParameter);

int32_t setColor(int32_t r, int32_t g, int32_t b);
int32_t setColor16(int32_t r, int32_t g, int32_t b);
int32_t setColorBanks(const int32_t rgb[12]);

int32_t setBlendStrength(int32_t n);
int32_t setBlendPrimaryColorStrength(int32_t n);
int32_t setMixMode(int32_t mode, int32_t amount);

int32_t setSize(int32_t n);
int32_t setScaleSize(int32_t n);
int32_t setAlpha(int32_t percent);
int32_t setPixColorVary(int32_t n);
int32_t setPixLumVary(int32_t n);
int32_t setRotateBrushMode(int32_t mode, int32_t degrees);

// Blurs the current layer in place through MagickWand.
int32_t blurCurrentLayerForGrid();

}  // namespace cvl
