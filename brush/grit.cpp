// Grit patterns: the 20 dab buffers that give dabs a broken, paper-like look.
#include "brush/grit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "brush/image_source.h"
#include "brush/settings.h"
#include "core/engine.h"
#include "toolkit/effect_script.h"
#include "toolkit/tip_ops.h"
#include "toolkit/toolkit.h"

namespace cvl {

namespace {

// Fills the dab buffers with grey patterns, drawn cell by cell from two random tables or cut from
// a tiled effect script or a picture. Building leaves gritCursor at the start of the last buffer
// that exists; changeGritPattern then moves it to a random spot in one of the buffers. Patterns
// are tipSize() + 25 pixels a side, and the random offsets use up that margin. Building and cursor
// moves both count rows as maxBrushSize bytes apart, so they must change together.
constexpr int32_t kGritSide = 600;

int64_t patternBytes() {
    const int64_t mb = engine().core.maxBrushSize;
    return (mb + 25) * (mb + 25);
}

// A read cursor into a random table that wraps at its end.
struct TableReader {
    const uint8_t* bytes;
    int64_t length;
    int64_t pos;
    uint8_t next() {
        const uint8_t b = bytes[pos];
        if (++pos >= length) pos = 0;
        return b;
    }
};

}  // namespace

void buildRandomGrit() {
    EngineState& e = engine();
    const BrushSettings& s = e.brush.settings;
    const int32_t mb = e.core.maxBrushSize;
    const int32_t L = tipSize() + 25;
    const int32_t c = s.gritCellSize;
    const RandomTable& ta = e.core.randomTableA;
    const RandomTable& tb = e.core.randomTableB;
    const int64_t bytes = patternBytes();
    const bool tables = ta.bytes && tb.bytes && ta.length > 0 && tb.length > 0;
    for (int k = 0; k < kDabBuffers; ++k) {
        uint8_t* P = e.brush.dabBuffers[k];
        if (!P) continue;
        e.brush.gritCursor = P;
        std::memset(P, 255, static_cast<size_t>(bytes));
        if (!tables || c <= 0) continue;
        // Spreads the row starts over table A: with 100000 bytes and cells of 4, (100000 - 8) /
        // 32767 gives 3 bytes per random unit. A table too short for that gives 0, and each row
        // then starts at its first byte.
        const int64_t stepA = std::max<int64_t>(0, (int64_t{ta.length} - 2 * int64_t{c}) / 32767);
        const int64_t stepB = std::max<int64_t>(0, (int64_t{tb.length} - c) / 32767);
        for (int32_t y = 0; y < L; y += c) {
            TableReader a{ta.bytes, ta.length, (randNext() * stepA) % ta.length};
            TableReader v{tb.bytes, tb.length, (randNext() * stepB) % tb.length};
            for (int32_t x = 0; x < L; x += c) {
                // A rejected cell uses one byte of A and none of B, and stays 255. An accepted
                // cell takes a single grey from B, then one more byte of A for each of its pixels
                // inside the pattern.
                if (a.next() >= s.gritCellThreshold) continue;
                const uint8_t g = v.next();
                for (int32_t i = 0; i < c && y + i < L; ++i)
                    for (int32_t j = 0; j < c && x + j < L; ++j)
                        if (a.next() < s.gritPixelThreshold)
                            P[static_cast<int64_t>(y + i) * mb + x + j] = g;
            }
            if (int64_t{y} + c > INT32_MAX) break;
        }
    }
    if (e.brush.dabBuffers[kDabBuffers - 1]) e.brush.gritCursor = e.brush.dabBuffers[kDabBuffers - 1];
}

void cutGritPatterns(const uint8_t* grey, int32_t W, int32_t H) {
    EngineState& e = engine();
    const int32_t mb = e.core.maxBrushSize;
    const int32_t L = tipSize() + 25;
    const int64_t bytes = patternBytes();
    for (int k = 0; k < kDabBuffers; ++k) {
        uint8_t* P = e.brush.dabBuffers[k];
        if (!P) continue;
        e.brush.gritCursor = P;
        std::memset(P, 255, static_cast<size_t>(bytes));
        const int32_t rx = W - L, ry = H - L;
        // With W = 600 and L = 125 the offset runs from 0 to 474. An image no larger than the
        // pattern starts at 0, which also avoids a remainder by zero.
        const int32_t ox = rx > 0 ? randNext() % rx : 0;
        const int32_t oy = ry > 0 ? randNext() % ry : 0;
        // The window is L x L; only the part the image covers is copied.
        const int32_t cw = std::min(L, W - ox), ch = std::min(L, H - oy);
        if (cw > 0 && ch > 0 && mb > 0)
            tk::overlayImage(P, mb, mb, 1, mb, grey + static_cast<int64_t>(oy) * W + ox, cw, ch, W, 0, 0, 1.0,
                             0);
    }
}

void buildGritFromSource(const char* source) {
    EngineState& e = engine();
    BrushSettings& s = e.brush.settings;
    // An effect script first.
    {
        tk::EffectScript script;
        // Once a script loads, the method returns from this block even if a buffer could not be
        // had; the source is then not tried as a picture.
        if (script.loadFromFile(source)) {
            const int32_t sw = script.width(), sh = script.height();
            uint8_t* S = newCharUndoReduce(int64_t{sw} * sh * 4);
            uint8_t* T = newCharUndoReduce(int64_t{kGritSide} * kGritSide * 4);
            if (S && T) {
                std::memset(T, 0, size_t{kGritSide} * kGritSide * 4);
                script.execute(S);
                tk::swapRedBlue(S, sw, sh, sw * 4);
                for (int32_t tx = 0; tx < kGritSide; tx += sw)
                    for (int32_t ty = 0; ty < kGritSide; ty += sh)
                        tk::overlayImage(T, kGritSide, kGritSide, 4, kGritSide * 4, S, sw, sh, sw * 4, tx, ty, 1.0,
                                         0);
                uint8_t* G = newCharUndoReduce(int64_t{kGritSide} * kGritSide);
                if (G) {
                    tk::imageToGrayScale8(T, kGritSide, kGritSide, 4, kGritSide * 4, G, kGritSide);
                    cutGritPatterns(G, kGritSide, kGritSide);
                    release(G);
                    e.brush.gritRemaining = s.gritRepeatLength;
                }
            }
            release(T);
            release(S);
            script.finish();
            return;
        }
    }
    // Then a picture file.
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    if (!readImageFileRGBA(source, pixels, w, h)) return;
    uint8_t* D = newCharUndoReduce(int64_t{w} * h * 4);
    uint8_t* G = newCharUndoReduce(int64_t{w} * h);
    if (D && G) {
        std::memcpy(D, pixels.data(), pixels.size());
        tk::imageToGrayScale8(D, w, h, 4, w * 4, G, w);
        release(D);
        cutGritPatterns(G, w, h);
        e.brush.gritRemaining = s.gritRepeatLength;
    }
    release(D);
    release(G);
}

void changeGritPattern() {
    EngineState& e = engine();
    BrushState& b = e.brush;
    const int32_t mb = e.core.maxBrushSize;
    bool any = false;
    // Without this test the loop below would never end when the current pattern is the only one. A
    // cursor with a non-zero offset normally matches no buffer start, so the same buffer can be
    // drawn again at another offset.
    for (auto* d : b.dabBuffers) any = any || (d && d != b.gritCursor);
    if (!any) return;  // no other pattern to change to
    int32_t k;
    do {
        k = randNext() % kDabBuffers;
    } while (!b.dabBuffers[k] || b.dabBuffers[k] == b.gritCursor);
    // Row and column reach 24 at most, so a window of tip size still ends inside the pattern. With
    // mb = 500, row 3 and column 7 move the start by 1507 bytes.
    const int32_t row = randNext() % 25;
    const int32_t col = randNext() % 25;
    b.gritCursor = b.dabBuffers[k] + static_cast<int64_t>(row) * mb + col;
    b.gritRemaining = b.settings.gritRepeatLength;
}

}  // namespace cvl
