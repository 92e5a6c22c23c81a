// Geometry filters of the own filter library: reflections, mirrors, tiling
// and mirroring from the layer's content, borders and the vignette.
#include <cstdlib>

#include "corvlib.h"
#include "imaging/own_filters_pixels.h"
#include "toolkit/toolkit.h"

namespace cvl::ownf {

namespace {

// Fills parts of the destination from other places of the image (reflected, mirrored or tiled),
// paints borders, and fades the picture around or inside a shape. Size, parameters and switches
// come from the shared context. The mirroring filters work in passes, first rows and then columns,
// and flush between them so that a later pass reads what an earlier one wrote. The three automatic
// filters take their axes or tile from the current layer's extents.
void receiveRow(int32_t y, int32_t from) {
    for (int32_t x = 0; x < ctx().width; ++x) writePx(x, y, readRGBA(x, from));
}
void receiveColumn(int32_t x, int32_t from) {
    for (int32_t y = 0; y < ctx().height; ++y) writePx(x, y, readRGBA(from, y));
}

// The current layer's extents (inclusive), right and bottom preset to the
// image's last column and row.
void contentExtents(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    left = top = 0;
    right = ctx().width - 1;
    bottom = ctx().height - 1;
    // The extents come from the layer itself, not from the source image, so these filters depend
    // on the canvas.
    CVL_FindDataExtentsLayerEX(engine().layers.currentLayerIndex, &left, &top, &right, &bottom);
}

}  // namespace

void reflection() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    const double o0 = P(2);
    // Fewer than 16 rows: the fade runs over one row per step.
    const int32_t steps = std::max(1, H / 16);
    // This equals P(2) * P(3) / steps. With H = 160, P(2) = 0.8 and P(3) = 0.5, opacity drops 0.04
    // a row, from 0.8 to 0.4 after 10 rows.
    const double oStep = (P(2) - P(2) * (1 - P(3))) / steps;
    const double k = P(4) * 4;
    const int32_t d = std::max(0, static_cast<int32_t>((1 - P(1)) * (H - 1)));
    int32_t common = 0;
    // One start row for the whole image: the lowest row in which some column has alpha above 253.
    if (on(1))
        for (int32_t x = 0; x < W; ++x)
            for (int32_t y = H - 1; y >= 0; --y)
                if (readAlpha(x, y) > 253) {
                    common = std::max(common, y);
                    break;
                }
    for (int32_t x = 0; x < W; ++x) {
        int32_t e;
        if (on(1)) {
            e = common;
        } else if (on(2) || d >= H - 1) {
            e = d - 1;
        } else {
            // Each column starts at its own lowest pixel that is not fully transparent; only rows
            // below d are searched, and d - 1 serves when none is found.
            e = d - 1;
            for (int32_t y = H - 1; y > d; --y)
                if (readAlpha(x, y) != 0) {
                    e = y;
                    break;
                }
        }
        if (e < 0) e = 0;
        if (e >= H - 1) continue;
        // Output runs down from e while reading runs up from e - 1 by k rows each time. P(4) =
        // 0.25 gives k = 1, a true mirror; 0.5 gives k = 2, which squeezes the reflection to half
        // height.
        double f = e - 1, o = o0;
        for (int32_t y = e; y <= H - 1; ++y) {
            const Px p = readRGBA(x, static_cast<int32_t>(f));
            writeRGBA(x, y, p.r, p.g, p.b, static_cast<int64_t>(p.a * o));
            o -= oStep;
            f -= k;
        }
    }
}

void mirror() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    if (P(1) > 0) {
        // Row d is the axis and stays. With H = 100 and P(1) = 0.5, d is 75 and rows 99..76 take
        // rows 51..74.
        const int32_t d = H - static_cast<int32_t>(P(1) * (H / 2));
        for (int32_t y = H - 1; y >= d + 1; --y) receiveRow(y, 2 * d - y);
        flush();
    }
    if (P(2) > 0) {
        const int32_t n = static_cast<int32_t>(P(2) * (H / 2));
        for (int32_t y = 0; y <= n - 1; ++y) receiveRow(y, 2 * n - y);
        flush();
    }
    if (P(3) > 0) {
        const int32_t e = W - static_cast<int32_t>(P(3) * (W / 2));
        for (int32_t x = W - 1; x >= e + 1; --x) receiveColumn(x, 2 * e - x);
        flush();
    }
    if (P(4) > 0) {
        const int32_t n = static_cast<int32_t>(P(4) * (W / 2));
        for (int32_t x = 0; x <= n - 1; ++x) receiveColumn(x, 2 * n - x);
    }
}

void galleryWrapMirrorAuto() {
    const int32_t W = ctx().width, H = ctx().height;
    int32_t left, top, right, bottom;
    contentExtents(left, top, right, bottom);
    // The last content row is the axis: with bottom = 89, row 90 reads 88 and row 99 reads 79.
    for (int32_t y = H - 1; y >= bottom + 1; --y) receiveRow(y, 2 * bottom - y);
    flush();
    for (int32_t y = 0; y <= top - 1 && y < H; ++y) receiveRow(y, 2 * top - y);
    flush();
    if (right < W - 1) {
        for (int32_t x = W - 1; x >= right + 1; --x) receiveColumn(x, 2 * right - x);
        flush();
    }
    for (int32_t x = 0; x <= left - 1 && x < W; ++x) receiveColumn(x, 2 * left - x);
}

