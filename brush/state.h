// The brush group of the engine state: the brush settings, dab and brush
// working memory, the grit state, the cached shape image, the blend buffers,
// the paper texture and the image brush.
#pragma once
#include <cstdint>

#include "brush/spline.h"
#include "brush/tablet_state.h"
#include "core/state.h"
#include "core/types.h"

namespace cvl {

constexpr int kDabBuffers = 20;
constexpr int kBlendBuffers = 20;
constexpr int kSampleTableSize = 999;
constexpr int kShapeNameSize = 1024;

// Everything that shapes a dab. Every field is zero (or none) at load.
struct BrushSettings {
    // Tip transform and locks.
    float rotateCos = 0.0f;
    float rotateSin = 0.0f;
    float rotateAngle = 0.0f;
    int32_t rotateAngleDegrees = 0;
    int32_t rotateMode = 0;
    int32_t solidBrushMode = 0;
    int32_t imageBrushMode = 0;
    int32_t alphaLevel = 0;
    int32_t blobLocked = 0;
    int32_t colorLocked = 0;
    int32_t toolAlphaLocked = 0;  // the tool's own lock, not a layer's alphaLocked byte
    RandomTable pixLumVaryTable;
    int32_t pixLumVary = 0;
    RandomTable pixColorVaryTable;
    int32_t pixColorVary = 0;

    // Size and opacity.
    int32_t brushSize = 0;
    int32_t density = 0;
    int32_t alphaPercent = 0;
    int32_t alphaScale = 0;
    int32_t scaledSize = 0;
    int32_t sampleTable[kSampleTableSize] = {};

    // Tool, blend and colour.
    float shapeStrength = 0.0f;
    int32_t gritCellSize = 0;
    int32_t gritCellThreshold = 0;
    int32_t gritPixelThreshold = 0;
    uint8_t edgeSoftness = 0;
    int32_t colorVary = 0;
    int32_t gritRepeatLength = 0;
    int32_t blendStrength = 0;
    int32_t primaryColorStrength = 0;
    uint8_t invertShape = 0;
    uint8_t blendRemix = 0;
    int32_t mixMode = 0;
    int32_t mixAmount = 0;
    int32_t mixAmountInverse = 0;
    int32_t posterizeShift = 0;
    int32_t shapeParameter = 0;
    int32_t blendStrengthInverse = 0;
    int32_t primaryColorInverse = 0;
    uint8_t blendDisabledOnce = 0;
    // (The mask-maker flag lives with the mask: MaskState::maskMaker.)
    uint8_t eraseOnce = 0;
    // Four tone colours as four arrays: colorBanks[channel][tone], channel 0..3 = R, G, B, A.
    uint16_t colorBanks[4][4] = {};
    RGBA64 brushColor = {0, 0, 0, 0};
    int32_t shapeBlur = 0;
};

// An RGBA64 picture of the image brush (rows of width x 4 elements).
struct BrushPicture {
    uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// The turned image brush: the unturned RGBA32 source and its turned copy.
struct RotatedBrush {
    uint8_t* source = nullptr;
    uint8_t* turned = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t prepared = 0;
};

// A strip of square frames side by side.
struct BrushStrip {
    uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameCount = 0;
};

struct BrushState {
    BrushSettings settings;

    uint8_t* dabBuffers[kDabBuffers] = {};
    uint8_t* gritCursor = nullptr;
    int32_t gritRemaining = 0;

    uint16_t* brushBuffer = nullptr;

    // The cached source of an image tip (RGBA32), rotated by its parameter.
    uint8_t* brushShapeBuffer = nullptr;
    int32_t shapeImageWidth = 0;
    int32_t shapeImageHeight = 0;
    char shapeImageName[kShapeNameSize] = {};
    int32_t shapeImageParameter = 0;

    uint8_t* textureMap = nullptr;

    int32_t blendBufferCount = 0;
    LayerSlot blendBuffers[kBlendBuffers];
    LayerSlot* currentBlendBuffer = nullptr;

    // Image brush.
    BrushPicture imageBrush;
    BrushPicture sizedBrush;
    RotatedBrush rotatedBrush;
    BrushStrip brushStrip;

    // The curve of the last spline computation.
    SplinePoints splinePoints;

    TabletState tablet;
};

}  // namespace cvl
