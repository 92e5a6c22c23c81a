// The generator effects of the effect-script runner. Shape generators first
// draw up their shapes from the seed, one after another, then paint them
// row band by row band in parallel, every pixel seeing the shapes in the
// same order; field generators paint a value per pixel.
#include "toolkit/effect_script_generators.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "toolkit/lattice_noise.h"

namespace cvl::tk::generators {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Upper limit on the shapes one canvas holds. The canvas drops shapes past it without an error, so
// generators that build a figure from many capsules also limit how many figures they start.
constexpr int32_t kMaxShapes = 200000;

// A small seeded generator (xorshift) so one seed always draws the same.
struct Rng {
    uint64_t s;
    // The seed goes through uint32_t first so that a negative one is not sign-extended: -1 enters
    // the product as 0xFFFFFFFF. Seed 0 still starts from a nonzero state because of the xor
    // constant; xorshift started at zero would return zero forever.
    explicit Rng(int32_t seed) : s(0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(static_cast<uint32_t>(seed)) * 0xD1B54A32D192ED03ull)) {
        next();
    }
    // Advances the state and returns its bits 16 to 47. Each call shifts every later draw, so
    // adding, removing or reordering draws in a generator changes the picture a given seed gives.
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    // Uses 24 bits, giving 0 up to but not including 1; the largest result is 16777215 / 16777216.
    double unit() { return (next() & 0xFFFFFF) / 16777216.0; }
    // Uses up one draw even when a equals b.
    double range(double a, double b) { return a + (b - a) * unit(); }
};

struct Colour {
    double r, g, b;
};

// The mode's result for one channel: colour c over destination d (0..255).
double combine(int32_t mode, double c, double d) {
    switch (mode) {
    case 1: return (c + d) * 0.5;
    case 2: return std::min(255.0, c + d);
    case 3: return std::max(0.0, d - c);
    case 4: return c * d / 255.0;
    case 5: return 255.0 - (255.0 - c) * (255.0 - d) / 255.0;
    case 6: return std::min(c, d);
    case 7: return std::max(c, d);
    case 8: return std::fabs(d - c);
    // The channels are truncated to whole numbers here because xor needs integers.
    case 9: return static_cast<double>(static_cast<int32_t>(c) ^ static_cast<int32_t>(d));
    case 10: return 255.0 - d;
    // Splits on the destination, while mode 15 uses the same two formulas but splits on the
    // colour.
    case 11: return d < 128 ? 2 * c * d / 255.0 : 255.0 - 2 * (255.0 - c) * (255.0 - d) / 255.0;
    // The test on c keeps the division below from dividing by zero; mode 14 guards c = 255 for the
    // same reason.
    case 13: return c <= 0 ? 0.0 : std::max(0.0, 255.0 - (255.0 - d) * 255.0 / c);
    case 14: return c >= 255 ? 255.0 : std::min(255.0, d * 255.0 / (255.0 - c));
    case 15: return c < 128 ? 2 * c * d / 255.0 : 255.0 - 2 * (255.0 - c) * (255.0 - d) / 255.0;
    // A colour at half strength leaves the destination as it is; darker colours lower it and
    // lighter ones raise it.
    case 16: {
        const double a = d / 255.0, b = c / 255.0;
        return 255.0 * (b < 0.5 ? a - (1 - 2 * b) * a * (1 - a) : a + (2 * b - 1) * (std::sqrt(a) - a));
    }
    case 17: return c + d - 2 * c * d / 255.0;
    default: return c;
    }
}

// Paints colour k onto a B, G, R, A pixel with coverage a (0..1).
inline void paint(uint8_t* p, int32_t mode, const Colour& k, double a) {
    if (a <= 0) return;
    a = std::min(a, 1.0);
    // Reordered to B, G, R so that index i matches the pixel's byte order.
    const double src[3] = {k.b, k.g, k.r};
    for (int i = 0; i < 3; ++i) {
        const double d = p[i];
        const double v = d + (combine(mode, src[i], d) - d) * a;
        p[i] = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
    }
    const double al = p[3] + (255.0 - p[3]) * a;
    p[3] = static_cast<uint8_t>(std::clamp(al + 0.5, 0.0, 255.0));
}

