// Effect tests: a canvas with a patterned layer, the working buffers and a
// call of CVL_IPLImageProcess with named arguments.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "support.h"

namespace cvltest {

struct FxArgs {
    std::array<int, 6> slider{};
    int style1 = 0, style2 = 0;
    std::array<int, 6> flag{};
    int red = 0, green = 0, blue = 0;
    int variant = 1;
    const char* path = "";
};

class EffectCanvas : public Canvas {
protected:
    // A w x h canvas whose slot 1 holds a deterministic colourful pattern
    // with varied alpha, and both 32-bit working buffers.
    void makeEffectCanvas(int w, int h, bool opaque = false) {
        makeCanvas(w, h);
        std::vector<uint8_t> img(size_t(w) * h * 4);
        uint32_t s = 12345;
        for (size_t i = 0; i < img.size(); ++i) {
            s = s * 1103515245u + 12345u;
            const int x = int(i / 4) % w, y = int(i / 4) / w;
            const int smooth = (x * 255 / std::max(1, w - 1) + y * 97) & 255;
            img[i] = uint8_t((i % 4 == 3) ? (opaque ? 255 : 128 + ((s >> 16) & 127)) : ((smooth + ((s >> 16) & 63)) & 255));
        }
        CVL_LoadRGBA32(img.data(), w * 4, 0);
        CVL_IPLAllocSrcBuffer32();
        CVL_IPLAllocDstBuffer32();
    }
    int run(const char* name, const FxArgs& a = {}) {
        return CVL_IPLImageProcess(0, name, a.variant, a.slider[0], a.slider[1], a.slider[2], a.slider[3],
                                   a.slider[4], a.slider[5], a.style1, a.style2, a.flag[0], a.flag[1], a.flag[2],
                                   a.flag[3], a.flag[4], a.flag[5], a.red, a.green, a.blue, a.path);
    }
    // The current layer's 16-bit pixels.
    std::vector<uint16_t> layer(int s = 1) {
        cvl::LayerSlot& l = slot(s);
        return std::vector<uint16_t>(l.pixels, l.pixels + size_t(l.stride) * l.height);
    }
    std::vector<uint8_t> layer32() {
        std::vector<uint8_t> out(size_t(W) * H * 4);
        CVL_GetRGBA32(out.data(), W * 4);
        return out;
    }
};

}  // namespace cvltest
