// Tool and brush settings.
#include "brush/settings.h"

#include <wand/MagickWand.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/grit.h"
#include "brush/shape.h"
#include "core/engine.h"

namespace cvl {

namespace {
BrushSettings& bs() { return engine().brush.settings; }
// Keeps the low 16 bits instead of clamping: 65536 becomes 0 and -1 becomes 65535.
uint16_t to16(int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu); }
// An 8-bit value times 256, kept to 16 bits (no overflow for any argument).
uint16_t times256(int32_t v) { return static_cast<uint16_t>((static_cast<uint32_t>(v) * 256u) & 0xFFFFu); }
}  // namespace

int32_t tipSize() {
    const int32_t n = bs().brushSize, mb = engine().core.maxBrushSize;
    // The inner max keeps the upper bound from falling below 0, because std::clamp is undefined
    // when its bounds are reversed.
    return std::clamp(n, 0, std::max(mb, 0));
}

int32_t setTool(float shapeStrength, int32_t gritCellSize, int32_t gritCellThreshold,
                int32_t gritPixelThreshold, int32_t edgeSoftness, int32_t colorVary, int32_t gritRepeatLength,
                int32_t blendStrength, int32_t primaryColorStrength, int32_t blendRemix, int32_t invertShape,
                const char* gritSource, const char* shapeSource, int32_t shapeParameter) {
    return guarded("SetTool Excpt", int32_t{0}, [&]() -> int32_t {
        EngineState& e = engine();
        BrushSettings& s = e.brush.settings;
        // Reseeds before any grit is built, so each tool change starts its random draws from the
        // stored seed.
        randSeed(static_cast<uint32_t>(e.core.randomSeed));
        s.shapeStrength = shapeStrength;
        s.gritCellSize = gritCellSize;
        s.gritCellThreshold = gritCellThreshold;
        s.gritPixelThreshold = gritPixelThreshold;
        // Only the low byte survives, so 256 is stored as 0.
        s.edgeSoftness = static_cast<uint8_t>(edgeSoftness & 0xFF);
        s.colorVary = colorVary;
        s.gritRepeatLength = gritRepeatLength;
        s.blendStrength = blendStrength;
        s.primaryColorStrength = primaryColorStrength;
        s.blendRemix = static_cast<uint8_t>(blendRemix & 0xFF);
        s.invertShape = static_cast<uint8_t>(invertShape & 0xFF);
        s.shapeParameter = shapeParameter;
        // Each tool change goes back to code 32, the Paint class, so a caller wanting another mode
        // must call setMixMode after this. mixAmount and its inverse stay as they were.
        s.mixMode = 32;
        if (s.gritCellSize != 0) {
            buildRandomGrit();
            e.brush.gritRemaining = s.gritRepeatLength;
        }
        if (gritSource && std::strlen(gritSource) > 1 && s.brushSize + 25 < 600) buildGritFromSource(gritSource);
        // Must follow the assignments above: the tip builders read shapeStrength, edgeSoftness,
        // invertShape and gritRepeatLength from the settings.
        setBrushShape(shapeSource, s.shapeParameter, false);
        // Strength and inverse are weights that add up to 256, so 64 gives 192. At 0 or below the
        // earlier inverse stays in place.
        if (s.blendStrength > 0) s.blendStrengthInverse = 256 - s.blendStrength;
        if (s.primaryColorStrength > 0) s.primaryColorInverse = 256 - s.primaryColorStrength;
        s.blendDisabledOnce = 0;
        e.mask.maskMaker = 0;
        s.eraseOnce = 0;
        return s.shapeParameter;
    });
}

// Full 8-bit white becomes 65280 per channel, not 65535, while alpha is set to 65535. The return
// value is the red argument as passed.
int32_t setColor(int32_t r, int32_t g, int32_t b) {
    bs().brushColor = {times256(r), times256(g), times256(b), 65535};
    return r;
}

int32_t setColor16(int32_t r, int32_t g, int32_t b) {
    bs().brushColor = {to16(r), to16(g), to16(b), 65535};
    return r;
}

int32_t setColorBanks(const int32_t rgb[12]) {
    BrushSettings& s = bs();
    for (int k = 0; k < 4; ++k) {
        // The input is four RGB triples in a row, stored by channel first: the green of tone 2
        // comes from rgb[7] and lands in colorBanks[1][2].
        for (int c = 0; c < 3; ++c) s.colorBanks[c][k] = times256(rgb[k * 3 + c]);
        s.colorBanks[3][k] = 65535;
    }
    return rgb[0];
}