// Reads red, green and blue from three consecutive values starting at `first`, each limited to
// 0..255.
Colour colourAt(const int32_t* v, int first) {
    return {double(std::clamp(v[first], 0, 255)), double(std::clamp(v[first + 1], 0, 255)),
            double(std::clamp(v[first + 2], 0, 255))};
}

// The braces matter: a braced list is evaluated left to right, so red, green and blue take their
// draws in a fixed order.
Colour randomColour(Rng& rng) { return {rng.range(0, 255), rng.range(0, 255), rng.range(0, 255)}; }

// One shape: a capsule (segment with round ends; a point when both ends
// meet) of half-width r, filled, or a ring / rectangle outline of width t.
struct Shape {
    // The fields depend on the kind. A capsule runs from (x0, y0) to (x1, y1) with half-width r; a
    // ring has its centre in both point pairs, r as the radius of its middle line and t as its
    // width; boxes use the points as opposite corners and leave r at 0.
    enum Kind { Capsule, Ring, Box, BoxOutline } kind;
    double x0, y0, x1, y1, r, t;
    Colour colour;
    double opacity;
};

// Collects shapes first and paints them in one go: a generator adds everything from a single
// thread, then calls render once. The order in `shapes` is the paint order, so later shapes lie on
// top. The pixels belong to the caller.
struct Canvas {
    uint8_t* px;
    int32_t w, h, mode;
    std::vector<Shape> shapes;

    void capsule(double x0, double y0, double x1, double y1, double r, Colour c, double op) {
        if (shapes.size() < static_cast<size_t>(kMaxShapes)) shapes.push_back({Shape::Capsule, x0, y0, x1, y1, r, 0, c, op});
    }
    void ring(double x, double y, double r, double t, Colour c, double op) {
        if (shapes.size() < static_cast<size_t>(kMaxShapes)) shapes.push_back({Shape::Ring, x, y, x, y, r, t, c, op});
    }
    void box(double x0, double y0, double x1, double y1, double t, bool fill, Colour c, double op) {
        if (shapes.size() < static_cast<size_t>(kMaxShapes))
            shapes.push_back({fill ? Shape::Box : Shape::BoxOutline, x0, y0, x1, y1, 0, t, c, op});
    }

    // Coverage is the distance to the shape's edge in pixels, turned into a ramp one pixel wide
    // centred on that edge. For a capsule with r = 2, a pixel 1.5 from the segment gets 1, one at
    // 2 gets 0.5 and one at 2.5 gets 0.
    static double coverageOf(const Shape& s, double x, double y) {
        switch (s.kind) {
        case Shape::Capsule: {
            const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, l2 = dx * dx + dy * dy;
            // The position of the nearest point along the segment, 0 at the start and 1 at the end
            // once clamped. A segment without length takes 0, which avoids a division by zero and
            // turns the capsule into a disc.
            double t = l2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / l2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x - (s.x0 + t * dx), ey = y - (s.y0 + t * dy);
            return std::clamp(s.r - std::sqrt(ex * ex + ey * ey) + 0.5, 0.0, 1.0);
        }
        case Shape::Ring: {
            const double d = std::hypot(x - s.x0, y - s.y0);
            // With r = 10 and t = 2, distances 9.5 to 10.5 are fully covered, 11 is half covered
            // and 11.5 is empty.
            return std::clamp(s.t * 0.5 - std::fabs(d - s.r) + 0.5, 0.0, 1.0);
        }
        case Shape::Box: {
            // Distance to the nearest side, positive inside the box and negative outside.
            const double in = std::min({x - s.x0, s.x1 - x, y - s.y0, s.y1 - y});
            return std::clamp(in + 0.5, 0.0, 1.0);
        }
        case Shape::BoxOutline: {
            const double in = std::min({x - s.x0, s.x1 - x, y - s.y0, s.y1 - y});
            // The outline grows inward from the box edge. With t = 3, a pixel on the edge gets
            // 0.5, depths 1 and 2 get 1, depth 3 gets 0.5 and depth 4 gets 0.
            return std::clamp(std::min(in + 0.5, s.t - in + 0.5), 0.0, 1.0);
        }
        }
        return 0;
    }

