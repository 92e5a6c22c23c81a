// The transforms of the inverse-mapping engine: each a map from a
// destination position to its source position.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/lattice_noise.h"
#include "toolkit/transforms.h"

namespace cvl::tk::transforms {

namespace {

// Builds the coordinate maps that warp an image. Each builder checks its arguments and returns an
// empty map for unusable ones, works out what does not depend on the position, and captures it by
// value in a lambda that make wraps, so the map does not need the caller's arguments afterwards.
// Maps run from destination to source, so effects read backwards: a factor below 1 on the distance
// from the centre magnifies, and a shift is subtracted. Several leave positions beyond their
// radius where they are, and their formulas reach no change at that rim so that no seam shows.
constexpr double kPi = 3.14159265358979323846;

// One NaN or infinite parameter would spread into the positions computed from it, so builders test
// them all up front.
bool finite(std::initializer_list<double> v) {
    for (double d : v)
        if (!std::isfinite(d)) return false;
    return true;
}

// A map written as a lambda that moves (x, y) in place.
template <class F>
InverseMap make(F f) {
    // The position is copied to the outputs first, so f can return true without touching them to
    // mean "unchanged". The lambda is not mutable, so f must be callable as const and cannot alter
    // its captured values between pixels.
    return [f](double x, double y, double& sx, double& sy) {
        sx = x;
        sy = y;
        return f(sx, sy);
    };
}

// The middle of a w x h image in pixel-centre coordinates, moved by (cx, cy).
struct Centre {
    // Width 5 has its middle at 2, on a pixel; width 4 at 1.5, between two pixels.
    double x, y;
    Centre(int32_t w, int32_t h, double cx, double cy) : x((w - 1) * 0.5 + cx), y((h - 1) * 0.5 + cy) {}
};

double wrapTo(double v, int32_t n) {
    // fmod keeps the sign of v, so a negative remainder is lifted by n: -1 with n = 5 gives 4. n
    // must not be 0, which the builders' size checks ensure.
    const double m = std::fmod(v, static_cast<double>(n));
    return m < 0 ? m + n : m;
}

}  // namespace

InverseMap elliptical(int32_t w, int32_t h, double rx, double ry, double cx, double cy,
                                      int32_t style) {
    if (w < 1 || h < 1 || !finite({rx, ry, cx, cy})) return nullptr;
    const Centre c(w, h, cx, cy);
    // A radius of at least 1 keeps the divisions below defined, and the sign is ignored.
    rx = std::max(1.0, std::fabs(rx));
    ry = std::max(1.0, std::fabs(ry));
    return make([=](double& x, double& y) {
        const double nx = (x - c.x) / rx, ny = (y - c.y) / ry;
        const double d = std::sqrt(nx * nx + ny * ny);
        // Stops the division by d at the exact centre and keeps asin within its domain.
        if (d >= 1.0 || d == 0.0) return true;
        // A sphere seen from the front: the radius on the surface is the arc.
        const double k = style == 1 ? (std::sin(d * kPi * 0.5) / d) : (std::asin(d) / (kPi * 0.5) / d);
        x = c.x + nx * k * rx;
        y = c.y + ny * k * ry;
        return true;
    });
}

InverseMap lens(int32_t w, int32_t h, double radius, double cx, double cy) {
    if (w < 1 || h < 1 || !finite({radius, cx, cy})) return nullptr;
    const Centre c(w, h, cx, cy);
    const double r = std::max(1.0, std::fabs(radius));
    return make([=](double& x, double& y) {
        const double dx = x - c.x, dy = y - c.y;
        const double d = std::sqrt(dx * dx + dy * dy) / r;
        if (d >= 1.0) return true;
        // Magnification 2 at the middle easing to 1 at the rim.
        const double k = 0.5 + 0.5 * d * d;
        x = c.x + dx * k;
        y = c.y + dy * k;
        return true;
    });
}

InverseMap marble(int32_t w, int32_t h, double scale, double tx, double ty) {
    if (w < 1 || h < 1 || !finite({scale, tx, ty})) return nullptr;
    // The lower bound of 0.5 keeps a scale of 0 from dividing by zero; f is then 2.
    const double f = 1.0 / std::max(0.5, std::fabs(scale) * 8.0);
    return make([=](double& x, double& y) {
        const double t = lattice::turbulence(x * f, y * f, 17u, 4);
        const double a = std::sin((x + y) * f * 2.0 + t * 6.0);
        // The sine lies in -1..1, so the move is at most a tenth of tx, and likewise of ty for y.
        x += a * tx * 0.1;
        y += std::cos((x - y) * f * 2.0 + t * 6.0) * ty * 0.1;
        return true;
    });
}

InverseMap perlinDisplacement(int32_t w, int32_t h, double scale, double ax, double ay,
                                              uint32_t seed) {
    if (w < 1 || h < 1 || !finite({scale, ax, ay})) return nullptr;
    const double f = 1.0 / std::max(1.0, std::fabs(scale));
    return make([=](double& x, double& y) {
        const double nx = lattice::fractal(x * f, y * f, seed, 3, 0.5);
        // The other axis samples the noise at another place and with another seed; with the same
        // field x and y would move in step, along one diagonal. Both values are taken before
        // either coordinate moves.
        const double ny = lattice::fractal(x * f + 37.1, y * f + 11.3, seed + 7u, 3, 0.5);
        x += nx * ax;
        y += ny * ay;
        return true;
    });
}

InverseMap offset(int32_t w, int32_t h, double dx, double dy, int32_t style) {
    if (w < 1 || h < 1 || !finite({dx, dy})) return nullptr;
    return make([=](double& x, double& y) {
        // Subtracting moves the picture by +dx, +dy, since the pixel at x shows what lay at x -
        // dx.
        x -= dx;
        y -= dy;
        if (style == 1) {
            // Pixel 0 covers -0.5..0.5, so the wrap is done with its left edge at 0. With w = 5
            // and dx = 1, x = 0 becomes -1, then 4.5 after wrapping, and reads pixel 4. Other
            // styles leave the position outside, where it takes the fill colour unless a later map
            // brings it back.
            x = wrapTo(x + 0.5, w) - 0.5;
            y = wrapTo(y + 0.5, h) - 0.5;
        }
        return true;
    });
}

InverseMap pinch(int32_t w, int32_t h, double radius, double amount, double cx, double cy) {
    if (w < 1 || h < 1 || !finite({radius, amount, cx, cy})) return nullptr;
    const Centre c(w, h, cx, cy);
    const double r = std::max(1.0, std::fabs(radius));
    const double a = std::clamp(amount, -100.0, 100.0) / 100.0;
    return make([=](double& x, double& y) {
        const double dx = x - c.x, dy = y - c.y;
        const double d = std::sqrt(dx * dx + dy * dy) / r;
        // At the centre the sine is 0, and a negative power of it would be infinite.
        if (d >= 1.0 || d == 0.0) return true;
        // With amount 100, d = 0.5 gives k = 1.41, which reads further out and draws the picture
        // inwards; -100 gives 0.71 and bulges it. Amount 0 gives 1, no change.
        const double k = std::pow(std::sin(kPi * 0.5 * d), -a);
        x = c.x + dx * k;
        y = c.y + dy * k;
        return true;
    });
}

InverseMap ripple(int32_t w, int32_t h, double radius, double wavelength, double amplitude,
                                  double cx, double cy, int32_t style) {
    if (w < 1 || h < 1 || !finite({radius, wavelength, amplitude, cx, cy})) return nullptr;
    const Centre c(w, h, cx, cy);
    const double r = std::max(1.0, std::fabs(radius));
    const double len = std::max(1.0, std::fabs(wavelength));
    return make([=](double& x, double& y) {
        const double dx = x - c.x, dy = y - c.y;
        const double dist = std::sqrt(dx * dx + dy * dy);
        // The centre has no direction to be pushed in, and dividing by dist would fail there.
        if (dist >= r || dist == 0.0) return true;
        // The last factor fades the ripple to nothing at the rim. With wavelength 20 and radius
        // 50, a distance of 5 is a quarter wave, so push is 0.9 of the amplitude.
        const double push = amplitude * std::sin(dist * 2.0 * kPi / len) * (1.0 - dist / r);
        if (style == 1) {
            // Style 1 pushes at right angles to the radius, so rings swing around the centre;
            // otherwise they move in and out along it.
            x += -dy / dist * push;
            y += dx / dist * push;
        } else {
            x += dx / dist * push;
            y += dy / dist * push;
        }
        return true;
    });
}

namespace {
// Shared by spin and spinWave: rotates each position about c by an angle that depends on its
// distance d, given in 0..1 as a part of r. r must be above 0, and angleAt should tend to 0 as d
// nears 1, or the turned disc would break off visibly from the still surroundings.
InverseMap turnAbout(const Centre& c, double r, std::function<double(double)> angleAt) {
    return make([=](double& x, double& y) {
        const double dx = x - c.x, dy = y - c.y;
        const double d = std::sqrt(dx * dx + dy * dy) / r;
        if (d >= 1.0) return true;
        const double a = angleAt(d);
        const double cs = std::cos(a), sn = std::sin(a);
        x = c.x + dx * cs - dy * sn;
        y = c.y + dx * sn + dy * cs;
        return true;
    });
}
}  // namespace

InverseMap spin(int32_t w, int32_t h, double radius, double degrees, double cx, double cy) {
    if (w < 1 || h < 1 || !finite({radius, degrees, cx, cy})) return nullptr;
    const double a = degrees * kPi / 180.0;
    // The squared falloff turns the centre by the full angle and half way out by a quarter of it:
    // 90 degrees becomes 22.5.
    return turnAbout(Centre(w, h, cx, cy), std::max(1.0, std::fabs(radius)),
                     [a](double d) { return a * (1.0 - d) * (1.0 - d); });
}

InverseMap spinWave(int32_t w, int32_t h, double radius, double degrees, double waves,
                                    double cx, double cy) {
    if (w < 1 || h < 1 || !finite({radius, degrees, waves, cx, cy})) return nullptr;
    const double a = degrees * kPi / 180.0, n = std::max(0.0, waves);
    // The sine passes through 2n + 1 half waves between centre and rim for a whole n, so even
    // waves = 0 gives one swing. It is 0 at the centre, and 1 - d brings the angle to 0 at the
    // rim.
    return turnAbout(Centre(w, h, cx, cy), std::max(1.0, std::fabs(radius)),
                     [a, n](double d) { return a * (1.0 - d) * std::sin(d * (n + 0.5) * 2.0 * kPi); });
}

InverseMap wave(int32_t w, int32_t h, double amplitude, double wavelength, int32_t style) {
    if (w < 1 || h < 1 || !finite({amplitude, wavelength})) return nullptr;
    const double len = std::max(1.0, std::fabs(wavelength));
    return make([=](double& x, double& y) {
        // Both shifts use the position as it came in; otherwise, when both axes move, the second
        // would follow the already shifted x. Style 0 moves x only, 1 moves y only, any other
        // both.
        const double ox = x, oy = y;
        if (style != 1) x = ox + amplitude * std::sin(oy * 2.0 * kPi / len);
        if (style != 0) y = oy + amplitude * std::sin(ox * 2.0 * kPi / len);
        return true;
    });
}

InverseMap wow(int32_t w, int32_t h, double radius, int32_t style) {
    if (w < 1 || h < 1 || !finite({radius})) return nullptr;
    const Centre c(w, h, 0, 0);
    const double r = std::max(1.0, std::fabs(radius));
    return make([=](double& x, double& y) {
        const double dx = x - c.x, dy = y - c.y;
        // Style 1 measures and scales along x only, style 2 along y only; any other works on the
        // round distance and both axes.
        const double d = style == 1 ? std::fabs(dx) / r : style == 2 ? std::fabs(dy) / r
                                                                      : std::sqrt(dx * dx + dy * dy) / r;
        // The factor climbs from 0.6 at the centre to 1 at the radius, then falls slowly to 0.9 at
        // twice the radius and stays there, so this map also moves positions outside its radius.
        // The two branches meet at 1 when d = 1.
        const double k = d < 1.0 ? 0.6 + 0.4 * d : 1.0 + 0.2 * std::min(1.0, d - 1.0) * -0.5;
        if (style != 2) x = c.x + dx * k;
        if (style != 1) y = c.y + dy * k;
        return true;
    });
}

InverseMap zigZag(int32_t w, int32_t h, double amplitude, int32_t count, int32_t style) {
    if (w < 1 || h < 1 || !finite({amplitude})) return nullptr;
    // At least one period, so the divisions below are defined. A height of 100 with count 4 gives
    // a zigzag every 25 rows.
    const int32_t n = std::max(1, count);
    const double periodX = static_cast<double>(w) / n, periodY = static_cast<double>(h) / n;
    // Triangle wave from -1 at t = 0 up to 1 at 0.5 and back. Subtracting the floor makes it
    // periodic for negative t too, which earlier maps in a chain can produce.
    auto tri = [](double t) { t -= std::floor(t); return t < 0.5 ? 4 * t - 1 : 3 - 4 * t; };
    return make([=](double& x, double& y) {
        const double ox = x, oy = y;
        if (style != 1) x = ox + amplitude * tri(oy / periodY);
        if (style != 0) y = oy + amplitude * tri(ox / periodX);
        return true;
    });
}

InverseMap randomJitter(int32_t w, int32_t h, double amount, uint32_t seed) {
    if (w < 1 || h < 1 || !finite({amount})) return nullptr;
    const double a = std::fabs(amount);
    return make([=](double& x, double& y) {
        // The cell is fixed before x or y moves, so both lookups below use the same one.
        const int32_t ix = static_cast<int32_t>(std::lround(x)), iy = static_cast<int32_t>(std::lround(y));
        // A noise value u becomes (2u - 1) * a: 0 moves by -a, 0.5 not at all, 1 by +a. The y line
        // alters the seed so that the axes are looked up separately.
        x += (lattice::unit(ix, iy, seed) * 2.0 - 1.0) * a;
        y += (lattice::unit(ix, iy, seed ^ 0x5bd1e995u) * 2.0 - 1.0) * a;
        return true;
    });
}

namespace {
// Shifts positions along the slope of a grey picture, which it copies so that the caller's buffer
// is not needed after construction.
class BumpMap {
public:
    BumpMap(int32_t w, int32_t h, double strength, const uint8_t* g, int32_t stride)
        : w_(w), h_(h), k_(strength / 255.0), grey_(static_cast<size_t>(w) * h) {
        // Rows are packed on copying: the caller's stride, padding included, is dropped and w_
        // takes its place as the row step.
        for (int32_t y = 0; y < h; ++y)
            std::copy(g + static_cast<int64_t>(y) * stride, g + static_cast<int64_t>(y) * stride + w,
                      grey_.begin() + static_cast<int64_t>(y) * w);
    }
    bool map(double& x, double& y) const {
        const int32_t ix = std::clamp(static_cast<int32_t>(std::lround(x)), 0, w_ - 1);
        const int32_t iy = std::clamp(static_cast<int32_t>(std::lround(y)), 0, h_ - 1);
        // Neighbours past the border repeat it, so at ix = 0 the left neighbour is the pixel
        // itself.
        auto g = [&](int32_t xx, int32_t yy) {
            return static_cast<double>(grey_[static_cast<size_t>(std::clamp(yy, 0, h_ - 1)) * w_ +
                                             std::clamp(xx, 0, w_ - 1)]);
        };
        // Half the difference of the two neighbours is the slope per pixel. A jump from 0 to 255
        // across them moves the position by half of strength, because k_ holds strength / 255.
        x += (g(ix + 1, iy) - g(ix - 1, iy)) * 0.5 * k_;
        y += (g(ix, iy + 1) - g(ix, iy - 1)) * 0.5 * k_;
        return true;
    }

private:
    int32_t w_, h_;
    double k_;
    std::vector<uint8_t> grey_;
};

// The projective map of the unit square (u, v) onto a quadrilateral with
// corners (0,0) -> p0, (1,0) -> p1, (1,1) -> p2, (0,1) -> p3, as a 3 x 3 matrix.
bool squareToQuad(const double q[8], double m[9]) {
    const double x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3], x2 = q[4], y2 = q[5], x3 = q[6], y3 = q[7];
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    // Both sums are zero for a parallelogram, where no perspective is needed and the bottom row
    // stays 0, 0, 1. One of zero area passes too; for the destination invert3 then turns it down.
    if (std::fabs(sx) < 1e-12 && std::fabs(sy) < 1e-12) {
        m[0] = x1 - x0; m[1] = x3 - x0; m[2] = x0;
        m[3] = y1 - y0; m[4] = y3 - y0; m[5] = y0;
        m[6] = 0; m[7] = 0; m[8] = 1;
        return true;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double det = dx1 * dy2 - dx2 * dy1;
    // det is zero when p1, p2 and p3 lie on one line, and g and hh have no solution.
    if (std::fabs(det) < 1e-12) return false;
    // g and hh are chosen so that (1,1) lands on p2. For corners (0,0), (4,0), (3,2), (1,2) they
    // are 0 and 1, and (1,1) gives (6 / 2, 4 / 2) = (3, 2).
    const double g = (sx * dy2 - dx2 * sy) / det, hh = (dx1 * sy - sx * dy1) / det;
    m[0] = x1 - x0 + g * x1; m[1] = x3 - x0 + hh * x3; m[2] = x0;
    m[3] = y1 - y0 + g * y1; m[4] = y3 - y0 + hh * y3; m[5] = y0;
    m[6] = g; m[7] = hh; m[8] = 1;
    return true;
}

bool invert3(const double m[9], double r[9]) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    // A determinant this near zero means the quadrilateral has collapsed, and dividing by it would
    // give meaningless entries.
    if (std::fabs(det) < 1e-15 || !std::isfinite(det)) return false;
    const double k = 1.0 / det;
    // The inverse as the transposed cofactors over the determinant; r is written while m is read,
    // so the two must be separate arrays.
    r[0] = (m[4] * m[8] - m[5] * m[7]) * k; r[1] = (m[2] * m[7] - m[1] * m[8]) * k;
    r[2] = (m[1] * m[5] - m[2] * m[4]) * k; r[3] = (m[5] * m[6] - m[3] * m[8]) * k;
    r[4] = (m[0] * m[8] - m[2] * m[6]) * k; r[5] = (m[2] * m[3] - m[0] * m[5]) * k;
    r[6] = (m[3] * m[7] - m[4] * m[6]) * k; r[7] = (m[1] * m[6] - m[0] * m[7]) * k;
    r[8] = (m[0] * m[4] - m[1] * m[3]) * k;
    return true;
}

// Goes from destination to source through the unit square: inv_ takes the destination to (u, v),
// from_ takes (u, v) to the source.
class Quad {
public:
    Quad(const double a[9], const double toInv[9]) {
        std::copy(a, a + 9, from_);
        std::copy(toInv, toInv + 9, inv_);
    }
    bool map(double& x, double& y) const {
        const double w = inv_[6] * x + inv_[7] * y + inv_[8];
        // The divisor vanishes on the line the perspective sends to infinity, so positions there
        // read nothing.
        if (std::fabs(w) < 1e-12) return false;
        const double u = (inv_[0] * x + inv_[1] * y + inv_[2]) / w;
        const double v = (inv_[3] * x + inv_[4] * y + inv_[5]) / w;
        constexpr double e = 1e-9;
        // Outside the unit square means outside the destination quadrilateral, which takes the
        // fill colour. The small margin keeps edge pixels that rounding puts just past 0 or 1.
        if (u < -e || v < -e || u > 1 + e || v > 1 + e) return false;
        const double ww = from_[6] * u + from_[7] * v + from_[8];
        if (std::fabs(ww) < 1e-12) return false;
        x = (from_[0] * u + from_[1] * v + from_[2]) / ww;
        y = (from_[3] * u + from_[4] * v + from_[5]) / ww;
        return true;
    }

private:
    double from_[9], inv_[9];
};
}  // namespace

