// Distortions that move pixels through the toolkit's transform chain: the
// parametric transforms, the quadrilateral warps and the script distortions.
// The chain moves all four channels at once, so the alpha plane travels
// with the colour in one pass.
#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/effects/distort.h"
#include "imaging/effects/distort_steps.h"
#include "toolkit/lattice_noise.h"
#include "toolkit/transforms.h"

namespace cvl::fx {

namespace T = tk::transforms;

namespace {

// Turns slider values into inverse maps, which tell for an output pixel where in the source it
// comes from, and runs them through a transform chain. parametric takes the toolkit's ready
// transforms, polygonWarp a corner-to-corner quadrilateral, and distortThrough a toolkit map or a
// lambda written here. All three refill src first and load dst last, so a map that cannot be added
// or run leaves the layer unchanged. Only tilt goes another way, through a two-pass effect script.
// Conversions to whole numbers cut toward zero.
int32_t i(double v) { return static_cast<int32_t>(v); }

// refill; premultiply(src); the transform with sampling; write-back.
void parametric(EffectCall& c, tk::InverseMap m, int32_t sampling = 2) {
    c.refill();
    c.premultiply(c.src);
    // transform unpremultiplies dst itself, so src has to be premultiplied before this step.
    c.transform([&](tk::TransformChain& ch) { return ch.add(std::move(m)); }, sampling, c.colour());
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Unlike parametric, this fills with 0 instead of the call's colour and lets the caller choose
// premultiplication. One flag governs both conversions, which keeps them paired.
void distortThrough(EffectCall& c, tk::InverseMap m, bool premultiplied, int32_t sampling) {
    c.refill();
    if (premultiplied) c.premultiply(c.src);
    tk::TransformChain chain;
    if (!chain.add(std::move(m))) return;
    if (!chain.process(c.view(c.src), c.view(c.dst), sampling, 0)) return;
    if (premultiplied) c.unpremultiply(c.dst);
    c.load(c.dst);
}

// ---- parametric transforms ----

void elliptical(EffectCall& c) {
    parametric(c, T::elliptical(c.W, c.H, i(c.s(1) * 0.01 * c.W), i(c.s(2) * 0.01 * c.H), 0, 0, c.style(1)));
}
void lens(EffectCall& c) { parametric(c, T::lens(c.W, c.H, i(c.s(1) * 0.01 * c.H), 0, 0)); }
void marbleOld(EffectCall& c) {
    parametric(c, T::marble(c.W, c.H, c.s(1) * 0.05 + 0.5, c.s(2) * 0.8 + 3, c.s(3) * 0.8 + 3));
}
void marble(EffectCall& c) {
    parametric(c, T::perlinDisplacement(c.W, c.H, c.s(1) * 5 + 10, c.s(2) + 1, c.s(3) + 1,
                                        static_cast<uint32_t>(c.variant())));
}
void offset(EffectCall& c) {
    // Slider 50 is no shift, 0 and 100 a full side either way: 75 on a width of 800 gives 400.
    parametric(c, T::offset(c.W, c.H, i(c.s(1) * 0.02 * c.W - c.W), i(c.s(2) * 0.02 * c.H - c.H), c.style(1)), 0);
}
void pinch(EffectCall& c) {
    parametric(c, T::pinch(c.W, c.H, i(c.s(1) * 0.01 * c.H), i(c.s(2)), i(c.s(3) * 0.02 * c.W - c.W),
                           i(c.s(4) * 0.02 * c.H - c.H)));
}
void ripple(EffectCall& c) {
    parametric(c, T::ripple(c.W, c.H, i(c.s(1) * 0.01 * c.H), i(c.s(2)), i(c.s(3)), i(c.s(4) * 0.02 * c.W - c.W),
                            i(c.s(5) * 0.02 * c.H - c.H), c.style(1)));
}
void spin(EffectCall& c) {
    parametric(c, T::spin(c.W, c.H, i(c.s(1) * 0.01 * c.H), i(c.s(2) * 3.6 - 180), i(c.s(3) * 0.02 * c.W - c.W),
                          i(c.s(4) * 0.02 * c.H - c.H)));
}
void spinWave(EffectCall& c) {
    parametric(c, T::spinWave(c.W, c.H, i(c.s(1) * 0.01 * c.H), i(c.s(2) * 3.6 - 180), i(c.s(3)),
                              i(c.s(4) * 0.02 * c.W - c.W), i(c.s(5) * 0.02 * c.H - c.H)));
}
void wave(EffectCall& c) { parametric(c, T::wave(c.W, c.H, c.s(1) * 0.2, i(c.s(2)), c.style(1))); }
void wow(EffectCall& c) { parametric(c, T::wow(c.W, c.H, i(c.s(1) * 0.01 * c.H), c.style(1))); }
void zigZag(EffectCall& c) { parametric(c, T::zigZag(c.W, c.H, c.s(1) * 0.2, i(c.s(2)), c.style(1))); }

// ---- quadrilateral warps ----

namespace {

struct Rect {
    int32_t L, T, R, B, w, h;
};

Rect warpRect(EffectCall& c) {
    Rect r{0, 0, c.W - 1, c.H - 1, 0, 0};
    if (c.flag(1)) CVL_FindDataExtentsLayer(engine().layers.currentLayerIndex, &r.L, &r.T, &r.R, &r.B);
    // Distance between the corner pixels, not a pixel count: 799 on an 800 pixel canvas.
    r.w = r.R - r.L;
    r.h = r.B - r.T;
    return r;
}

// Corners in the order top-left, bottom-left, top-right, bottom-right.
struct Quad {
    double p[8];
    void set(int k, double x, double y) { p[2 * k] = x; p[2 * k + 1] = y; }
};

void polygonWarp(EffectCall& c, const Rect& r, const Quad& to) {
    Quad from;
    from.set(0, r.L, r.T);
    from.set(1, r.L, r.B);
    from.set(2, r.R, r.T);
    from.set(3, r.R, r.B);
    c.refill();
    c.premultiply(c.src);
    CVL_ClearRGBA32(c.dst, c.W * 4, c.red(), c.green(), c.blue(), 0);
    c.transform([&](tk::TransformChain& ch) { return ch.add(T::quadrilateral(from.p, to.p)); }, 1, c.colour());
}

// The horizontal and vertical corner moves for slider k.
struct Moves {
    EffectCall& c;
    const Rect& r;
    double f;
    // Slider 50 means no move. With f at 0.01 a move reaches half the side each way, at 0.02 the
    // whole side, at 0.04 twice the side. Slider 25 at 0.01 with w 799 gives 199.
    int32_t x(int k) const { return i((50 - c.s(k)) * f * r.w); }
    int32_t y(int k) const { return i((50 - c.s(k)) * f * r.h); }
};

}  // namespace

// Sliders 1 and 3 set the length of the left and right edges, 2 and 4 that of the top and bottom
// ones; the two ends of an edge move by equal and opposite amounts. At slider 0 an edge shrinks to
// its middle, at 100 it doubles.
void perspective(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.01};
    Quad q;
    q.set(0, r.L + m.x(2), r.T + m.y(1));
    q.set(1, r.L + m.x(4), r.B - m.y(1));
    q.set(2, r.R - m.x(2), r.T + m.y(3));
    q.set(3, r.R - m.x(4), r.B - m.y(3));
    polygonWarp(c, r, q);
}

// One slider per corner moves it in x and y together, below 50 inward and above 50 outward. Slider
// 1 is bottom-left, 2 top-left, 3 top-right, 4 bottom-right.
void warp(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.01};
    Quad q;
    q.set(0, r.L + m.x(2), r.T + m.y(2));
    q.set(1, r.L + m.x(1), r.B - m.y(1));
    q.set(2, r.R - m.x(3), r.T + m.y(3));
    q.set(3, r.R - m.x(4), r.B - m.y(4));
    polygonWarp(c, r, q);
}

// Scales about the centre, slider 1 the width and 2 the height. At 75 each side moves out by a
// quarter, making the rectangle 1.5 times as large.
void stretch(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.01};
    Quad q;
    q.set(0, r.L + m.x(1), r.T + m.y(2));
    q.set(1, r.L + m.x(1), r.B - m.y(2));
    q.set(2, r.R - m.x(1), r.T + m.y(2));
    q.set(3, r.R - m.x(1), r.B - m.y(2));
    polygonWarp(c, r, q);
}