    // Gives an inclusive pixel rectangle that holds every pixel with coverage. A shape wholly
    // outside the image yields an end below its start, so the paint loops do not run. For example,
    // a shape left of the image gets xa = 0 and xb = -1.
    void bounds(const Shape& s, int32_t& xa, int32_t& ya, int32_t& xb, int32_t& yb) const {
        const double pad = s.kind == Shape::Capsule ? s.r + 1 : s.kind == Shape::Ring ? s.r + s.t + 1 : 1;
        // Clamped while still a double, since converting an out-of-range double to int32_t is
        // undefined and curves can wander far off the image.
        auto lo = [&](double v, int32_t n) { return static_cast<int32_t>(std::clamp(std::floor(v - pad), -1.0, double(n))); };
        auto hi = [&](double v, int32_t n) { return static_cast<int32_t>(std::clamp(std::ceil(v + pad), -1.0, double(n - 1))); };
        xa = lo(std::min(s.x0, s.x1), w);
        xb = hi(std::max(s.x0, s.x1), w);
        ya = lo(std::min(s.y0, s.y1), h);
        yb = hi(std::max(s.y0, s.y1), h);
        xa = std::max(xa, 0);
        ya = std::max(ya, 0);
    }

    // Every band walks the whole shape list and paints just its own rows. No pixel is written by
    // two bands, and overlapping shapes blend in list order however the rows are divided.
    void render() const {
        // The second argument is the number of rows that hold about 8192 pixels, but at least 4: a
        // width of 1024 gives 8.
        parallel_rows(h, std::max(4, 8192 / std::max(1, w)), [&](int r0, int r1) {
            for (const Shape& s : shapes) {
                int32_t xa, ya, xb, yb;
                bounds(s, xa, ya, xb, yb);
                ya = std::max(ya, r0);
                yb = std::min(yb, r1 - 1);
                for (int32_t y = ya; y <= yb; ++y) {
                    uint8_t* row = px + static_cast<int64_t>(y) * w * 4;
                    for (int32_t x = xa; x <= xb; ++x) {
                        const double a = coverageOf(s, x, y) * s.opacity;
                        if (a > 0) paint(row + static_cast<int64_t>(x) * 4, mode, s.colour, a);
                    }
                }
            }
        });
    }
};

double pct(int32_t v) { return std::clamp(v, 0, 100) / 100.0; }
// A negative count becomes 0, so the generator draws no shapes.
int32_t count(int32_t v) { return std::clamp(v, 0, kMaxShapes); }
// A size in pixels, from 0 to twice the image's longer side.
double extent(int32_t v, int32_t w, int32_t h) { return std::clamp<double>(v, 0, 2.0 * std::max(w, h)); }

// Paints a per-pixel field t(x, y) in 0..1 (or a colour when colourful)
// with the mode.
template <class F>
void field(uint8_t* px, int32_t w, int32_t h, int32_t mode, Colour k, bool colourful, F t) {
    parallel_rows(h, std::max(1, 8192 / w), [&](int r0, int r1) {
        for (int32_t y = r0; y < r1; ++y) {
            uint8_t* p = px + static_cast<int64_t>(y) * w * 4;
            for (int32_t x = 0; x < w; ++x, p += 4) {
                const double v = std::clamp(t(x, y), 0.0, 1.0);
                Colour c{k.r * v, k.g * v, k.b * v};
                if (colourful) {
                    // The value becomes an angle around a colour circle, with the three channels a
                    // third of a turn apart; k is not used. Values 0 and 1 meet in the same
                    // colour.
                    const double a = v * 2 * kPi;
                    c = {127.5 + 127.5 * std::sin(a), 127.5 + 127.5 * std::sin(a + 2.094), 127.5 + 127.5 * std::sin(a + 4.189)};
                }
                paint(p, mode, c, 1.0);
            }
        }
    });
}

}  // namespace

