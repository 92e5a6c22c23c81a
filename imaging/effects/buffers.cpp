// The buffer commands and the effects handed whole to the own filters.
#include "imaging/effects/buffers.h"

#include <cstring>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/work_buffers.h"

namespace cvl::fx {

namespace {

// Work buffer `index` (0..3 from styleVal1) made current; none for another
// index or when it cannot be had. A buffer created here starts transparent.
uint8_t* workBuffer(const EffectCall& c) {
    const int32_t index = c.style(1);
    if (index < 0 || index > 3) return nullptr;
    ImagingState& im = engine().imaging;
    const bool existed = isCurrent(im.wrkBuffers[index], im.wrkBufferSizes[index], 4);
    if (!makeCurrent(im.wrkBuffers[index], im.wrkBufferSizes[index], 4)) return nullptr;
    if (!existed) std::memset(im.wrkBuffers[index], 0, size_t(c.pixels()) * 4);
    return im.wrkBuffers[index];
}

void currentLayerInto(const EffectCall& c, uint8_t* b) { CVL_GetRGBA32(b, c.W * 4); }

void ownFilterRun(EffectCall& c, const char* filterName, bool premultiplied) {
    c.refill();
    if (premultiplied) c.premultiply(c.src);
    c.filter(filterName, true, c.allArgs());
    if (premultiplied) c.unpremultiply(c.dst);
    c.load(c.dst);
}

}  // namespace

// "Copy to Buffer": the work buffer receives the current layer.
void copyToBuffer(EffectCall& c) {
    if (uint8_t* w = workBuffer(c)) currentLayerInto(c, w);
}

// "Swap with Buffer": the layer and the work buffer change places.
void swapWithBuffer(EffectCall& c) {
    uint8_t* w = workBuffer(c);
    if (!w) return;
    std::memcpy(c.dst, w, size_t(c.pixels()) * 4);
    currentLayerInto(c, w);
    c.load(c.dst);
}

// "Load from Buffer": the work buffer replaces the layer through the selection.
void loadFromBuffer(EffectCall& c) {
    if (uint8_t* w = workBuffer(c)) c.load(w);
}

// "Merge from Buffer": the work buffer merged with the mode of styleVal2 at
// the opacity of the first slider; its alpha stays scaled by the selection.
void mergeFromBuffer(EffectCall& c) {
    if (uint8_t* w = workBuffer(c)) c.merge(w, c.style(2), static_cast<int32_t>(c.s(1) * 2.559));
}

// The own filter of the same name on premultiplied colour.
void ownFilterPremultiplied(EffectCall& c) { ownFilterRun(c, c.name(), true); }

// The own filter of the same name on the colour as it is.
void ownFilterPlain(EffectCall& c) { ownFilterRun(c, c.name(), false); }

// The mask filters: with flag 1 the whole canvas is selected first.
void ownFilterMask(EffectCall& c) {
    if (c.flag(1)) CVL_ClearMask(0, 0, 0);
    ownFilterRun(c, c.name(), false);
}

// "Smart Blur": the own "Noise Reduction".
void smartBlur(EffectCall& c) { ownFilterRun(c, "Noise Reduction", true); }

}  // namespace cvl::fx
