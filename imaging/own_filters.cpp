// The own filter library's two entries and its name table.
#include "imaging/own_filters.h"

#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/own_filters_pixels.h"
#include "imaging/work_buffers.h"

namespace cvl {

namespace {

// Runs one image filter, picked by name, over a source and a destination image. Both entries check
// their buffers, let fill rewrite the one context in the engine state, and hand the name to
// runTable, which prepares the destination and calls the matching table entry. The filters take no
// arguments and find images and parameters in that context, so it must be filled first and calls
// must not overlap.
struct OwnFilter {
    const char* name;
    void (*run)();
    // Flushes, writes the mask or reads the current layer: canvas entry only.
    bool canvasOnly;
};

// Compared in this order; names are distinct, so at most one runs.
const OwnFilter kOwnFilters[] = {
    {"Anti Alias", ownf::antiAlias, false},
    {"Adaptive Blur", ownf::adaptiveBlur, false},
    {"Line Art Cleaner", ownf::lineArtCleaner, true},
    {"Basic Threshold", ownf::basicThreshold, false},
    {"Alpha Edge Color", ownf::alphaEdgeColor, false},
    {"Adjust Lab", ownf::adjustLab, false},
    {"Detail Blur", ownf::detailBlur, false},
    {"Value Blur", ownf::valueBlur, false},
    {"Noise Reduction", ownf::noiseReduction, false},
    {"Noise Reduction RGB", ownf::noiseReductionRGB, false},
    {"Hyper Contrast", ownf::hyperContrast, false},
    {"Bas Relief", ownf::basRelief, false},
    {"Grayscale", ownf::grayscale, false},
    {"Invert", ownf::invert, false},
    {"Vignette", ownf::vignette, false},
    {"Channel", ownf::channel, false},
    {"Reflection", ownf::reflection, false},
    {"Mirror", ownf::mirror, true},
    {"Gallery Wrap Mirror Auto", ownf::galleryWrapMirrorAuto, true},
    {"Auto Tile", ownf::autoTile, true},
    {"Auto Mirror", ownf::autoMirror, true},
    {"Fader", ownf::fader, false},  // with f1 it reads the current layer: the filter checks
    {"Adjust RGBA", ownf::adjustRGBA, false},
    {"Borderize", ownf::borderize, false},
    {"Clamp", ownf::clampFilter, false},
    {"Mask Detail", ownf::maskDetail, true},
    {"Mask High Low", ownf::maskHighLow, true},
    {"Box Blur", ownf::boxBlur, false},
};

void fill(OwnFilterContext& c, uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t stride, bool canvas,
          int32_t continueFlag, int32_t reserved, const int32_t (&p)[6], int32_t style1, int32_t style2,
          const int32_t (&f)[6], int32_t red, int32_t green, int32_t blue) {
    c = OwnFilterContext{};
    c.source = src;
    c.destination = dst;
    c.width = w;
    c.height = h;
    c.stride = stride;
    c.canvas = canvas;
    c.continueFlag = static_cast<uint8_t>(continueFlag);
    c.reserved = reserved;
    for (int i = 0; i < 6; ++i) {
        // Nothing is clamped here: 250 becomes 0.25, and 1500 becomes 1.5.
        c.p[i] = p[i] * 0.001;
        c.f[i] = static_cast<uint8_t>(f[i]);
    }
    c.style1 = style1;
    c.style2 = style2;
    c.red = red;
    c.green = green;
    c.blue = blue;
}

void runTable(const char* name, bool canvas) {
    OwnFilterContext& c = engine().imaging.ownFilter;
    // A filter may write only some of the pixels; this copy gives the rest their source values. It
    // comes before the name check, so a null or unknown name leaves a plain copy. With the
    // continue flag set, the destination keeps what was there and the filter builds on it.
    if (c.continueFlag == 0)
        std::memcpy(c.destination, c.source, static_cast<size_t>(c.stride) * c.height);
    if (!name) return;
    for (const OwnFilter& f : kOwnFilters)
        if (std::strcmp(name, f.name) == 0 && (canvas || !f.canvasOnly)) f.run();
}

}  // namespace

// The result is the table position plus one, which frees 0 for null and unknown names. Moving a
// table row therefore changes the number returned for it.
int32_t ownFilterIndex(const char* name) {
    if (!name) return 0;
    for (size_t i = 0; i < sizeof kOwnFilters / sizeof kOwnFilters[0]; ++i)
        if (std::strcmp(name, kOwnFilters[i].name) == 0) return static_cast<int32_t>(i + 1);
    return 0;
}

int32_t RunOwnFilter(const char* name, int32_t continueFlag, int32_t reserved, int32_t p1, int32_t p2,
                     int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t style1, int32_t style2,
                     int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5, int32_t f6, int32_t red,
                     int32_t green, int32_t blue) {
    ImagingState& im = engine().imaging;
    const CoreState& core = engine().core;
    // Both buffers must hold the canvas the filters are told about.
    if (!isCurrent(im.srcBuffer32, 4) || !isCurrent(im.dstBuffer32, 4)) return 0;
    fill(im.ownFilter, im.srcBuffer32.bytes, im.dstBuffer32.bytes, core.canvasWidth, core.canvasHeight,
         core.canvasWidth * 4, true, continueFlag, reserved, {p1, p2, p3, p4, p5, p6}, style1, style2,
         {f1, f2, f3, f4, f5, f6}, red, green, blue);
    runTable(name, true);
    return 1;
}

void RunOwnFilterOnBlock(uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                         const char* name, int32_t continueFlag, int32_t reserved, int32_t p1, int32_t p2,
                         int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t style1, int32_t style2,
                         int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5, int32_t f6,
                         int32_t red, int32_t green, int32_t blue) {
    // The height is known to be positive before it divides. The limit of 2^28 pixels keeps width *
    // 4 * height within 2^30, inside int32_t; a height of 16384 allows widths up to 16384.
    if (!source || !destination || width <= 0 || height <= 0 || width > (1 << 28) / height) return;
    fill(engine().imaging.ownFilter, source, destination, width, height, width * 4, false, continueFlag,
         reserved, {p1, p2, p3, p4, p5, p6}, style1, style2, {f1, f2, f3, f4, f5, f6}, red, green, blue);
    runTable(name, false);
}

namespace ownf {

// A filter that reads the source sees its own earlier pass only after this copy. When both
// pointers name the same image, the copy is skipped, since memcpy must not get overlapping blocks.
void copyBack() {
    OwnFilterContext& c = ctx();
    if (c.source != c.destination)
        std::memcpy(c.source, c.destination, static_cast<size_t>(c.stride) * c.height);
}

// For the block entry this returns before copyBack too, so the source stays unchanged there.
void flush() {
    OwnFilterContext& c = ctx();
    if (!c.canvas) return;
    CVL_LoadRGBA32(c.destination, c.width * 4, 1);
    copyBack();
}

}  // namespace ownf

}  // namespace cvl