int32_t lines(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Canvas cv{px, w, h, v[14], {}};
    Rng rng(v[3]);
    const Colour base = colourAt(v, 8);
    // The extra half pixel keeps a width value of 0 visible as a line one pixel wide; a value of 3
    // gives a half-width of 2.
    const double len = extent(v[5], w, h), half = extent(v[18], w, h) * 0.5 + 0.5;
    for (int32_t n = 0; n < count(v[4]); ++n) {
        const double x = rng.range(0, w), y = rng.range(0, h);
        // Drawn even when value 16 asks for free directions, so that switch does not remove a draw
        // here but adds one below.
        const double spread = std::clamp(v[7], 0, 180) * (rng.unit() * 2 - 1);
        const double deg = v[16] ? rng.range(0, 360) : v[6] + spread;
        const double a = deg * kPi / 180, l = len * rng.range(0.5, 1.0);
        const Colour c = v[15] ? randomColour(rng) : base;
        // The sine is subtracted because y grows downwards, so positive angles point up. An
        // opacity value of 0 or less means fully opaque, a convention the other shape generators
        // share except where noted.
        cv.capsule(x, y, x + std::cos(a) * l, y - std::sin(a) * l, half, c, v[17] > 0 ? pct(v[17]) : 1.0);
    }
    cv.render();
    return 1;
}

int32_t points(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Canvas cv{px, w, h, v[12], {}};
    Rng rng(v[3]);
    const Colour base = colourAt(v, 6);
    const double r = std::clamp(v[5], 0, 100) * 0.5 + 0.5;
    for (int32_t n = 0; n < count(v[4]); ++n) {
        const double x = rng.range(0, w), y = rng.range(0, h);
        const Colour c = v[13] ? randomColour(rng) : base;
        // Both ends are equal, so this is a disc, at half to full size. A size value of 7 gives r
        // = 4 and discs of radius 2 to 4.
        cv.capsule(x, y, x, y, r * rng.range(0.5, 1.0), c, v[14] > 0 ? pct(v[14]) : 1.0);
    }
    cv.render();
    return 1;
}

int32_t circles(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Canvas cv{px, w, h, v[14], {}};
    Rng rng(v[3]);
    const Colour base = colourAt(v, 8);
    // Value 5 is a diameter and is halved, while value 7 is already a radius: 100 and 20 give
    // radii from 20 to 50 on a large enough image. The minimum is held at or below the maximum so
    // the range stays in order.
    const double rmax = std::max(1.0, extent(v[5], w, h) * 0.5), rmin = std::min(rmax, double(std::clamp(v[7], 0, 1000)));
    const double t = std::max(1.0, extent(v[18], w, h));
    for (int32_t n = 0; n < count(v[4]); ++n) {
        const double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(rmin, rmax);
        const Colour c = v[15] ? randomColour(rng) : base;
        const double op = v[17] > 0 ? pct(v[17]) : 1.0;
        if (v[16]) cv.capsule(x, y, x, y, r, c, op);
        else cv.ring(x, y, r, t, c, op);
    }
    cv.render();
    return 1;
}

int32_t rectangles(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Canvas cv{px, w, h, v[14], {}};
    Rng rng(v[3]);
    const Colour base = colourAt(v, 8);
    const double mw = std::max(1.0, extent(v[5], w, h)), mh = std::max(1.0, extent(v[6], w, h));
    const double minSide = std::clamp(v[7], 0, 1000), t = std::max(1.0, extent(v[18], w, h));
    for (int32_t n = 0; n < count(v[4]); ++n) {
        const double x = rng.range(0, w), y = rng.range(0, h);
        // Each minimum is limited to its own side's maximum, so a large value 7 fixes the side at
        // that maximum. The rectangle is centred on the drawn position and may hang over the image
        // edge.
        const double rw = rng.range(std::min(minSide, mw), mw), rh = rng.range(std::min(minSide, mh), mh);
        const Colour c = v[15] ? randomColour(rng) : base;
        cv.box(x - rw * 0.5, y - rh * 0.5, x + rw * 0.5, y + rh * 0.5, t, v[16] != 0, c, v[17] > 0 ? pct(v[17]) : 1.0);
    }
    cv.render();
    return 1;
}