InverseMap bumpMap(int32_t w, int32_t h, double strength, const uint8_t* grey,
                                   int32_t greyStride) {
    // The stride test also refuses negative strides, so rows must run forwards through the buffer.
    if (w < 1 || h < 1 || !grey || greyStride < w || !finite({strength})) return nullptr;
    BumpMap m(w, h, strength, grey, greyStride);
    // The grey plane lives inside the map, so copying the map copies the whole plane.
    return make([m = std::move(m)](double& x, double& y) { return m.map(x, y); });
}

InverseMap quadrilateral(const double from[8], const double to[8]) {
    if (!from || !to) return nullptr;
    for (int i = 0; i < 8; ++i)
        if (!std::isfinite(from[i]) || !std::isfinite(to[i])) return nullptr;
    // Corners come as top-left, bottom-left, top-right, bottom-right; the
    // square's order is (0,0), (1,0), (1,1), (0,1).
    auto order = [](const double* p, double* q) {
        // Square corner i takes point idx[i]: corner 1 is the third point, at p[4] and p[5].
        // Taking the points in their given order would cross the sides of the quadrilateral.
        const int idx[4] = {0, 2, 3, 1};
        for (int i = 0; i < 4; ++i) { q[2 * i] = p[2 * idx[i]]; q[2 * i + 1] = p[2 * idx[i] + 1]; }
    };
    double f[8], t[8], mf[9], mt[9], inv[9];
    order(from, f);
    order(to, t);
    // Only the destination matrix is inverted, since mapping starts from a destination position.
    if (!squareToQuad(f, mf) || !squareToQuad(t, mt) || !invert3(mt, inv)) return nullptr;
    const Quad q(mf, inv);
    return make([q](double& x, double& y) { return q.map(x, y); });
}

