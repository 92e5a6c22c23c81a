// The steps of the effects dispatcher, written once on the call.
#include "imaging/effects/effect_call.h"

#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/parallel.h"
#include "corvlib.h"
#include "imaging/own_filters.h"
#include "imaging/work_buffers.h"
#include "layers/layer_table.h"
#include "layers/merge.h"
#include "toolkit/effect_script.h"
#include "toolkit/transform.h"
#include "toolkit/wand.h"

namespace cvl::fx {

// Implements the steps from which effect bodies are built: filling src from the current layer,
// converting to and from premultiplied colour, running filters, scripts or transforms, and loading
// the result. src and dst are the engine's shared working buffers and outlive the call, so the
// order of steps decides what they hold. Temporary blocks and the 24-bit buffers are freed by
// releaseAll. A block that cannot be had raises SkipEffect, which unwinds to the dispatcher.
const char kNotBuiltPrefix[] = "Effect not built: ";

namespace {
ImagingState& im() { return engine().imaging; }

// Swaps the first and third byte of every pixel of a W x H x 4 image.
void swapRedBlue(uint8_t* b, int32_t w, int32_t h) {
    parallel_rows(h, tk::rowGrain(w), [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = b + int64_t(y) * w * 4;
            for (int32_t x = 0; x < w; ++x, p += 4) std::swap(p[0], p[2]);
        }
    });
}

// Copies channel `from` of a W x H x 4 image into a plane, or a plane into
// channel `to`.
void planeFromChannel(const uint8_t* b, int32_t w, int32_t h, int32_t from, uint8_t* plane) {
    parallel_rows(h, tk::rowGrain(w), [&](int32_t y0, int32_t y1) {
        for (int64_t i = int64_t(y0) * w; i < int64_t(y1) * w; ++i) plane[i] = b[i * 4 + from];
    });
}
void channelFromPlane(const uint8_t* plane, int32_t w, int32_t h, int32_t to, uint8_t* b) {
    parallel_rows(h, tk::rowGrain(w), [&](int32_t y0, int32_t y1) {
        for (int64_t i = int64_t(y0) * w; i < int64_t(y1) * w; ++i) b[i * 4 + to] = plane[i];
    });
}
}  // namespace

// Size and buffer pointers are read once here; the dispatcher checks beforehand that both buffers
// fit the canvas.
EffectCall::EffectCall(const EffectArgs& args)
    : W(engine().core.canvasWidth),
      H(engine().core.canvasHeight),
      src(im().srcBuffer32.bytes),
      dst(im().dstBuffer32.bytes),
      a_(args) {}

EffectCall::~EffectCall() { releaseAll(); }

// Can run twice, as it does when the dispatcher calls it ahead of the destructor: the list is
// emptied and the 24-bit pointers are reset.
void EffectCall::releaseAll() {
    for (uint8_t*& t : temps_) release(t);
    temps_.clear();
    freeBuffer(im().srcBuffer24);
    freeBuffer(im().dstBuffer24);
    src24 = dst24 = nullptr;
}

void EffectCall::refill() { fillFromCurrentLayer32(im().srcBuffer32); }

void EffectCall::premultiply(uint8_t* b) { CVL_AdjustRGBA32PreFilter(b, W, H); }

void EffectCall::unpremultiply(uint8_t* b) { CVL_AdjustRGBA32PostFilter(b, W, H); }

void EffectCall::load(const uint8_t* b) { CVL_LoadRGBA32(b, W * 4, 1); }

void EffectCall::load24(const uint8_t* b) { CVL_LoadRGB24(b, W * 3, 1); }

void EffectCall::merge(uint8_t* b, int32_t mode, int32_t opacity) {
    // Changes b itself, even if there turns out to be no layer to merge into.
    CVL_AdjustRGBA32ByMaskAndTexture(b, W, H);
    LayerSlot* layer = currentLayerWithPixels();
    if (!layer) return;
    mergeImageRGBA32(b, planeOf(*layer), mode, 0, opacity, layer->alphaLocked != 0);
}

void EffectCall::useSrc24() {
    if (!makeCurrent(im().srcBuffer24, 3)) throw SkipEffect{};
    fillFromCurrentLayer24(im().srcBuffer24);
    src24 = im().srcBuffer24.bytes;
}