// Each edge has its own slider (top 1, bottom 2, left 3, right 4) and moves parallel to itself
// while the opposite edge stays.
void stretchEdge(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.01};
    Quad q;
    q.set(0, r.L + m.x(3), r.T + m.y(1));
    q.set(1, r.L + m.x(3), r.B - m.y(2));
    q.set(2, r.R - m.x(4), r.T + m.y(1));
    q.set(3, r.R - m.x(4), r.B - m.y(2));
    polygonWarp(c, r, q);
}

// Sliders 2 and 4 place the left and right edges as percentages of the width, 1 and 3 set their
// lengths. The neutral setting is therefore 2 at 0, 4 at 100, and 1 and 3 at 50.
void verticalPivot(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.01};
    const int32_t a = i(c.s(2) * 0.01 * r.w), b = i((100 - c.s(4)) * 0.01 * r.w);
    Quad q;
    q.set(0, r.L + a, r.T + m.y(1));
    q.set(1, r.L + a, r.B - m.y(1));
    q.set(2, r.R - b, r.T + m.y(3));
    q.set(3, r.R - b, r.B - m.y(3));
    polygonWarp(c, r, q);
}

// verticalPivot with the axes exchanged: 2 and 4 place the top and bottom edges, 1 and 3 set their
// widths.
void horizontalPivot(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.01};
    const int32_t cc = i(c.s(2) * 0.01 * r.h), d = i((100 - c.s(4)) * 0.01 * r.h);
    Quad q;
    q.set(0, r.L + m.x(1), r.T + cc);
    q.set(1, r.L + m.x(3), r.B - d);
    q.set(2, r.R - m.x(1), r.T + cc);
    q.set(3, r.R - m.x(3), r.B - d);
    polygonWarp(c, r, q);
}