InverseMap rotate(int32_t w, int32_t h, double degrees, double scalePercent) {
    if (w < 1 || h < 1 || !finite({degrees, scalePercent})) return nullptr;
    const Centre c(w, h, 0, 0);
    const double a = std::fmod(degrees, 360.0) * kPi / 180.0;
    // The scale is inverted because positions are read back: 200 percent gives 0.5, stepping half
    // as far through the source. Zero or less means no scaling.
    const double s = scalePercent > 0 ? 100.0 / scalePercent : 1.0;
    const double cs = std::cos(a) * s, sn = std::sin(a) * s;
    return make([=](double& x, double& y) {
        const double dx = x - c.x, dy = y - c.y;
        x = c.x + dx * cs - dy * sn;
        y = c.y + dx * sn + dy * cs;
        return true;
    });
}

InverseMap twirl(int32_t w, int32_t h, double degrees, double radiusPercent, double twist,
                                 int32_t wrap) {
    if (w < 1 || h < 1 || !finite({degrees, radiusPercent, twist})) return nullptr;
    const Centre c(w, h, 0, 0);
    // The distance from the middle to the outer corner of the image, so 100 percent covers all of
    // it.
    const double full = std::sqrt(c.x * c.x + c.y * c.y) + 0.5;
    const double r = std::max(1.0, full * std::clamp(radiusPercent, 1.0, 100.0) / 100.0);
    const double a = degrees * kPi / 180.0, k = std::max(1.0, twist);
    // The cosine and sine of the turn a * (1 - d)^e over the distance d in
    // [0, 1], tabled finely enough that linear steps between entries move no
    // sample measurably (the turn changes by under 1e-3 radians a step).
    constexpr int kSteps = 1 << 16;
    // Cosine and sine sit side by side, two values an entry. The table is shared, so copies of the
    // map do not repeat it, and it is not written after the loop below.
    auto turn = std::make_shared<std::vector<double>>(2 * (kSteps + 2));
    for (int s = 0; s <= kSteps + 1; ++s) {
        // The exponent is 1 for twist 1 and 2 for twist 11: half way out the turn is a half of the
        // angle or a quarter. The max keeps the base from going negative in the spare last entry.
        const double t = a * std::pow(std::max(0.0, 1.0 - static_cast<double>(s) / kSteps), k * 0.1 + 0.9);
        (*turn)[2 * s] = std::cos(t);
        (*turn)[2 * s + 1] = std::sin(t);
    }
    return make([=](double& x, double& y) {
        const double dx = x - c.x, dy = y - c.y;
        const double d = std::sqrt(dx * dx + dy * dy) / r;
        if (d < 1.0) {
            const double at = d * kSteps;
            const int s = static_cast<int>(at);
            // d below 1 keeps s at kSteps - 1 or less, so the next entry, read through e[2] and
            // e[3], always exists.
            const double f = at - s, *e = turn->data() + 2 * s;
            const double cs = e[0] + (e[2] - e[0]) * f, sn = e[1] + (e[3] - e[1]) * f;
            x = c.x + dx * cs - dy * sn;
            y = c.y + dx * sn + dy * cs;
        }
        // Wrapping also applies outside the turned disc, so positions an earlier map pushed out
        // come back as well.
        if (wrap) { x = wrapTo(x + 0.5, w) - 0.5; y = wrapTo(y + 0.5, h) - 0.5; }
        return true;
    });
}

