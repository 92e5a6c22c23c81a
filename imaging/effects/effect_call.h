// One call of the effects dispatcher: the argument block as the effect sees
// it, and the steps every effect is built from, written once.
//
// An effect body reads its sliders, styles, flags and colour from the call
// and runs steps on the working buffers (src, dst and, within withRGB24,
// src24 and dst24). Toolkit steps return false when the operation failed;
// the body then skips the steps that would write the result back.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "toolkit/view.h"

typedef struct _MagickWand MagickWand;

namespace cvl::tk {
class TransformChain;
}

namespace cvl::fx {

// The generic parameters of CVL_IPLImageProcess, as the host passed them
// (variant already replaced when it was 0).
struct EffectArgs {
    const char* name = nullptr;
    int32_t variant = 0;
    int32_t slider[6] = {};  // tenths
    int32_t style[2] = {};
    int32_t flag[6] = {};
    int32_t red = 0, green = 0, blue = 0;
    const char* path = nullptr;
};

// Parameters of one own-filter run: sliders in tenths (read as thousandths),
// styles, switches and colour.
struct FilterArgs {
    int32_t p[6] = {};
    int32_t style1 = 0, style2 = 0;
    int32_t f[6] = {};
    int32_t red = 0, green = 0, blue = 0;
};

// Thrown by a step whose temporary block cannot be had: the rest of the
// effect is skipped silently and the common frame still runs.
struct SkipEffect {};

class EffectCall {
public:
    explicit EffectCall(const EffectArgs& args);
    ~EffectCall();
    EffectCall(const EffectCall&) = delete;
    EffectCall& operator=(const EffectCall&) = delete;

    // ---- the argument block ----
    const char* name() const { return a_.name; }
    int32_t variant() const { return a_.variant; }
    // Slider i (1..6) as the effect sees it: tenths x 0.1 as a 32-bit float.
    float s(int i) const { return static_cast<float>(a_.slider[i - 1] * 0.1); }
    // Slider i in the host's tenths.
    int32_t sliderVal(int i) const { return a_.slider[i - 1]; }
    int32_t style(int i) const { return a_.style[i - 1]; }
    // Flag i (1..6): only its low byte is tested.
    bool flag(int i) const { return (a_.flag[i - 1] & 0xff) != 0; }
    int32_t flagVal(int i) const { return a_.flag[i - 1]; }
    int32_t red() const { return a_.red; }
    int32_t green() const { return a_.green; }
    int32_t blue() const { return a_.blue; }
    // The colour packed as 0x00BBGGRR (red in the low byte).
    uint32_t colour() const {
        return uint32_t(a_.red & 0xff) | uint32_t(a_.green & 0xff) << 8 | uint32_t(a_.blue & 0xff) << 16;
    }
    const char* path() const { return a_.path; }
    const EffectArgs& args() const { return a_; }

    // ---- the canvas and the working buffers ----
    const int32_t W, H;
    uint8_t* const src;  // srcBuffer32
    uint8_t* const dst;  // dstBuffer32
    uint8_t* src24 = nullptr;  // srcBuffer24 while withRGB24 (or useSrc24) holds it
    uint8_t* dst24 = nullptr;  // dstBuffer24 while withRGB24 holds it

    tk::View view(uint8_t* b, int32_t channels = 4) const { return tk::packed(b, W, H, channels); }
    tk::View view24(uint8_t* b) const { return view(b, 3); }
    int64_t pixels() const { return int64_t(W) * H; }

    // ---- steps ----
    // src receives the current layer as RGBA32.
    void refill();
    void premultiply(uint8_t* b);
    void unpremultiply(uint8_t* b);
    // b replaces the current layer's pixels wherever the selection allows.
    void load(const uint8_t* b);
    void load24(const uint8_t* b);
    // b's alpha scaled by the selection and texture, then b merged into the
    // current layer with `mode` and `opacity` (0..255) over the whole canvas.
    void merge(uint8_t* b, int32_t mode, int32_t opacity);
    // Allocates src24 (filled from the current layer) and dst24, runs body,
    // frees both. Skips the effect when either cannot be had.
    void withRGB24(const std::function<void()>& body);
    // src24 alone, filled from the current layer (freed by the frame).
    void useSrc24();
    // The own filter `filterName` on src -> dst; fresh first copies src into
    // dst, otherwise the filter continues on dst as it is.
    void filter(const char* filterName, bool fresh, const FilterArgs& f);
    void filter(const char* filterName, bool fresh) { filter(filterName, fresh, FilterArgs{}); }
    // The whole argument block as own-filter parameters.
    FilterArgs allArgs() const;
    // An effect chain of one numbered effect on b (W x H x 4) in place, its
    // values set in the order listed; with bgra the red and blue bytes are
    // swapped before and after. Each call is made only if the one before
    // succeeded; the session always ends. True when the chain ran.
    bool isl(uint8_t* b, int32_t number, std::initializer_list<std::pair<int32_t, int32_t>> values,
             bool bgra = true);
    // The two-pass distortion: the chain runs once on the alpha plane (carried
    // in channel 0) and once on the colour, and the moved alpha is put back;
    // with premultiplied the colour pass runs on premultiplied colour. Ends
    // with load(src).
    void twoPassIsl(int32_t number, std::initializer_list<std::pair<int32_t, int32_t>> values,
                    bool premultiplied);
    // A MagickWand operation from src into dst, then load(dst) on success.
    bool wand(const std::function<bool(MagickWand*)>& op);
    // A transform: the chain is cleared, `add` appends its maps (false: stop),
    // then src -> dst with `sampling` and the fill colour; on success
    // unpremultiply(dst), load(dst).
    bool transform(const std::function<bool(tk::TransformChain&)>& add, int32_t sampling, uint32_t colour);
    // A temporary block of `bytes`, released by the frame; skips the effect
    // when it cannot be had.
    uint8_t* temp(int64_t bytes);
    // Records that this name has no body yet; the layer stays unchanged.
    void notBuilt() const;

    // The common frame's release: temporaries, then both RGB24 buffers.
    void releaseAll();

private:
    EffectArgs a_;
    std::vector<uint8_t*> temps_;
};

// The message a not-built effect records: "Effect not built: " and its name.
extern const char kNotBuiltPrefix[];

}  // namespace cvl::fx