void autoTile() {
    const int32_t W = ctx().width, H = ctx().height;
    int32_t left, top, right, bottom;
    contentExtents(left, top, right, bottom);
    const int32_t tw = right - left + 1, th = bottom - top + 1;
    if (tw <= 0 || th <= 0 || left < 0 || top < 0) return;
    // The offsets line the tile up with the content, so content pixels read themselves. With left
    // = 30 and tw = 20, ox is 10: x = 30 reads column 30 and x = 0 reads column 40. Negative
    // extents were refused because % would then give negative indices.
    const int32_t ox = tw - left % tw, oy = top % th;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            writePx(x, y, readRGBA(left + (x + ox) % tw, top + (y + th - oy) % th));
    flush();
}

void autoMirror() {
    const int32_t W = ctx().width, H = ctx().height;
    int32_t left, top, right, bottom;
    contentExtents(left, top, right, bottom);
    const int32_t tw = right - left + 1, th = bottom - top + 1;
    if (tw <= 0 || th <= 0) return;
    // The remainder takes the sign of left - x, and abs makes it an index into the content. With
    // left = 30 and tw = 20, x = 29 reads column 31.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            writePx(x, y, readRGBA(left + std::abs((left - x) % tw), top + std::abs((top - y) % th)));
    flush();
}

void borderize() {
    const int32_t W = ctx().width, H = ctx().height;
    const int32_t n = static_cast<int32_t>(std::min(W, H) / 2 * P(2));
    if (n <= 0) return;
    const double p1 = P(1);
    for (int32_t l = 0; l < n; ++l) {
        // P(1) walks clockwise round the edges from the top left, a quarter per side; 0.125 is the
        // middle of the top. Only the coordinate across the edge moves with l, so each ring takes
        // its colour one pixel further in.
        int32_t px, py;
        if (p1 < 0.25) {
            px = static_cast<int32_t>(p1 * 4 * W);
            py = l;
        } else if (p1 < 0.5) {
            px = W - l - 1;
            py = static_cast<int32_t>((p1 - 0.25) * 4 * H);
        } else if (p1 < 0.75) {
            px = static_cast<int32_t>(W - W * (p1 - 0.5) * 4);
            py = H - l - 1;
        } else {
            px = l;
            py = static_cast<int32_t>(H - H * (p1 - 0.75) * 4);
        }
        const Px col = readRGBA(px, py);
        for (int32_t x = l; x <= W - l - 1; ++x) {
            writeRGB(x, l, col.r, col.g, col.b);
            writeRGB(x, H - l - 1, col.r, col.g, col.b);
        }
        for (int32_t y = l; y <= H - l - 1; ++y) {
            writeRGB(l, y, col.r, col.g, col.b);
            writeRGB(W - l - 1, y, col.r, col.g, col.b);
        }
    }
}

void vignette() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    const int64_t n = static_cast<int64_t>(W) * H;
    uint8_t* M = newCharUndoReduce(n);
    uint8_t* B = M ? newCharUndoReduce(n) : nullptr;
    if (!M || !B) {
        release(M);
        release(B);
        return;
    }
    int32_t v;
    // Either way P(6) is the strength. At 0.4 the faded area ends up with A = 0.6 before blurring:
    // outside the shape normally (153 / 255), inside it with switch 3 (1 - 102 / 255).
    if (on(3)) {
        std::memset(M, 0, static_cast<size_t>(n));
        v = static_cast<int32_t>(P(6) * 255);
    } else {
        std::memset(M, clampByte(static_cast<int64_t>(255 - P(6) * 255)), static_cast<size_t>(n));
        v = 255;
    }
    // P(5) sets half the shape's size, and a and b are the margins left over: W = 200 and P(5) =
    // 0.1 give a = 80, a shape 40 wide.
    int32_t a = (W - 2 * static_cast<int32_t>(W * P(5))) / 2;
    int32_t b = (H - 2 * static_cast<int32_t>(H * P(5))) / 2;
    if (on(5)) a = b = W < H ? b : a;
    if (on(4)) {
        const int32_t rect[4] = {a, b, W - a - 1, H - b};
        if (W - a - 1 > a && H - b > b) tk::fillSolidRect(M, W, H, 1, W, rect, v, 0);
    } else {
        const int32_t centre[2] = {W / 2, H / 2};
        const int32_t rx = std::max(2, (W - 2 * a) / 2), ry = std::max(2, (H - 2 * b) / 2);
        tk::drawEllipseOnImage(M, W, H, 1, W, v, centre, rx, ry, 1, 1.0, 0, 0, 0);
    }
    double radius = P(4) * 0.1 * std::max(W, H);
    // The blur must still run at radius zero, because the loop below reads its output B, not M.
    if (radius == 0) radius = 0.1;
    tk::gaussianBlurImage(M, W, H, 1, W, B, W, radius, 271);
    double fr = P(1), fg = P(2), fb = P(3);
    if (on(6)) brushColour(fr, fg, fb);
    const double D = on(2) ? 0.0 : 1.0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            float A = B[static_cast<int64_t>(y) * W + x] / 255.0f;
            if (on(3)) A = 1.0f - A;
            PxF p = readRGBAf(x, y);
            if (on(1)) {
                if (p.a == 0) {
                    p.r = fr;
                    p.g = fg;
                    p.b = fb;
                } else {
                    p.r = (1 - A) * fr + A * p.r;
                    p.g = (1 - A) * fg + A * p.g;
                    p.b = (1 - A) * fb + A * p.b;
                }
            }
            // A is the share of the original kept. With A = 0.25 and p.a = 0.8, alpha becomes 0.95
            // when fading to opaque (D = 1) and 0.2 when fading to transparent (D = 0).
            const double alpha = D * (1 - A) + A * p.a;
            writeRGBAf(x, y, p.r, p.g, p.b, alpha);
        }
    release(M);
    release(B);
}

}  // namespace cvl::ownf