int32_t setBlendStrength(int32_t n) {
    bs().blendStrength = n;
    if (n > 0) bs().blendStrengthInverse = 256 - n;
    return n;
}

int32_t setBlendPrimaryColorStrength(int32_t n) {
    bs().primaryColorStrength = n;
    if (n > 0) bs().primaryColorInverse = 256 - n;
    return n;
}

int32_t setMixMode(int32_t mode, int32_t amount) {
    BrushSettings& s = bs();
    s.mixMode = mode;
    s.mixAmount = amount;
    s.mixAmountInverse = 256 - amount;
    // Maps 0..254 to -16..16 with 127 as zero. The cast truncates toward zero, so 120 (about
    // -0.88) also gives 0.
    s.posterizeShift = static_cast<int32_t>(16.0 * ((amount - 127) / 127.0));
    return mode;
}

int32_t setSize(int32_t n) {
    BrushSettings& s = bs();
    s.brushSize = n;
    s.scaledSize = n;
    // The size is stored as given, but only the table's 999 entries may be written. The identity
    // mapping undoes earlier scaling, so setScaleSize has to come after setSize.
    const int32_t count = std::clamp(n, 0, kSampleTableSize);
    for (int32_t i = 0; i < count; ++i) s.sampleTable[i] = i;
    return n;
}

int32_t setScaleSize(int32_t n) {
    BrushSettings& s = bs();
    if (n < 1) n = 1;
    if (n > s.brushSize) n = s.brushSize;
    if (n > kSampleTableSize) n = kSampleTableSize;
    s.scaledSize = std::max(n, 0);
    // Reached with n below 1 only when brushSize is 0 or negative; leaving here avoids dividing by
    // zero below.
    if (n < 1) return s.scaledSize;
    const double step = static_cast<double>(s.brushSize) / n;
    // Starting half a step in samples the middle of each source span: size 10 scaled to 4 has step
    // 2.5 and picks 1, 3, 6 and 8.
    double pos = 0.5 * step;
    for (int32_t i = 0; i < n; ++i, pos += step) s.sampleTable[i] = static_cast<int32_t>(pos);
    return n;
}

int32_t setAlpha(int32_t percent) {
    bs().alphaPercent = percent;
    // Turns percent into a scale where 128 is full: 50 gives 64, and 33 gives 42 after truncation.
    bs().alphaScale = static_cast<int32_t>(percent * 1.28);
    return percent;
}

int32_t setPixColorVary(int32_t n) {
    bs().pixColorVary = n;
    // The table length follows maxBrushSize at the time of this call, so the canvas geometry has
    // to be set first.
    if (n > 0) makeRandArrayByte(bs().pixColorVaryTable, 1000, 3 * engine().core.maxBrushSize);
    return n;
}

int32_t setPixLumVary(int32_t n) {
    bs().pixLumVary = n;
    if (n > 0) makeRandArrayByte(bs().pixLumVaryTable, 256, 3 * engine().core.maxBrushSize);
    return n;
}

int32_t setRotateBrushMode(int32_t mode, int32_t degrees) {
    BrushSettings& s = bs();
    s.rotateMode = mode;
    s.rotateAngleDegrees = degrees;
    // Sine and cosine are computed once here from the radian angle; 90 degrees gives about 1.5708.
    s.rotateAngle = static_cast<float>(degrees * (1.0 / 180.0) * 3.14159);
    s.rotateSin = static_cast<float>(std::sin(static_cast<double>(s.rotateAngle)));
    s.rotateCos = static_cast<float>(std::cos(static_cast<double>(s.rotateAngle)));
    return degrees;
}

int32_t blurCurrentLayerForGrid() {
    EngineState& e = engine();
    const int32_t idx = e.layers.currentLayerIndex;
    if (!validSlot(idx)) return 0;
    LayerSlot& slot = e.layers.layers[idx];
    const int32_t w = e.core.canvasWidth, h = e.core.canvasHeight;
    // MagickWand reads and writes w x h x 4 16-bit values through this pointer, so the layer must
    // match the canvas exactly.
    if (!slot.pixels || slot.width != w || slot.height != h || w < 1 || h < 1) return 0;
    if (IsMagickWandInstantiated() == MagickFalse) return 0;
    MagickWand* wand = NewMagickWand();
    if (!wand) return 0;
    if (MagickConstituteImage(wand, w, h, "RGBA", ShortPixel, slot.pixels) == MagickTrue) {
        MagickGaussianBlurImage(wand, 5.0, 5.0);
        MagickExportImagePixels(wand, 0, 0, w, h, "RGBA", ShortPixel, slot.pixels);
    }
    DestroyMagickWand(wand);
    return 1;
}

}  // namespace cvl
