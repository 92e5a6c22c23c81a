// Whole-mask operations: invert, fill, grey-image save and load, and the
// combination of a grey image with the mask.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "mask/mask_plane.h"

using namespace cvl;

namespace {

// Works on the whole mask at once: inverts it, fills it, writes it out as a 24-bit grey image,
// reads such an image back or merges one in. The exports start from a snapshot of the plane's
// address and size. Without a mask that size is 0 by 0, so their loops do not run and they still
// report success, provided the image pointer is not null. Images are addressed by a stride in
// bytes, while the plane's rows are packed.
struct Plane {
    uint16_t* m;
    int64_t width, height;
};

Plane plane() {
    EngineState& e = engine();
    if (!e.mask.maskPlane) return {nullptr, 0, 0};
    return {e.mask.maskPlane, e.core.canvasWidth, e.core.canvasHeight};
}

uint32_t greyOf(const uint8_t* p) { return (uint32_t{p[0]} + p[1] + p[2]) / 3; }

enum class Combine { Add, Subtract, Replace };

// Unknown names combine by adding.
Combine combineMode(const char* name) {
    struct Entry {
        const char* name;
        Combine mode;
    };
    static constexpr Entry kModes[] = {{"Add", Combine::Add}, {"Subtract", Combine::Subtract}, {"Replace", Combine::Replace}};
    // Names are compared with case, so "add" matches no entry and falls through to the default, as
    // a null name does.
    if (name)
        for (const Entry& e : kModes)
            if (std::strcmp(name, e.name) == 0) return e.mode;
    return Combine::Add;
}

}  // namespace

CVL_EXPORT int32_t CVL_InvertMask(void) {
    const Plane p = plane();
    for (int64_t i = 0, n = p.width * p.height; i < n; ++i) p.m[i] = static_cast<uint16_t>(0xFFFF - p.m[i]);
    return 1;
}

CVL_EXPORT int32_t CVL_ClearMask(int32_t c0, int32_t c1, int32_t c2) {
    const Plane p = plane();
    const int64_t avg = (int64_t{c0} + c1 + c2) / 3;
    // The components are on the 16-bit scale, so a mean up to 255 counts as black and selects
    // everything. A mean of 0x8000 gives 0x7F00.
    const uint16_t value = avg <= 255 ? uint16_t{0xFFFF} : static_cast<uint16_t>(0xFF00 - avg);
    for (int64_t i = 0, n = p.width * p.height; i < n; ++i) p.m[i] = value;
    return 1;
}

CVL_EXPORT int32_t CVL_SaveMask(uint8_t* dst, int32_t stride) {
    const Plane p = plane();
    if (!dst) return 0;
    for (int64_t y = 0; y < p.height; ++y) {
        const uint16_t* m = p.m + y * p.width;
        uint8_t* d = dst + y * stride;
        // Keeps the high byte, inverted: 0xFFFF saves as black and 0 as white. A loaded grey g
        // comes back unchanged, since 0xFF00 - 256 g has the high byte 255 - g.
        for (int64_t x = 0; x < p.width; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = uint8_t(255 - (m[x] >> 8));
    }
    return 1;
}

CVL_EXPORT int32_t CVL_LoadMask(const uint8_t* src, int32_t stride, int32_t width, int32_t height) {
    const Plane p = plane();
    if (!src) return 0;
    // Just the overlap with the canvas is loaded; mask values outside it keep what they had.
    const int64_t rows = std::min<int64_t>(height, p.height), cols = std::min<int64_t>(width, p.width);
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* s = src + y * stride;
        uint16_t* m = p.m + y * p.width;
        for (int64_t x = 0; x < cols; ++x) m[x] = greyLevel(greyOf(s + 3 * x));
    }
    return 1;
}

CVL_EXPORT int32_t CVL_CombineMask(const uint8_t* src, int32_t stride, int32_t flag, int32_t level, const char* mode) {
    const Plane p = plane();
    if (!src) return 0;
    const Combine how = combineMode(mode);
    const bool blackActs = (flag & 0xFF) == 1;
    // No image size is passed, so the image must cover the whole canvas.
    for (int64_t y = 0; y < p.height; ++y) {
        const uint8_t* s = src + y * stride;
        uint16_t* m = p.m + y * p.width;
        for (int64_t x = 0; x < p.width; ++x) {
            int64_t v = greyOf(s + 3 * x);
            // With the flag set, black pixels act with the given level and all others drop out.
            if (blackActs) v = v == 0 ? level : 0;
            v *= 256;
            // Zero leaves the mask value alone in every mode, Replace included.
            if (v == 0) continue;
            const int64_t old = m[x];
            switch (how) {
                case Combine::Add:  // light areas join the protected part
                    // Stops at 0: an old value of 0x8000 and a grey of 64 (v = 0x4000) leave
                    // 0x4000, while a grey of 200 leaves 0.
                    m[x] = static_cast<uint16_t>(v > old ? 0 : old - v);
                    break;
                case Combine::Subtract:
                    m[x] = static_cast<uint16_t>(std::min<int64_t>(old + v, 0xFFFF));
                    break;
                case Combine::Replace:
                    m[x] = static_cast<uint16_t>(0xFF00 - v);
                    break;
            }
        }
    }
    return 1;
}
