// The pixel primitives of the own filter library, over the one
// OwnFilterContext of the engine state. Internal to imaging/own_filters*.cpp.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/colour.h"
#include "core/engine.h"
#include "imaging/own_filters.h"

namespace cvl::ownf {

inline OwnFilterContext& ctx() { return engine().imaging.ownFilter; }

struct Px {
    int32_t r = 0, g = 0, b = 0, a = 0;
    int32_t operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
};
struct PxF {
    double r = 0, g = 0, b = 0, a = 0;
};

// The image the filters read: the destination when the continue flag is set.
inline const uint8_t* readImage() {
    const OwnFilterContext& c = ctx();
    return c.continueFlag ? c.destination : c.source;
}
inline bool inside(int32_t x, int32_t y) {
    const OwnFilterContext& c = ctx();
    return x >= 0 && y >= 0 && x < c.width && y < c.height;
}
inline const uint8_t* readPtr(int32_t x, int32_t y) {
    return readImage() + static_cast<int64_t>(y) * ctx().stride + static_cast<int64_t>(x) * 4;
}
inline uint8_t* writePtr(int32_t x, int32_t y) {
    return ctx().destination + static_cast<int64_t>(y) * ctx().stride + static_cast<int64_t>(x) * 4;
}

inline Px readRGBA(int32_t x, int32_t y) {
    if (!inside(x, y)) return {};
    const uint8_t* p = readPtr(x, y);
    return {p[0], p[1], p[2], p[3]};
}
inline int32_t readAlpha(int32_t x, int32_t y) { return inside(x, y) ? readPtr(x, y)[3] : 0; }
// The integer gray level (R + G + B) / 3.
inline int32_t gray(const Px& p) { return (p.r + p.g + p.b) / 3; }
inline int32_t grayAt(int32_t x, int32_t y) { return gray(readRGBA(x, y)); }

inline PxF readRGBAf(int32_t x, int32_t y) {
    if (!inside(x, y)) return {};
    const uint8_t* p = readPtr(x, y);
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

inline void readHSL(int32_t x, int32_t y, double& h, double& s, double& l) {
    const Px p = readRGBA(x, y);
    rgbToHsl(p.r, p.g, p.b, h, s, l);
}
inline void readLab(int32_t x, int32_t y, double& L, double& a, double& b) {
    const Px p = readRGBA(x, y);
    rgbToLab(p.r, p.g, p.b, L, a, b);
}

inline uint8_t clampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline void writeRGBA(int32_t x, int32_t y, int64_t r, int64_t g, int64_t b, int64_t a) {
    if (!inside(x, y)) return;
    uint8_t* p = writePtr(x, y);
    p[0] = clampByte(r);
    p[1] = clampByte(g);
    p[2] = clampByte(b);
    p[3] = clampByte(a);
}
inline void writeRGB(int32_t x, int32_t y, int64_t r, int64_t g, int64_t b) {
    if (!inside(x, y)) return;
    uint8_t* p = writePtr(x, y);
    p[0] = clampByte(r);
    p[1] = clampByte(g);
    p[2] = clampByte(b);
}
inline void writeAlpha(int32_t x, int32_t y, int64_t a) {
    if (inside(x, y)) writePtr(x, y)[3] = clampByte(a);
}
inline void writePx(int32_t x, int32_t y, const Px& p) { writeRGBA(x, y, p.r, p.g, p.b, p.a); }

inline uint8_t fractionByte(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return static_cast<uint8_t>(v * 255.0);
}
inline void writeRGBAf(int32_t x, int32_t y, double r, double g, double b, double a) {
    if (!inside(x, y)) return;
    uint8_t* p = writePtr(x, y);
    p[0] = fractionByte(r);
    p[1] = fractionByte(g);
    p[2] = fractionByte(b);
    p[3] = fractionByte(a);
}

inline void writeHSL(int32_t x, int32_t y, double h, double s, double l) {
    if (!inside(x, y)) return;
    int r, g, b;
    hslToRgb(std::clamp(h, 0.0, 359.0), std::clamp(s, 0.0, 1.0), std::clamp(l, 0.0, 1.0), r, g, b);
    writeRGB(x, y, r, g, b);
}
inline void writeLab(int32_t x, int32_t y, double L, double a, double bb) {
    if (!inside(x, y)) return;
    int r, g, b;
    labToRgb(L, a, bb, r, g, b);
    writeRGB(x, y, r, g, b);
}

// Selection value v (0..1) at (x, y); canvas entry only.
inline void writeMask(int32_t x, int32_t y, double v) {
    const OwnFilterContext& c = ctx();
    uint16_t* m = engine().mask.maskPlane;
    if (!c.canvas || !m || !inside(x, y)) return;
    m[x + static_cast<int64_t>(y) * c.width] = static_cast<uint16_t>(static_cast<int32_t>(std::clamp(v, 0.0, 1.0) * 65535));
}

// The brush colour's red, green and blue as fractions of their high bytes.
inline void brushColour(double& r, double& g, double& b) {
    const RGBA64& c = engine().brush.settings.brushColor;
    r = (c.r >> 8) / 255.0;
    g = (c.g >> 8) / 255.0;
    b = (c.b >> 8) / 255.0;
}

// The whole destination copied into the source.
void copyBack();
// The destination loaded into the current layer through the selection, then
// copied into the source (canvas entry only).
void flush();

inline bool on(int i) { return ctx().f[i - 1] == 1; }
inline double P(int i) { return ctx().p[i - 1]; }

// The filters, each run by the name table on the filled context.
void antiAlias();
void adaptiveBlur();
void lineArtCleaner();
void basicThreshold();
void alphaEdgeColor();
void adjustLab();
void detailBlur();
void valueBlur();
void noiseReduction();
void noiseReductionRGB();
void hyperContrast();
void basRelief();
void grayscale();
void invert();
void vignette();
void channel();
void reflection();
void mirror();
void galleryWrapMirrorAuto();
void autoTile();
void autoMirror();
void fader();
void adjustRGBA();
void borderize();
void clampFilter();
void maskDetail();
void maskHighLow();
void boxBlur();

}  // namespace cvl::ownf