// Both corners of an edge move the same way, so edges slide: 2 and 4 shift the top and bottom
// edges sideways, 1 and 3 the left and right edges up or down.
void skew(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.02};
    Quad q;
    q.set(0, r.L - m.x(2), r.T + m.y(1));
    q.set(1, r.L - m.x(4), r.B + m.y(1));
    q.set(2, r.R - m.x(2), r.T + m.y(3));
    q.set(3, r.R - m.x(4), r.B + m.y(3));
    polygonWarp(c, r, q);
}

// Moves the edge chosen by style 1: 0 left, 1 top, 2 right, 3 bottom. Slider 2 moves it at right
// angles to itself, 3 along itself, and 1 draws its ends together or apart. With another style the
// corners stay in place.
void warpEdge(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.04};
    Quad q;
    q.set(0, r.L, r.T);
    q.set(1, r.L, r.B);
    q.set(2, r.R, r.T);
    q.set(3, r.R, r.B);
    switch (c.style(1)) {
    case 0:
        q.set(0, r.L - m.x(2), r.T + m.y(1) - m.y(3));
        q.set(1, r.L - m.x(2), r.B - m.y(3) - m.y(1));
        break;
    case 1:
        q.set(0, r.L + m.x(1) - m.x(3), r.T + m.y(2));
        q.set(2, r.R - m.x(3) - m.x(1), r.T + m.y(2));
        break;
    case 2:
        q.set(2, r.R - m.x(2), r.T + m.y(1) - m.y(3));
        q.set(3, r.R - m.x(2), r.B - m.y(3) - m.y(1));
        break;
    case 3:
        q.set(1, r.L + m.x(1) - m.x(3), r.B - m.y(2));
        q.set(3, r.R - m.x(3) - m.x(1), r.B - m.y(2));
        break;
    default: break;
    }
    polygonWarp(c, r, q);
}

// Moves up to three corners chosen by flags 2 to 5, as flag 1 already belongs to warpRect. The
// slider pairs are dealt out to the chosen corners in turn, not fixed to a corner: with flags 3
// and 5 set, top-left takes sliders 1 and 2 and bottom-right 3 and 4. A fourth flag finds no pair
// left and is ignored.
void warp3Point(EffectCall& c) {
    const Rect r = warpRect(c);
    const Moves m{c, r, 0.04};
    const int32_t pairs[3][2] = {{m.x(1), m.y(2)}, {m.x(3), m.y(4)}, {m.x(5), m.y(6)}};
    // Bottom-left, top-left, top-right, bottom-right, with their flags.
    const int corner[4] = {1, 0, 2, 3};
    double base[4][2] = {{double(r.L), double(r.T)}, {double(r.L), double(r.B)},
                         {double(r.R), double(r.T)}, {double(r.R), double(r.B)}};
    int taken = 0;
    for (int k = 0; k < 4; ++k)
        if (c.flag(2 + k) && taken < 3) {
            base[corner[k]][0] -= pairs[taken][0];
            base[corner[k]][1] -= pairs[taken][1];
            ++taken;
        }
    Quad q;
    for (int k = 0; k < 4; ++k) q.set(k, base[k][0], base[k][1]);
    polygonWarp(c, r, q);
}

// ---- script distortions ----

void twirl(EffectCall& c) {
    distortThrough(c, T::twirl(c.W, c.H, i(c.s(1) * 7.2 - 360), i(std::max(c.s(2), 1.0f)),
                               i(std::max(c.s(3), 1.0f)), c.flag(1)), true, 1);
}

