// Steps the generator, pattern and texture bodies share.
#include "imaging/effects/generate_steps.h"

#include <algorithm>
#include <cstring>

#include "core/parallel.h"
#include "toolkit/effect_script.h"
#include "toolkit/geometry.h"
#include "toolkit/tip_ops.h"
#include "toolkit/toolkit.h"

namespace cvl::fx {

// Runs scripted effects on four-byte pixels and prepares the texture tiles drawn from them.
// runChain works in place on a caller's image, while executeScript draws a script into a Tile of
// its own, which resized can rescale and tileOver can lay over an image. A tile step that fails
// gives an empty Tile, and resized and tileOver both accept one, so they can be chained without a
// check between them.
bool runChain(uint8_t* b, int32_t w, int32_t h, int32_t number, const ChainValues& values, bool bgra) {
    if (!b || w < 1 || h < 1) return false;
    tk::EffectScript session;
    bool ran = false;
    if (session.addEffect(number, 1)) {
        for (const auto& [index, value] : values) session.setEffectValue(0, index, value);
        if (bgra) tk::swapRedBlue(b, w, h, w * 4);
        ran = session.executeOnImage(b, w, h) != 0;
        // The swap back does not depend on ran, so a failed run still returns the caller's channel
        // order.
        if (bgra) tk::swapRedBlue(b, w, h, w * 4);
    }
    session.finish();
    return ran;
}

Tile executeScript(const char* path) {
    Tile t;
    tk::EffectScript session;
    if (!path || !session.loadFromFile(path)) return t;
    int32_t w = 0, h = 0;
    // The header and the session must agree on the size, because px is allocated from these
    // numbers before the script draws into it.
    if (!tk::readScriptHeader(path, &w, &h) || w != session.width() || h != session.height()) return t;
    // A texture tile larger than this is refused rather than drawn.
    if (static_cast<int64_t>(w) * h > kMaxTilePixels) return t;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    if (!session.execute(px.data())) return t;
    session.finish();
    t.px = std::move(px);
    t.w = w;
    t.h = h;
    return t;
}

void tileOver(uint8_t* b, int32_t w, int32_t h, const Tile& t, int32_t x0, int32_t y0) {
    if (!b || t.empty()) return;
    // Tiles run only right and down from (x0, y0), so a positive start leaves the strip before it
    // untouched.
    for (int32_t x = x0; x < w; x += t.w)
        for (int32_t y = y0; y < h; y += t.h)
            tk::overlayImage(b, w, h, 4, w * 4, t.px.data(), t.w, t.h, t.w * 4, x, y, 1.0, 0);
}

Tile resized(const Tile& t, int32_t nw, int32_t nh, int32_t mode) {
    Tile out;
    if (t.empty()) return out;
    nw = std::max(1, nw);
    nh = std::max(1, nh);
    if (nw == t.w && nh == t.h) return t;
    out.px.resize(static_cast<size_t>(nw) * nh * 4);
    if (!tk::resizeImage(t.px.data(), t.w, t.h, t.w * 4, out.px.data(), nw, nh, nw * 4, 4, mode, 0)) {
        out.px.clear();
        return out;
    }
    out.w = nw;
    out.h = nh;
    return out;
}

void opaque(uint8_t* b, int32_t w, int32_t h) {
    // A band holds about 16384 pixels: a width of 1024 gives 16 rows. The division needs w to be
    // nonzero.
    parallel_rows(h, std::max(1, 16384 / w), [&](int y0, int y1) {
        for (int64_t i = int64_t(y0) * w; i < int64_t(y1) * w; ++i) b[i * 4 + 3] = 255;
    });
}

}  // namespace cvl::fx