namespace {
// A Catmull-Rom curve through the points, as short capsules.
void curveThrough(Canvas& cv, const std::vector<double>& p, double half, Colour c, double op) {
    const size_t n = p.size() / 2;
    if (n < 2) return;
    // Indexes past either end repeat the end point, which supplies the missing neighbours of the
    // first and last span.
    auto P = [&](long i, int k) { return p[2 * static_cast<size_t>(std::clamp<long>(i, 0, long(n) - 1)) + k]; };
    for (size_t i = 0; i + 1 < n; ++i) {
        double px0 = P(i, 0), py0 = P(i, 1);
        constexpr int steps = 8;
        for (int s = 1; s <= steps; ++s) {
            const double t = double(s) / steps, t2 = t * t, t3 = t2 * t;
            auto cr = [&](int k) {
                const double a = P(long(i) - 1, k), b = P(i, k), cc = P(i + 1, k), d = P(i + 2, k);
                // At t = 1 this equals the span's end point, so the next span starts where this
                // one stopped.
                return 0.5 * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 + (-a + 3 * b - 3 * cc + d) * t3);
            };
            const double x = cr(0), y = cr(1);
            cv.capsule(px0, py0, x, y, half, c, op);
            px0 = x;
            py0 = y;
        }
    }
}
}  // namespace

int32_t splines(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Canvas cv{px, w, h, v[15], {}};
    Rng rng(v[3]);
    const Colour base = colourAt(v, 9);
    const int32_t pts = std::clamp(v[5], 2, 64);
    const double spread = std::max(4.0, extent(v[7], w, h)), half = extent(v[18], w, h) * 0.5 + 0.5;
    // The limit works out at 390 curves. With 64 points a curve has 63 spans of 8 capsules, so 390
    // * 504 = 196560 stays under the canvas limit and no curve is cut short.
    for (int32_t n = 0; n < std::min(count(v[4]), kMaxShapes / (8 * 64)); ++n) {
        std::vector<double> p;
        double x = rng.range(0, w), y = rng.range(0, h);
        for (int32_t k = 0; k < pts; ++k) {
            p.push_back(x);
            p.push_back(y);
            // A random walk: each point lies up to half the spread from the previous one on each
            // axis. The start lies in the image, but later points may leave it.
            x += rng.range(-spread, spread) * 0.5;
            y += rng.range(-spread, spread) * 0.5;
        }
        curveThrough(cv, p, half, v[16] ? randomColour(rng) : base, v[17] > 0 ? pct(v[17]) : 1.0);
    }
    cv.render();
    return 1;
}

int32_t worms(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Canvas cv{px, w, h, v[14], {}};
    Rng rng(v[3]);
    const Colour base = colourAt(v, 8);
    // Each step moves 2 pixels, so a length value of 100 gives 25 steps and a path of 50 pixels.
    const int32_t steps = std::clamp(v[5] / 4, 1, 2000);
    // The curl value is in tenths of a degree and limits the turn per step: 50 allows 5 degrees
    // either way.
    const double curl = std::clamp(v[6], 0, 3600) / 10.0 * kPi / 180, half = std::clamp(v[7], 0, 200) * 0.5 + 0.5;
    // Shares the shape limit among whole worms; at 2000 steps each, at most 100 are drawn.
    const int32_t worms = std::min(count(v[4]), kMaxShapes / steps);
    for (int32_t n = 0; n < worms; ++n) {
        double x = rng.range(0, w), y = rng.range(0, h), a = rng.range(0, 2 * kPi);
        const Colour c = v[15] ? randomColour(rng) : base;
        for (int32_t s = 0; s < steps; ++s) {
            // The turn adds to the current heading instead of replacing it, which makes the path
            // bend smoothly when the curl is small.
            a += rng.range(-curl, curl);
            const double nx = x + std::cos(a) * 2, ny = y + std::sin(a) * 2;
            cv.capsule(x, y, nx, ny, half, c, v[16] > 0 ? pct(v[16]) : 1.0);
            x = nx;
            y = ny;
        }
    }
    cv.render();
    return 1;
}