void sineDistortion(EffectCall& c) {
    // Wavelengths as shares of the canvas, at least 1 pixel because the sines divide by them.
    const double lx = std::max(1, i(c.W * 0.01 * c.s(1))), ly = std::max(1, i(c.H * 0.01 * c.s(2)));
    const double ax = i(c.s(3) / 3), ay = i(c.s(4) / 3);
    const double px = i(c.W * 0.01 * c.s(5) - 1), py = i(c.H * 0.01 * c.s(6) - 1);
    const bool wrapEdges = c.flag(1);
    const int32_t W = c.W, H = c.H;
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        sx = x + ax * std::sin((y + py) * 2 * kPi / ly);
        sy = y + ay * std::sin((x + px) * 2 * kPi / lx);
        if (wrapEdges) {
            // Wraps into the span from -0.5 up to W - 0.5. fmod keeps the sign of its input, so W
            // is added before the second one: -3 with W 800 becomes 797.
            sx = std::fmod(std::fmod(sx + 0.5, W) + W, W) - 0.5;
            sy = std::fmod(std::fmod(sy + 0.5, H) + H, H) - 0.5;
        }
        return true;
    }, true, 1);
}

void kaleidoscope(EffectCall& c) {
    const double cx = i(c.W * 0.01 * c.s(1)), cy = i(c.H * 0.01 * c.s(2));
    const int32_t n = std::max(2, i(c.s(3) / 3));
    const double wedge = 2 * kPi / n, turn = c.style(1) * kPi / 12;
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
        double a = std::atan2(dy, dx) - turn;
        a -= std::floor(a / (2 * kPi)) * 2 * kPi;
        const double k = std::floor(a / wedge);
        double t = a - k * wedge;
        // Odd wedges run backwards, so a wedge and the next one meet on the same source ray. With
        // 30 degree wedges, 40 degrees lies 10 into wedge 1 and reads from 20.
        if (static_cast<int64_t>(k) & 1) t = wedge - t;
        sx = cx + r * std::cos(t + turn);
        sy = cy + r * std::sin(t + turn);
        return true;
    }, true, 1);
}

void waves(EffectCall& c) {
    const double len = std::max(1.0, i(c.s(1) * 10) / 10.0), amp = i(c.s(2) * 5) / 10.0;
    const double a = i(c.s(3) * 3.6) * kPi / 180, dx = std::cos(a), dy = std::sin(a);
    const bool wrapEdges = c.flag(1);
    const int32_t W = c.W, H = c.H;
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        const double d = amp * std::sin((x * dx + y * dy) * 2 * kPi / len);
        // (-dy, dx) is the wave direction turned by a quarter, so pixels swing across the
        // direction of travel.
        sx = x - dy * d;
        sy = y + dx * d;
        if (wrapEdges) {
            sx = std::fmod(std::fmod(sx + 0.5, W) + W, W) - 0.5;
            sy = std::fmod(std::fmod(sy + 0.5, H) + H, H) - 0.5;
        }
        return true;
    }, true, 1);
}

void zoom(EffectCall& c) {
    // The factor is 1 at slider 0, 3 at 50 and 5 at 100.
    const double k = 1.0 + (i(c.s(1) * 10 + 1) - 1) / 250.0;
    const double cx = (c.W - 1) * 0.5 + i(c.s(2) * 20 - 1000) / 1000.0 * c.W * 0.5;
    const double cy = (c.H - 1) * 0.5 + i(c.s(3) * 20 - 1000) / 1000.0 * c.H * 0.5;
    const bool tile = c.flag(1);
    const int32_t W = c.W, H = c.H;
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        sx = cx + (x - cx) / k;
        sy = cy + (y - cy) / k;
        if (tile) {
            sx = std::fmod(std::fmod(sx + 0.5, W) + W, W) - 0.5;
            sy = std::fmod(std::fmod(sy + 0.5, H) + H, H) - 0.5;
        }
        return true;
    }, true, 1);
}

void rotate(EffectCall& c) {
    // Slider 0 would give scale 0; it is replaced by 100, the same as slider 10.
    const int32_t scale = i(c.s(2) * 10);
    distortThrough(c, T::rotate(c.W, c.H, i(c.s(1) * 7.2 - 360), scale > 0 ? scale : 100), true, 1);
}

void rotateV2(EffectCall& c) {
    const int32_t scale = c.sliderVal(2);
    distortThrough(c, T::rotate(c.W, c.H, c.sliderVal(1), scale > 0 ? scale : 100), true, 1);
}

void tilt(EffectCall& c) { c.twoPassIsl(54, {{3, i(c.s(1) * 20 - 1000)}, {4, i(c.s(2) * 20 - 1000)}}, true); }

