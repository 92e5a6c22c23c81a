// Noise fills, and the effects that would run outside code: "Lua Filter"
// and "Adobe Compatible Plug-ins".
#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "imaging/effects/generate.h"
#include "toolkit/artistic.h"

namespace cvl::fx {

namespace {
int32_t i(double v) { return static_cast<int32_t>(v); }

// A grey plane written into dst24 as three equal channels, then load24.
void loadGrey(EffectCall& c, const std::vector<uint8_t>& g) {
    c.withRGB24([&] {
        for (int64_t k = 0; k < c.pixels(); ++k) c.dst24[k * 3] = c.dst24[k * 3 + 1] = c.dst24[k * 3 + 2] = g[k];
        c.load24(c.dst24);
    });
}
}  // namespace

void colorNoise(EffectCall& c) {
    c.useSrc24();
    if (tk::colouredNoise(c.view24(c.src24), c.colour(), i(c.s(1)), c.style(1), static_cast<uint32_t>(c.variant())))
        c.load24(c.src24);
}

void hugoNoise(EffectCall& c) {
    std::vector<uint8_t> g(static_cast<size_t>(c.pixels()));
    if (tk::hugoNoise(tk::packed(g.data(), c.W, c.H, 1), i(c.s(1) * 0.04 + 2), 10 - c.s(2) * 0.1, 1 - c.s(3) * 0.01,
                      static_cast<uint32_t>(c.variant())))
        loadGrey(c, g);
}

void perlinNoise(EffectCall& c) {
    std::vector<uint8_t> g(static_cast<size_t>(c.pixels()));
    if (tk::perlinNoise(tk::packed(g.data(), c.W, c.H, 1), 1 - c.s(1) * 0.01, static_cast<uint32_t>(c.variant())))
        loadGrey(c, g);
}

void luaFilter(EffectCall& c) {
    c.refill();
    const LuaFilterFn run = engine().imaging.luaFilter;
    if (!run) {
        setLastError("Lua Filter: this build has no Lua host; the layer is unchanged");
        return;
    }
    run(c.path(), c.variant(), c.sliderVal(1), c.sliderVal(2), c.sliderVal(3), c.sliderVal(4),
                     c.sliderVal(5), c.sliderVal(6), c.style(1), c.style(2), c.flagVal(1), c.flagVal(2), c.flagVal(3),
                     c.flagVal(4), c.flagVal(5), c.flagVal(6));
}

void adobeCompatiblePlugIns(EffectCall& c) {
    // A filter plug-in is Windows machine code; the engine does not run it.
    setLastError("Adobe Compatible Plug-ins: Windows filter plug-ins cannot run here; the layer is unchanged");
}

}  // namespace cvl::fx