int32_t fibers(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Canvas cv{px, w, h, v[16], {}};
    Rng rng(v[3]);
    const Colour base = colourAt(v, 8);
    const int32_t steps = std::clamp(v[5] / 8, 1, 500);
    const double half = std::clamp(v[6], 0, 100) * 0.25 + 0.3, curl = std::clamp(v[7], 0, 100) * 0.004;
    // Unlike the other shape generators, an opacity value of 0 here means half opaque.
    const double vary = pct(v[11]), op = v[12] > 0 ? pct(v[12]) : 0.5;
    // The count follows the image area: value 4 is fibres per 2000 pixels, so 10 on a 400 x 300
    // image gives 601. The added 1 leaves one fibre even at 0, and the 64-bit product avoids
    // overflow on large images.
    const int64_t wanted = int64_t(std::clamp(v[4], 0, 1000)) * w * h / 2000 + 1;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(wanted, kMaxShapes / steps));
    for (int32_t k = 0; k < n; ++k) {
        // Fibres start heading roughly down the image, and some start up to 10 pixels above it so
        // they can enter from the top edge.
        double x = rng.range(0, w), y = rng.range(-10, h), a = kPi / 2 + rng.range(-0.3, 0.3);
        // One factor per fibre, applied to all three channels, so fibres differ in brightness but
        // keep the base colour's proportions.
        const double shade = 1.0 - vary * rng.unit();
        const Colour c{base.r * shade, base.g * shade, base.b * shade};
        for (int32_t s = 0; s < steps; ++s) {
            a += rng.range(-curl, curl) * 10;
            const double nx = x + std::cos(a) * 4, ny = y + std::sin(a) * 4;
            cv.capsule(x, y, nx, ny, half, c, op);
            x = nx;
            y = ny;
        }
    }
    cv.render();
    return 1;
}

namespace {
// Draws one segment, then calls itself for two thinner, shorter branches, one turned to each side
// of the segment. A parent is added before its children, so the children are painted over it. All
// calls share one random generator.
void branch(Canvas& cv, Rng& rng, double x, double y, double a, double len, double half, int depth, double spread,
            Colour c, double op) {
    // Depth falls by one per level, which bounds the recursion; the other tests stop early for
    // branches under a pixel long and for a full canvas.
    if (depth <= 0 || len < 1 || cv.shapes.size() >= static_cast<size_t>(kMaxShapes)) return;
    const double nx = x + std::cos(a) * len, ny = y - std::sin(a) * len;
    cv.capsule(x, y, nx, ny, half, c, op);
    const double turn = spread * kPi / 180;
    branch(cv, rng, nx, ny, a + turn * rng.range(0.6, 1.2), len * rng.range(0.6, 0.8), half * 0.7, depth - 1, spread, c, op);
    branch(cv, rng, nx, ny, a - turn * rng.range(0.6, 1.2), len * rng.range(0.6, 0.8), half * 0.7, depth - 1, spread, c, op);
}
}  // namespace

int32_t trees(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Canvas cv{px, w, h, v[15], {}};
    Rng rng(v[3]);
    const Colour base = colourAt(v, 9);
    // Value 19 adds a level for every 10: 50 gives depth 6, up to 63 segments per tree. The limit
    // of 12 allows up to 4095.
    const int depth = std::clamp(v[19] / 10 + 1, 1, 12);
    const double len = std::max(2.0, extent(v[5], w, h) * 0.25), half = std::clamp(v[6], 0, 100) * 0.5 + 0.5;
    const double spread = std::clamp(v[8], 0, 45) * 2.0 + 5, op = v[17] > 0 ? pct(v[17]) : 1.0;
    // Trees start in the bottom fifth of the image and lean up to 0.2 radians from upright.
    for (int32_t n = 0; n < std::min(count(v[4]), 2000); ++n)
        branch(cv, rng, rng.range(0, w), h - rng.range(0, h * 0.2), kPi / 2 + rng.range(-0.2, 0.2), len, half, depth,
               spread, v[16] ? randomColour(rng) : base, op);
    cv.render();
    return 1;
}

