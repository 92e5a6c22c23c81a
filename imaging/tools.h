// The non-brush drawing tools on the current layer: flood fill, rectangles
// and ellipses, gradients, text and text-brush clips, selection shapes, the
// magic wand and panning; and the frame they share.
#pragma once
#include <cstdint>
#include <functional>

namespace cvl {

// ---- The shared frame (tool_frame.cpp) ----

// Colour packings: R-low puts red in bits 0..7, R-high blue; the arithmetic
// is taken as it stands (no channel is cut to a byte first).
inline uint32_t packRLow(int32_t r, int32_t g, int32_t b, int32_t a = 0) {
    return static_cast<uint32_t>(r) + (static_cast<uint32_t>(g) << 8) + (static_cast<uint32_t>(b) << 16) +
           (static_cast<uint32_t>(a) << 24);
}
inline uint32_t packRHigh(int32_t r, int32_t g, int32_t b, int32_t a) {
    return static_cast<uint32_t>(b) + (static_cast<uint32_t>(g) << 8) + (static_cast<uint32_t>(r) << 16) +
           (static_cast<uint32_t>(a) << 24);
}

// Tolerances: the toolkit's squared-distance tolerance, the percentage of
// the range tests, the fraction of the HSL range; and a percentage strength
// as a 0..255 level (held there: above 100 % acts as 100 %, below 0 as 0).
// Values beyond int32 saturate.
int32_t toolkitTolerance(int32_t tolerance);
inline int32_t rangeTolerance(int32_t tolerance) { return tolerance / 500; }
inline double hslTolerance(int32_t tolerance) { return tolerance * 0.00002; }
int32_t strengthLevel(int32_t percent);
// Opacity percent as the 0..255 level of the shape merges.
int32_t opacityLevel(int32_t percent);

// True when (x, y) lies on the canvas.
bool onCanvas(int32_t x, int32_t y);
// The current layer's colour at (x, y) as R-low without alpha.
uint32_t clickedColour(int32_t x, int32_t y);
// The free colour of the tool source (R-low), the marker of fills and wands.
uint32_t markerColour();
// The internal image merge of a canvas-sized RGBA32 result into the current
// layer: "Normal", no mask plane, the layer's alpha lock.
void mergeIntoCurrentLayer(const uint8_t* image, int32_t opacity);
// The frame of the tools that draw into the tool destination: it is made
// current, draw(pixels, width, height) fills it, and when that succeeds the
// selection and texture scale its alpha and it is merged into the current
// layer at `opacity` (0..255); the destination is then released and the
// canvas marked as changed. 0, with nothing marked, without a destination.
int32_t drawThroughToolDestination(int32_t opacity, const std::function<bool(uint8_t*, int32_t, int32_t)>& draw);

// ---- The tools (one file each) ----

int32_t colourFromFloodMap(uint8_t* image, const uint8_t* map, int32_t r, int32_t g, int32_t b, int32_t a);
void floodFill(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t tolerance, const char* mode);

int32_t drawRectangle(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t opacity);
int32_t drawEllipse(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t opacity);
void maskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int32_t invert,
                 const char* mode);
int32_t maskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength, int32_t invert,
                      const char* mode);

int32_t drawGradient(const int32_t rgb[4][3], int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const char* type);

// Font dialogs: 0 = the text tool's font, 1 = the text brush's.
int32_t chooseToolFont(int32_t which);
int32_t drawText(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, const char* text, int32_t smooth);
void buildTextBrushClips(int32_t r, int32_t g, int32_t b, const char* text, const char* folder);

void maskWand(int32_t x, int32_t y, int32_t tolerance, int32_t strength, const char* mode);

void pan(int32_t dx, int32_t dy, int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a, int32_t applyMask);

}  // namespace cvl
