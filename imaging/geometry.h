// Whole-canvas geometry over the layer slots 1..topLayerSlot: resampling,
// seam carving, page resizing, cropping, quarter turns and mirroring.
#pragma once
#include <cstdint>

namespace cvl {

// How CVL_IPLResize treats a filter name.
struct ResizeFilter {
    enum Kind { kToolkit, kAdaptive, kMitchell } kind = kToolkit;
    int32_t mode = 8;  // toolkit resampling mode
};
// The filter a name selects (exact, case-sensitive; unknown and null: "Lanczos3").
ResizeFilter resizeFilterFor(const char* name);

// The offset of the old image on the new page for an anchor ("TL" .. "BR";
// anything else, null included, places it at 0, 0).
void pageAnchorOffset(const char* anchor, int32_t dx, int32_t dy, int32_t& x, int32_t& y);

void resizeLayers(int32_t newWidth, int32_t newHeight, const char* filterName);
void seamCarveLayers(int32_t newWidth, int32_t newHeight);
void resizePageLayers(int32_t newWidth, int32_t newHeight, const char* anchor, int32_t red, int32_t green,
                      int32_t blue);
// These four end with the history's whole-canvas invalidation and return its
// result (an unusable crop rectangle crops nothing but still invalidates);
// 0 without doing anything when there is no canvas.
int32_t cropLayers(int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t rotateLayers(bool left);
int32_t flipLayers(bool horizontal);

}  // namespace cvl