// Lends src24 and dst24 to the body and takes them back afterwards. If the body throws, the lines
// after it are skipped and releaseAll frees the buffers.
void EffectCall::withRGB24(const std::function<void()>& body) {
    useSrc24();
    if (!makeCurrent(im().dstBuffer24, 3)) throw SkipEffect{};
    dst24 = im().dstBuffer24.bytes;
    body();
    freeBuffer(im().srcBuffer24);
    freeBuffer(im().dstBuffer24);
    src24 = dst24 = nullptr;
}

FilterArgs EffectCall::allArgs() const {
    FilterArgs f;
    for (int i = 0; i < 6; ++i) {
        f.p[i] = a_.slider[i];
        f.f[i] = a_.flag[i];
    }
    f.style1 = a_.style[0];
    f.style2 = a_.style[1];
    f.red = a_.red;
    f.green = a_.green;
    f.blue = a_.blue;
    return f;
}

void EffectCall::filter(const char* filterName, bool fresh, const FilterArgs& f) {
    RunOwnFilter(filterName, fresh ? 0 : 1, 0, f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5], f.style1, f.style2,
                 f.f[0], f.f[1], f.f[2], f.f[3], f.f[4], f.f[5], f.red, f.green, f.blue);
}

bool EffectCall::isl(uint8_t* b, int32_t number, std::initializer_list<std::pair<int32_t, int32_t>> values,
                     bool bgra) {
    if (!b) return false;
    tk::EffectScript session;
    bool ran = false;
    if (session.addEffect(number, 1)) {
        for (const auto& [index, value] : values) session.setEffectValue(0, index, value);
        if (bgra) swapRedBlue(b, W, H);
        ran = session.executeOnImage(b, W, H) != 0;
        // Swapped back whether or not the script ran, so the caller finds its own channel order
        // again.
        if (bgra) swapRedBlue(b, W, H);
    }
    session.finish();
    return ran;
}

// Runs the script once on the alpha and once on the colour, then joins the two. A failed alpha run
// keeps the original alpha in plane and goes on; a failed colour run leaves the layer unchanged.
void EffectCall::twoPassIsl(int32_t number, std::initializer_list<std::pair<int32_t, int32_t>> values,
                            bool premultiplied) {
    refill();
    uint8_t* plane = temp(pixels());
    // The alpha pass: the alpha plane travels through channel 0.
    planeFromChannel(src, W, H, 3, plane);
    // This overwrites a colour channel of src, which is why src is refilled before the colour
    // pass.
    channelFromPlane(plane, W, H, 0, src);
    if (isl(src, number, values, false)) planeFromChannel(src, W, H, 0, plane);
    // The colour pass.
    refill();
    if (premultiplied) premultiply(src);
    if (!isl(src, number, values, false)) return;
    // The moved alpha has to be in place before unpremultiply, which works from it.
    channelFromPlane(plane, W, H, 3, src);
    if (premultiplied) unpremultiply(src);
    load(src);
}

bool EffectCall::wand(const std::function<bool(MagickWand*)>& op) {
    if (!tk::wandOp(view(src), view(dst), op)) return false;
    load(dst);
    return true;
}

// Expects src premultiplied, since dst is unpremultiplied before each load. False means that
// nothing was loaded.
bool EffectCall::transform(const std::function<bool(tk::TransformChain&)>& add, int32_t sampling,
                           uint32_t colour) {
    tk::TransformChain chain;
    chain.clear();
    if (!add(chain)) return false;
    if (!chain.process(view(src), view(dst), sampling, colour)) return false;
    unpremultiply(dst);
    load(dst);
    return true;
}

// The call keeps the block and frees it in releaseAll, so a body must not release it. A size of
// zero or less skips the effect just as a failed allocation does.
uint8_t* EffectCall::temp(int64_t bytes) {
    if (bytes <= 0) throw SkipEffect{};
    uint8_t* block = newCharUndoReduce(bytes);
    if (!block) throw SkipEffect{};
    temps_.push_back(block);
    return block;
}

void EffectCall::notBuilt() const {
    // A null name is replaced by an empty one, because std::string cannot append a null pointer.
    const std::string message = std::string(kNotBuiltPrefix) + (a_.name ? a_.name : "");
    setLastError(message.c_str());
}

}  // namespace cvl::fx
