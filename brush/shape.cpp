// Brush tips: the round tip and image tips taken from an effect script or a
// picture file, with the cache of the last shape image.
#include "brush/shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "brush/image_source.h"
#include "brush/settings.h"
#include "core/engine.h"
#include "imaging/own_filters.h"
#include "toolkit/effect_script.h"
#include "toolkit/geometry.h"
#include "toolkit/tip_ops.h"

namespace cvl {

namespace {

// A tip value times the shape strength, truncated and held in 0..65535.
uint16_t strengthen(double v, float strength) {
    // A grey of 128 arrives as 128 * 256 = 32768, and strength 0.5 makes it 16384.
    const double x = v * strength;
    // The negated test also catches a NaN, which would otherwise reach the integer cast.
    if (!(x > 0)) return 0;
    return x >= 65535.0 ? uint16_t{65535} : static_cast<uint16_t>(x);
}

// Clears the cached picture and its size. The stored name and parameter stay, but setBrushShape
// compares them only while a buffer exists.
void releaseShapeImage() {
    BrushState& b = engine().brush;
    release(b.brushShapeBuffer);
    b.shapeImageWidth = b.shapeImageHeight = 0;
}

// keepName cuts a name of kShapeNameSize or more characters, so such a name never counts as cached
// and its picture is loaded again on each call.
bool sameName(const char* a, const char* b) {
    return std::strlen(a) < static_cast<size_t>(kShapeNameSize) && std::strcmp(a, b) == 0;
}

void keepName(const char* source) {
    char* name = engine().brush.shapeImageName;
    std::strncpy(name, source, kShapeNameSize - 1);
    // strncpy writes no terminator when the source fills the whole length.
    name[kShapeNameSize - 1] = 0;
}

// Loads the shape image (RGBA32) as a script or a picture file.
void loadShapeImage(const char* source, bool scripts) {
    BrushState& b = engine().brush;
    // A file that does not load as a script is tried as a picture below. Once a script has loaded,
    // the picture path is skipped, even if its buffer could not be had.
    if (scripts) {
        tk::EffectScript script;
        if (script.loadFromFile(source)) {
            const int32_t w = script.width(), h = script.height();
            b.brushShapeBuffer = newCharUndoReduce(int64_t{w} * h * 4);
            if (b.brushShapeBuffer) {
                b.shapeImageWidth = w;
                b.shapeImageHeight = h;
                script.execute(b.brushShapeBuffer);
                // The cache holds RGBA32, as the picture path delivers it, so red and blue change
                // places here.
                tk::swapRedBlue(b.brushShapeBuffer, w, h, w * 4);
                keepName(source);
            }
            script.finish();
            return;
        }
    }
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    if (!readImageFileRGBA(source, pixels, w, h)) return;
    b.brushShapeBuffer = newCharUndoReduce(int64_t{w} * h * 4);
    if (!b.brushShapeBuffer) return;
    b.shapeImageWidth = w;
    b.shapeImageHeight = h;
    std::memcpy(b.brushShapeBuffer, pixels.data(), pixels.size());
    keepName(source);
}

// Turns the cached shape image by the shape parameter (effect 51).
void turnShapeImage(int32_t parameter) {
    // The turn is done in place, so the unturned picture is gone afterwards. A new parameter
    // therefore needs a fresh load, not a second turn.
    BrushState& b = engine().brush;
    tk::EffectScript chain;
    if (chain.addEffect(51, 1)) {
        chain.setEffectValue(0, 3, parameter);
        chain.setEffectValue(0, 4, 100);
        chain.executeOnImage(b.brushShapeBuffer, b.shapeImageWidth, b.shapeImageHeight);
    }
    chain.finish();
    b.shapeImageParameter = parameter;
}

// Resamples, greys and stores the cached shape image as the tip. False when
// the image tip could not be made.
bool tipFromShapeImage(bool original) {
    EngineState& e = engine();
    BrushState& b = e.brush;
    const BrushSettings& s = b.settings;
    // n is the edge of the tip in use, while mb is the row stride of brushBuffer.
    const int32_t n = tipSize(), mb = e.core.maxBrushSize;
    const int32_t w = b.shapeImageWidth, h = b.shapeImageHeight;
    if (n < 1 || !b.brushShapeBuffer) return false;
    // The blocks go back however the resampling ends (it may throw when
    // memory runs out).
    struct Held {
        uint8_t* p[3] = {};
        ~Held() {
            for (uint8_t* q : p) release(q);
        }
    } held;
    uint8_t* R = held.p[0] = newCharUndoReduce(int64_t{n} * n * 4);
    uint8_t* G = held.p[1] = newCharUndoReduce(int64_t{n} * n);
    bool done = false;
    if (R && G) {
        int32_t resampled = 0;
        uint8_t* C = nullptr;
        // The blur gets its own copy, so the cached picture stays sharp for later calls with
        // another shapeBlur.
        if (!original && s.shapeBlur > 0) C = held.p[2] = newCharUndoReduce(int64_t{w} * h * 4);
        if (C) {
            std::memcpy(C, b.brushShapeBuffer, static_cast<size_t>(w) * h * 4);
            // The filter value falls as the blur setting rises: shapeBlur 30 passes 700, and 100
            // passes 0.
            RunOwnFilterOnBlock(b.brushShapeBuffer, C, w, h, "Value Blur", 0, 0, 0, (100 - s.shapeBlur) * 10, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            resampled = tk::resizeImage(C, w, h, w * 4, R, n, n, n * 4, 4,
                                        n < w ? tk::kResampleAreaAverage : tk::kResampleTriangle, 0);
        } else {
            // Without blur (or when the blur copy cannot be had) the shape
            // image itself is resampled.
            int32_t mode = n < w ? tk::kResampleAreaAverage : tk::kResampleLanczos3;
            // Here a picture or tip edge under 5 selects bicubic, so a 200 pixel picture with n =
            // 4 does too.
            if (original) mode = (w < 5 || h < 5 || n < 5) ? tk::kResampleBicubic : tk::kResampleLanczos3;
            resampled = tk::resizeImage(b.brushShapeBuffer, w, h, w * 4, R, n, n, n * 4, 4, mode, 0);
        }
        if (resampled) {
            tk::imageToGrayScale8(R, n, n, 4, n * 4, G, n);
            // Source rows are n apart and tip rows mb apart. White gives 255 * 256 = 65280 at
            // strength 1.
            for (int32_t r = 0; r < n; ++r)
                for (int32_t c = 0; c < n; ++c)
                    b.brushBuffer[static_cast<int64_t>(r) * mb + c] =
                        strengthen(G[static_cast<int64_t>(r) * n + c] * 256.0, s.shapeStrength);
            done = true;
        }
        b.gritRemaining = s.gritRepeatLength;
    }
    return done;
}

}  // namespace

// Writes only the top left n x n block; setBrushShape clears the whole buffer beforehand.
void buildRoundTip(bool original) {
    EngineState& e = engine();
    const BrushSettings& s = e.brush.settings;
    const int32_t n = tipSize(), mb = e.core.maxBrushSize;
    uint16_t* tip = e.brush.brushBuffer;
    if (!tip) return;
    const double half = n * 0.5;
    // The soft rim is a share of the radius: n = 100 with edgeSoftness 51 gives half 50, soft 10
    // and inner 40.
    const double soft = s.edgeSoftness / 255.0 * half;
    const double inner = half - soft;
    const int32_t k = n / 2;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            // Pixel centres make an even tip symmetric: for n = 4 the offsets run -1.5 to 1.5,
            // while the integer centre gives -2 to 1.
            const double dx = original ? c - k : c + 0.5 - half;
            const double dy = original ? r - k : r + 0.5 - half;
            const double d = std::sqrt(dx * dx + dy * dy);
            uint16_t out = 0;
            if (d <= half) {
                double v = 65535.0;
                // With soft 10 and inner 40, distance 45 gives half of 65535. The edgeSoftness
                // test also prevents a division by zero.
                if (s.edgeSoftness > 0 && d > inner) v = std::clamp((soft - (d - inner)) / soft * 65535.0, 0.0, 65535.0);
                // Inversion applies inside the disc only; pixels beyond the radius stay 0.
                if (s.invertShape) v = std::fabs(v - 65535.0);
                out = strengthen(v, s.shapeStrength);
            }
            tip[static_cast<int64_t>(r) * mb + c] = out;
        }
}

void setBrushShape(const char* source, int32_t parameter, bool original) {
    guardedVoid("SetBrushShape Excpt", [&] {
        EngineState& e = engine();
        BrushState& b = e.brush;
        const int64_t mb = e.core.maxBrushSize;
        if (!b.brushBuffer) return;
        std::fill(b.brushBuffer, b.brushBuffer + mb * mb, uint16_t{0});
        bool imageTip = false;
        // A null, empty or one-character source means the round tip, and leaves the cached picture
        // in place.
        if (source && std::strlen(source) > 1) {
            const bool cached = b.brushShapeBuffer != nullptr;
            // The parameter is part of the cache key because the cached picture is already turned
            // by it.
            if (cached && (!sameName(source, b.shapeImageName) || b.shapeImageParameter != parameter))
                releaseShapeImage();
            if (!b.brushShapeBuffer) {
                loadShapeImage(source, !original);
                if (b.brushShapeBuffer) turnShapeImage(parameter);
            }
            if (b.brushShapeBuffer) imageTip = tipFromShapeImage(original);
        }
        // Any failure on the image path, from loading to resampling, ends here with a round tip.
        if (!imageTip) buildRoundTip(original);
    });
}

// Drops only the cached picture; the tip already built in brushBuffer remains, and the next image
// tip loads its source again.
void unloadBrushShape() {
    guardedVoid("CVL_UnloadBrushShape Excpt", [] { releaseShapeImage(); });
}

}  // namespace cvl
