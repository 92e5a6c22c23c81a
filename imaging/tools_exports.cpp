// C exports of the drawing tools: fill, shapes, gradients, text, mask shapes,
// the magic wand and panning.
#include "core/engine.h"
#include "corvlib.h"
#include "imaging/tools.h"

using namespace cvl;

// Works on the host's own image and map, not on a layer. The 0 is the failure value, distinct from
// the 1 of a completed call.
CVL_EXPORT int32_t CVL_ColorRGBA32FromFloodMask(uint8_t* image, const uint8_t* map, int32_t r, int32_t g,
                                                int32_t b, int32_t a) {
    return guarded("ColorRGBA32FromFloodMask Excpt", 0, [&] { return colourFromFloodMap(image, map, r, g, b, a); });
}

// With no return value, a failure shows only in the last error message, so a host that needs to
// know clears that message first.
CVL_EXPORT void CVL_IPLFloodFill(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t tolerance,
                                 const char* mode) {
    guardedVoid("IPLFloodFill Excpt", [&] { floodFill(r, g, b, x, y, tolerance, mode); });
}

// Corners and opacity are forwarded as given; opacity is still a percentage at this point.
CVL_EXPORT int32_t CVL_IPLRectangle(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    int32_t opacity) {
    return guarded("IPLRectangle Excpt", 0, [&] { return drawRectangle(r, g, b, x1, y1, x2, y2, opacity); });
}

// Takes the same argument order as CVL_IPLRectangle, with the corners giving the ellipse's box.
CVL_EXPORT int32_t CVL_IPLEllipse(int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t opacity) {
    return guarded("IPLEllipse Excpt", 0, [&] { return drawEllipse(r, g, b, x1, y1, x2, y2, opacity); });
}

// Index 0 picks the text tool's font. A result of 0 can mean a cancelled choice or a failure; only
// the error message tells them apart.
CVL_EXPORT int32_t CVL_ChooseFont(void) {
    return guarded("ChooseFont Excpt", 0, [] { return chooseToolFont(0); });
}

// The four unnamed integers are dropped, but they must keep their places because C callers pass
// arguments by position.
CVL_EXPORT int32_t CVL_IPLText(int32_t r, int32_t g, int32_t b, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                               int32_t, const char* text, int32_t smooth) {
    return guarded("IPLText Excpt", 0, [&] { return drawText(r, g, b, x, y, text, smooth); });
}

// Index 1 keeps this choice apart from the font used by CVL_IPLText.
CVL_EXPORT int32_t CVL_ChooseTextBrushFont(void) {
    return guarded("ChooseTextBrushFont Excpt", 0, [] { return chooseToolFont(1); });
}

// A failure part way through does not remove clips already written, since nothing is rolled back.
CVL_EXPORT void CVL_BuildTextBrushClips(int32_t r, int32_t g, int32_t b, const char* text, const char* folder) {
    guardedVoid("BuildTextBrushClips Excpt", [&] { buildTextBrushClips(r, g, b, text, folder); });
}

CVL_EXPORT int32_t CVL_IPLGradient(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2,
                                   int32_t r3, int32_t g3, int32_t b3, int32_t r4, int32_t g4, int32_t b4,
                                   int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* type) {
    // Gathers the twelve loose components into rows of red, green, blue. All four rows are filled
    // whatever count says, so the array never holds unset values; it lives only for this call.
    const int32_t rgb[4][3] = {{r1, g1, b1}, {r2, g2, b2}, {r3, g3, b3}, {r4, g4, b4}};
    return guarded("IPLGradient Excpt", 0, [&] { return drawGradient(rgb, count, x1, y1, x2, y2, type); });
}

// Changes the selection mask rather than the layer's pixels, and reports failure only through the
// error message.
CVL_EXPORT void CVL_IPLMaskEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength,
                                   int32_t invert, const char* mode) {
    guardedVoid("IPLMaskEllipse Excpt", [&] { maskEllipse(x1, y1, x2, y2, strength, invert, mode); });
}

// Unlike the ellipse export this one returns a value, with 0 for failure.
CVL_EXPORT int32_t CVL_IPLMaskRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strength,
                                        int32_t invert, const char* mode) {
    return guarded("IPLMaskRectangle Excpt", 0,
                   [&] { return maskRectangle(x1, y1, x2, y2, strength, invert, mode); });
}

// Tolerance comes before strength and both are int32_t, so swapping them would compile unnoticed.
CVL_EXPORT void CVL_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t strength, const char* mode) {
    guardedVoid("IPLMaskWand Excpt", [&] { maskWand(x, y, tolerance, strength, mode); });
}

// The fill colour r, g, b, a matters only for modes that fill the uncovered area, but must always
// be passed.
CVL_EXPORT void CVL_IPLPan(int32_t dx, int32_t dy, int32_t mode, int32_t r, int32_t g, int32_t b, int32_t a,
                           int32_t applyMask) {
    guardedVoid("IPLPan Excpt", [&] { pan(dx, dy, mode, r, g, b, a, applyMask); });
}