int32_t blobs(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    Rng rng(v[3]);
    const Colour base = colourAt(v, 7);
    // A lower limit than for shapes, because every pixel visits every blob.
    const int32_t n = std::min(count(v[4]), 4096);
    const double r = std::max(2.0, extent(v[5], w, h) * 0.5);
    struct Blob { double x, y, r; Colour c; };
    std::vector<Blob> b;
    // All blobs are drawn up before the parallel part, so the threads only read the list.
    for (int32_t k = 0; k < n; ++k) b.push_back({rng.range(0, w), rng.range(0, h), r * rng.range(0.4, 1.0), v[14] ? randomColour(rng) : base});
    // A metaball field: blobs melt together where they meet.
    parallel_rows(h, std::max(1, 4096 / w), [&](int r0, int r1) {
        for (int32_t y = r0; y < r1; ++y) {
            uint8_t* p = px + static_cast<int64_t>(y) * w * 4;
            for (int32_t x = 0; x < w; ++x, p += 4) {
                double f = 0, cr = 0, cg = 0, cb = 0;
                for (const Blob& o : b) {
                    const double d2 = ((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y)) / (o.r * o.r);
                    if (d2 >= 1) continue;
                    // Weight falls from 1 at the blob's centre to 0 at its radius. The weights of
                    // overlapping blobs add up.
                    const double k = (1 - d2) * (1 - d2);
                    f += k;
                    cr += o.c.r * k;
                    cg += o.c.g * k;
                    cb += o.c.b * k;
                }
                // Leaves pixels outside all blobs untouched and protects the divisions by f below.
                if (f <= 0) continue;
                // The edge is a ramp from a sum of 0.25 to 0.5. A lone blob therefore shows only
                // to about 71 % of its radius, and overlapping blobs bridge the gap where their
                // sums pass 0.25.
                const double a = std::clamp((f - 0.25) * 4, 0.0, 1.0);
                // The colour is the average of the blobs here, weighted by their strength, so
                // melted blobs shade into each other.
                paint(p, v[13], Colour{cr / f, cg / f, cb / f}, a);
            }
        }
    });
    return 1;
}

int32_t noise(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double cw = std::clamp(v[4], 1, 10000), ch = std::clamp(v[5], 1, 10000);
    const double amount = v[6] > 0 ? pct(v[6]) : 1.0;
    const uint32_t seed = static_cast<uint32_t>(v[3]);
    const Colour base = colourAt(v, 7);
    parallel_rows(h, std::max(1, 8192 / w), [&](int r0, int r1) {
        for (int32_t y = r0; y < r1; ++y) {
            uint8_t* p = px + static_cast<int64_t>(y) * w * 4;
            for (int32_t x = 0; x < w; ++x, p += 4) {
                // All pixels of one cell get the same indexes and so the same value: with a cell
                // width of 10, x = 25 falls in column 2. The value comes from cell and seed
                // instead of a running generator, so rows can be painted in any order.
                const int32_t gx = static_cast<int32_t>(x / cw), gy = static_cast<int32_t>(y / ch);
                Colour c;
                if (v[14]) c = {255 * lattice::unit(gx, gy, seed), 255 * lattice::unit(gx, gy, seed + 1), 255 * lattice::unit(gx, gy, seed + 2)};
                else {
                    const double t = lattice::unit(gx, gy, seed);
                    c = {base.r * t, base.g * t, base.b * t};
                }
                paint(p, v[13], c, amount);
            }
        }
    });
    return 1;
}

int32_t plasma(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const uint32_t seed = static_cast<uint32_t>(v[3]);
    const double rough = 0.35 + std::clamp(v[4], 0, 500) / 500.0 * 0.6;
    // One scale for both axes: the longer side spans 4 noise units and the shape of the noise is
    // not stretched.
    const double f = 4.0 / std::max(w, h);
    field(px, w, h, v[11], colourAt(v, 5), v[12] != 0,
          [&](int32_t x, int32_t y) { return lattice::fractal(x * f, y * f, seed, 7, rough) * 0.5 + 0.5; });
    return 1;
}

