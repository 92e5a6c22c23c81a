// Colour-model conversions shared by every subsystem: RGB <-> HSV, HSL (double
// and single precision), CIE XYZ, CIE L*a*b*, CMYK, and the free-colour search.
// Nothing here keeps state or reports failures. Conversions that end in 8-bit
// RGB multiply by 255 and truncate toward zero (never round).
#pragma once
#include <cstdint>

namespace cvl {

// The scale of an 8-bit channel to 0..1.
constexpr double kByteToUnit = 0.00392156862745098;  // 1/255

// HSV: hue in degrees 0 <= h < 360, or -1 for grey; s, v 0..1.
void rgbToHsv(int r, int g, int b, double& h, double& s, double& v);
void hsvToRgb(double h, double s, double v, int& r, int& g, int& b);

// HSL (double): hue in degrees 0 <= h < 360 (0 for grey); s, l 0..1.
void rgbToHsl(int r, int g, int b, double& h, double& s, double& l);
void hslToRgb(double h, double s, double l, int& r, int& g, int& b);

// HSL (single precision) on float channels 0..1: the blend-mode pair.
void rgbToHslF(float r, float g, float b, float& h, float& s, float& l);
void hslToRgbF(float h, float s, float l, float& r, float& g, float& b);

// CIE XYZ with the reference white at Y = 100 (sRGB primaries, D65).
void rgbToXyz(int r, int g, int b, double& x, double& y, double& z);
void xyzToRgb(double x, double y, double z, int& r, int& g, int& b);

// CIE L*a*b* (D65), L 0..100.
void xyzToLab(double x, double y, double z, double& L, double& a, double& bb);
void labToXyz(double L, double a, double bb, double& x, double& y, double& z);
void rgbToLab(int r, int g, int b, double& L, double& a, double& bb);
void labToRgb(double L, double a, double bb, int& r, int& g, int& b);

// CMYK, all 0..1.
void rgbToCmyk(int r, int g, int b, double& c, double& m, double& y, double& k);
void cmykToRgb(double c, double m, double y, double k, int& r, int& g, int& b);

// The first colour an RGBA32 image (rows of width*4 bytes) does not use,
// ignoring alpha, searched with blue outermost, then green, then red. Packed
// red | green << 8 | blue << 16; 256 when every colour occurs; 0 without image.
int32_t freeColour(const uint8_t* image, int32_t width, int32_t height);
// The same over a canvas-sized image (the engine's canvas width and height).
int32_t freeColourCanvas(const uint8_t* image);

}  // namespace cvl