void scratch(EffectCall& c) {
    const uint32_t seed = static_cast<uint32_t>(c.variant());
    const int32_t count = std::max(1, i(c.s(1)));
    const double len = std::max(1, i(c.s(2) * 4)), a = i(c.s(3) * 3.6) * kPi / 180;
    const double ux = std::cos(a), uy = std::sin(a);
    const double spacing = std::max(3.0, 300.0 / count);
    const bool wide = c.flag(1), both = c.flag(2);
    const double reach = std::fabs(c.W * ux) + std::fabs(c.H * uy) + len * 8;
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        sx = x;
        sy = y;
        // Scratches run along the angle, one per lane across it.
        const double u = x * ux + y * uy, v = -x * uy + y * ux;
        const int32_t lane = static_cast<int32_t>(std::floor(v / spacing));
        // Centre and start depend only on lane number and seed, so all pixels of a scratch agree
        // on them.
        const double centre = (lane + tk::lattice::unit(lane, 1, seed)) * spacing;
        const double start = (tk::lattice::unit(lane, 2, seed) * 1.2 - 0.2) * reach - len * 8;
        const double width = wide ? 1.5 : 0.75;
        if (std::fabs(v - centre) < width && u > start && u < start + len * 8) {
            // Reads from a quarter of len back along the scratch; with flag 2, odd lanes drag the
            // other way. Slider 2 at 25 gives len 100, a scratch 800 long and a drag of 25 pixels.
            const double drag = len * (both && (lane & 1) ? -0.25 : 0.25);
            sx = x - ux * drag;
            sy = y - uy * drag;
        }
        return true;
    }, false, 1);
}

void divider(EffectCall& c) {
    const int32_t cols = 1 + std::max(0, i(c.s(1))) / 10, rows = 1 + std::max(0, i(c.s(2))) / 10;
    const double cw = static_cast<double>(c.W) / cols, rh = static_cast<double>(c.H) / rows;
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        // Each cell shows its part of the image, drawn back from a gap.
        const double gx = std::floor((x + 0.5) / cw), gy = std::floor((y + 0.5) / rh);
        const double mx = (gx + 0.5) * cw - 0.5, my = (gy + 0.5) * rh - 0.5;
        // The source offset is larger than the output offset, which shrinks the cell's picture to
        // 90 percent around its middle. In a 200 pixel cell an offset of 95 reads 105.6, past the
        // half width of 100, so the map returns false and the pixel belongs to the gap.
        sx = mx + (x - mx) / 0.9;
        sy = my + (y - my) / 0.9;
        return std::fabs(sx - mx) <= cw * 0.5 && std::fabs(sy - my) <= rh * 0.5;
    }, false, 1);
}

void carpet(EffectCall& c) {
    const double amp = i(c.s(1) * 5) / 50.0, period = std::max(2.0, i(c.s(2) * 5) / 10.0);
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        // The sign of a sine makes a square wave: the shift is the full amplitude one way or the
        // other. Slider 2 at 40 flips it every 10 pixels.
        const double sq = std::sin(y * 2 * kPi / period) >= 0 ? 1.0 : -1.0;
        const double sq2 = std::sin(x * 2 * kPi / period) >= 0 ? 1.0 : -1.0;
        sx = x + amp * sq;
        sy = y + amp * sq2;
        return true;
    }, false, 1);
}

void glass(EffectCall& c) {
    const uint32_t seed = static_cast<uint32_t>(c.variant());
    // Tiles measure 4 pixels plus half of slider 1. Slider 2 below 4 is cut to k = 0, which leaves
    // the picture unchanged.
    const double tile = 4.0 + i(c.s(1) * 10) / 20.0, k = i(c.s(2) * 0.25) / 25.0;
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        const int32_t gx = static_cast<int32_t>(std::floor(x / tile)), gy = static_cast<int32_t>(std::floor(y / tile));
        const double mx = (gx + 0.5) * tile, my = (gy + 0.5) * tile;
        const double lensK = 1.0 + k * (tk::lattice::unit(gx, gy, seed) * 2.0 - 1.0);
        sx = mx + (x - mx) * lensK;
        sy = my + (y - my) * lensK;
        return true;
    }, false, 1);
}

void voxel(EffectCall& c) {
    const double b = std::max(1, i(c.s(1) + 4));
    distortThrough(c, [=](double x, double y, double& sx, double& sy) {
        // All pixels of a block read one source pixel near its middle: with b 8, x 13 reads 8 + 3
        // = 11.
        sx = std::floor(x / b) * b + std::floor((b - 1) / 2);
        sy = std::floor(y / b) * b + std::floor((b - 1) / 2);
        return true;
    }, false, 0);
}

}  // namespace cvl::fx