int32_t sinePlasma(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    // Value 3 counts half waves across the width, so 2 gives one full wave.
    const double fx = std::clamp(v[3], 0, 1000) * 2 * kPi / std::max(1, w) * 0.5;
    const double fy = std::clamp(v[4], 0, 1000) * 2 * kPi / std::max(1, h) * 0.5;
    // Phases in steps of 1/250 of a turn.
    const double px0 = v[5] * kPi / 125.0, py0 = v[6] * kPi / 125.0;
    field(px, w, h, v[13], colourAt(v, 7), false, [&](int32_t x, int32_t y) {
        const double s = std::sin(x * fx + px0) + std::sin(y * fy + py0) + std::sin((x * fx + y * fy) * 0.5) +
                         std::sin(std::sqrt(double(x) * x * fx * fx + double(y) * y * fy * fy) + px0 + py0);
        // The sum of four sines lies within -4..4, which this maps to 0..1.
        return s * 0.125 + 0.5;
    });
    return 1;
}

int32_t fractalPlasma(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const uint32_t seed = static_cast<uint32_t>(v[3]);
    const double f = 2.0 / std::max(w, h);
    field(px, w, h, v[10], colourAt(v, 4), v[11] != 0, [&](int32_t x, int32_t y) {
        // A second noise under another seed shifts the sampling position, forwards in x and
        // backwards in y, which bends the turbulence into swirls.
        const double warp = lattice::fractal(x * f, y * f, seed + 9, 4, 0.5);
        return lattice::turbulence(x * f + warp, y * f - warp, seed, 6);
    });
    return 1;
}

int32_t perlin(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const uint32_t seed = static_cast<uint32_t>(v[3]);
    const double sx = 1.0 / std::clamp(v[4], 1, 10000), sy = 1.0 / std::clamp(v[5], 1, 10000);
    const bool turb = v[13] != 0;
    field(px, w, h, v[12], colourAt(v, 6), false, [&](int32_t x, int32_t y) {
        // Values that the scaling pushes outside 0..1 are cut off by field.
        return turb ? lattice::turbulence(x * sx, y * sy, seed, 5) * 1.6 : lattice::fractal(x * sx, y * sy, seed, 5, 0.5) * 0.5 + 0.5;
    });
    return 1;
}

int32_t pattern(uint8_t* px, int32_t w, int32_t h, const int32_t* v) {
    const double cw = std::clamp(v[3], 1, 10000), ch = std::clamp(v[4], 1, 10000);
    const double line = std::clamp(v[12], 0, 10000) * 0.1 + 1;
    // The angle value is in steps of 4 degrees, so 45 is a half turn. The pattern turns about the
    // image's top left corner.
    const double a = v[5] * 4.0 * kPi / 180, cs = std::cos(a), sn = std::sin(a);
    const double op = v[11] > 0 ? pct(v[11]) : 1.0;
    const int32_t style = v[6];
    const bool invert = v[13] != 0;
    field(px, w, h, v[10], Colour{255, 255, 255}, false, [&](int32_t x, int32_t y) {
        const double u = x * cs + y * sn, t = -x * sn + y * cs;
        // Position within the cell. Using floor keeps it from going negative: u = -3 with a cell
        // width of 10 gives 7, so the pattern repeats evenly across the origin.
        const double fu = u - std::floor(u / cw) * cw, ft = t - std::floor(t / ch) * ch;
        double on;
        switch (style) {
        case 1: on = fu < line || ft < line; break;                                    // grid
        case 2: on = ((int64_t(std::floor(u / cw)) + int64_t(std::floor(t / ch))) & 1); break;  // checks
        case 3: on = std::hypot(fu - cw / 2, ft - ch / 2) < std::min(cw, ch) * 0.25 + line * 0.5; break;  // dots
        // Scales the vertical position to the cell's width, so the line runs from corner to corner
        // even in cells that are not square.
        case 4: on = std::fabs(fu - ft * cw / ch) < line; break;                       // diagonals
        default: on = fu < line; break;                                                // stripes
        }
        // The opacity dims the colour, not the coverage: at 50 an on pixel is painted as grey
        // 127.5 and an off pixel as black, both at full coverage through the mode.
        return (on != invert ? 1.0 : 0.0) * op;
    });
    return 1;
}

}  // namespace cvl::tk::generators