InverseMap push(double fromX, double fromY, double toX, double toY) {
    if (!finite({fromX, fromY, toX, toY})) return nullptr;
    const double vx = toX - fromX, vy = toY - fromY;
    // Reaching twice the length of the drag keeps the shift changing by less than one pixel per
    // pixel, so the picture stretches without folding over itself. The minimum of 8 avoids
    // dividing by zero when both points coincide.
    const double r = std::max(8.0, 2.0 * std::sqrt(vx * vx + vy * vy));
    return make([=](double& x, double& y) {
        const double dx = x - toX, dy = y - toY;
        const double q = (dx * dx + dy * dy) / (r * r);
        if (q >= 1.0) return true;
        // At the target k is 1 and the position reads exactly the starting point. For a drag of 10
        // pixels r is 20; 10 pixels from the target k is 0.5625, a shift of about 5.6.
        const double k = (1.0 - q) * (1.0 - q);
        x -= vx * k;
        y -= vy * k;
        return true;
    });
}

InverseMap edgeWrap(int32_t w, int32_t h, int32_t style) {
    if (w < 1 || h < 1) return nullptr;
    return make([=](double& x, double& y) {
        // Meant to follow the maps that may leave the image, as it can only bring back what they
        // have already moved. Style 0 tiles the picture.
        if (style == 0) {
            x = wrapTo(x + 0.5, w) - 0.5;
            y = wrapTo(y + 0.5, h) - 0.5;
        } else if (style == 1) {
            auto m = [](double v, int32_t n) {
                // Mirrors over a period of 2n with the edge pixel repeated: for n = 5, v = 5 gives
                // p = 5.5, then 10 - 5.5 - 0.5 = 4.
                const double p = wrapTo(v + 0.5, 2 * n);
                return (p < n ? p : 2 * n - p) - 0.5;
            };
            x = m(x, w);
            y = m(y, h);
        } else {
            // Holds positions between the first and last pixel centres, so the border colour runs
            // outwards.
            x = std::clamp(x, 0.0, w - 1.0);
            y = std::clamp(y, 0.0, h - 1.0);
        }
        return true;
    });
}

}  // namespace cvl::tk::transforms
