// Drawing-media looks: stipple, scribble, crackle, halftone, mosaic and
// fingerprint.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel.h"
#include "toolkit/artistic.h"
#include "toolkit/lattice_noise.h"

namespace cvl::tk {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Aims at about 16384 pixels per task: a width of 640 gives 25 rows, and widths above 16384 give
// one row. The inner max keeps a width of 0 from dividing by zero.
int grainFor(int32_t w) { return std::max(1, 16384 / std::max(1, w)); }

// The shared precondition of stipple, scribble and crackle. Three channels are needed because
// their loops write out[0] to out[2], and the same buffer is refused because stipple and crackle
// read source pixels away from the one being written.
bool pair(const View& src, const View& dst) {
    return src.usable() && dst.usable() && src.sameSize(dst) && src.channels >= 3 && src.px != dst.px;
}

// The half is added before the clamp so that the truncating cast rounds to nearest: 99.6 becomes
// 100.1 and then 100, while -3 ends at 0.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

}  // namespace

bool stipple(const View& src, const View& dst, int32_t density, int32_t style, int32_t dotSize,
             uint32_t seed) {
    if (!pair(src, dst)) return false;
    const int32_t ch = src.channels, k = std::clamp(dotSize, 1, 16);
    // Density 50 is neutral at d = 1, and 100 doubles the chance of ink.
    const double d = std::clamp(density, 0, 100) / 50.0;
    parallel_rows(src.h, grainFor(src.w), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* in = src.row(y);
            uint8_t* out = dst.row(y);
            for (int32_t x = 0; x < src.w; ++x, in += ch, out += ch) {
                // One decision per dot cell, taken from the cell's first pixel.
                const int32_t cx = x / k * k, cy = y / k * k;
                // The cell's first row may lie in another task's band, which does no harm because
                // the source is only read.
                const uint8_t* c = src.row(cy) + static_cast<int64_t>(cx) * ch;
                const double dark = 1.0 - luma8(c) / 255.0;
                // The chance of ink grows mainly with the square of darkness, so light areas stay
                // sparse. With d = 1 a half-dark cell gets 0.25 + 0.05 = 0.30. The draw is keyed
                // by the cell corner and not the pixel, so all pixels of a dot agree, whichever
                // task computes them.
                const bool ink = lattice::unit(cx, cy, seed) < std::min(1.0, dark * dark * d + dark * 0.1 * d);
                // Style 1 inks with the sampled colour of the cell, so a dot is flat; other styles
                // ink in black.
                for (int i = 0; i < 3; ++i) out[i] = ink ? (style == 1 ? c[i] : 0) : 255;
                if (ch == 4) out[3] = in[3];
            }
        }
    });
    return true;
}

bool scribble(const View& src, const View& dst, int32_t style, bool colour, int32_t amount, uint32_t seed) {
    if (!pair(src, dst)) return false;
    const int32_t ch = src.channels;
    const double strength = std::clamp(amount, 0, 100) / 100.0;
    constexpr double period = 6.0;
    parallel_rows(src.h, grainFor(src.w), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* in = src.row(y);
            uint8_t* out = dst.row(y);
            for (int32_t x = 0; x < src.w; ++x, in += ch, out += ch) {
                const double dark = (1.0 - luma8(in) / 255.0) * strength;
                // A wobble along the strokes so the hatching looks drawn.
                const double wob = lattice::perlin(x * 0.05, y * 0.05, seed) * 1.5;
                // Tells whether coordinate u falls on a stroke, with one stroke every `period`
                // units. The stroke's share of the period follows darkness: at dark = 0.5 it is
                // 0.45, and even full black leaves a tenth as paper. Using floor keeps the
                // fraction in [0, 1) when x - y is negative: -3 with no wobble gives f = -0.5 and
                // a fraction of 0.5.
                auto line = [&](double u) {
                    const double f = (u + wob) / period;
                    return (f - std::floor(f)) < dark * 0.9;
                };
                bool ink = false;
                switch (style) {
                case 1: ink = line(x - y); break;
                // Cross-hatching: the second direction joins in only above 0.45 darkness, shifted
                // by 3, half a period.
                case 2: ink = line(x + y) || (dark > 0.45 && line(x - y + 3)); break;
                case 3: ink = line(y); break;
                default: ink = line(x + y); break;
                }
                // Coloured ink is the pixel's own colour at half value, so strokes stay darker
                // than the image under them.
                for (int i = 0; i < 3; ++i) out[i] = ink ? (colour ? in[i] / 2 : 0) : 255;
                if (ch == 4) out[3] = in[3];
            }
        }
    });
    return true;
}

bool crackle(const View& src, const View& dst, int32_t style, int32_t cell, bool lightCracks, uint32_t seed) {
    if (!pair(src, dst)) return false;
    const int32_t ch = src.channels, c = std::max(4, cell);
    // Places one seed in each lattice cell, kept within 0.15 to 0.85 of its width: with c = 10,
    // cell 2 has px between 21.5 and 28.5. The result depends only on the cell and the seed, so
    // neighbouring pixels and tasks find the same points. The xor gives y a draw separate from x.
    auto seedPoint = [&](int32_t gx, int32_t gy, double& px, double& py) {
        px = (gx + 0.15 + 0.7 * lattice::unit(gx, gy, seed)) * c;
        py = (gy + 0.15 + 0.7 * lattice::unit(gx, gy, seed ^ 0xA511E9B3u)) * c;
    };
    parallel_rows(src.h, grainFor(src.w), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* in = src.row(y);
            uint8_t* out = dst.row(y);
            const int32_t gy = y / c;
            for (int32_t x = 0; x < src.w; ++x, in += ch, out += ch) {
                const int32_t gx = x / c;
                // The nearest and second nearest seeds, with squared distances. The 3 by 3 search
                // below covers nine cells, including ones outside the image, so both starting
                // values are replaced even at a border.
                double d1 = 1e30, d2 = 1e30, n1x = x, n1y = y, n2x = x, n2y = y;
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i) {
                        double px, py;
                        seedPoint(gx + i, gy + j, px, py);
                        const double d = (px - x) * (px - x) + (py - y) * (py - y);
                        if (d < d1) {
                            // The old nearest has to move down to second place before it is
                            // overwritten, or the bisector would be measured against the wrong
                            // seed.
                            d2 = d1; n2x = n1x; n2y = n1y;
                            d1 = d; n1x = px; n1y = py;
                        } else if (d < d2) {
                            d2 = d; n2x = px; n2y = py;
                        }
                    }
                // Distance to the bisector of the two nearest seeds.
                const double ex = n2x - n1x, ey = n2y - n1y, len = std::sqrt(ex * ex + ey * ey);
                // Dividing the difference of squares by twice the seed spacing gives pixels. With
                // seeds at 0 and 10 and a pixel at 4, (36 - 16) / 20 = 1, the distance to the
                // midpoint 5. Coinciding seeds have no bisector, so the large value means no
                // crack.
                const double edge = len > 0 ? (d2 - d1) / (2.0 * len) : 1e9;
                // Full strength up to half a pixel from the bisector, fading to nothing at 1.5
                // pixels.
                const double crack = std::clamp(1.5 - edge, 0.0, 1.0);
                const uint8_t* base = in;
                if (style == 1) {
                    // Style 1 paints the whole cell with the source colour at its seed. Seeds of
                    // border cells can lie outside the image, hence the clamps.
                    const int32_t sx = std::clamp(static_cast<int32_t>(n1x), 0, src.w - 1);
                    const int32_t sy = std::clamp(static_cast<int32_t>(n1y), 0, src.h - 1);
                    base = src.row(sy) + static_cast<int64_t>(sx) * ch;
                }
                for (int k = 0; k < 3; ++k) {
                    const double v = base[k];
                    // A light crack goes at most 80% of the way to white and a dark one removes at
                    // most 70%: at full strength 100 becomes 224 or 30.
                    out[k] = toByte(lightCracks ? v + (255 - v) * crack * 0.8 : v * (1.0 - crack * 0.7));
                }
                if (ch == 4) out[3] = in[3];
            }
        }
    });
    return true;
}

bool halftone(const View& img, int32_t cell, bool colour) {
    if (!img.usable() || img.channels < 3) return false;
    const int32_t W = img.w, H = img.h, ch = img.channels, c = std::max(1, cell);
    // The image is rewritten in place while each pixel samples its screen cell's centre, which may
    // already have been overwritten, so all reads go to this copy. It is packed without row
    // padding, which is why it is filled row by row.
    std::vector<uint8_t> copy(static_cast<size_t>(W) * H * ch);
    for (int32_t y = 0; y < H; ++y) std::memcpy(copy.data() + static_cast<size_t>(y) * W * ch, img.row(y), size_t(W) * ch);
    // Centres of rotated cells near the border can fall outside the image; they take the nearest
    // edge pixel.
    auto at = [&](int32_t x, int32_t y) {
        return copy.data() + (static_cast<size_t>(std::clamp(y, 0, H - 1)) * W + std::clamp(x, 0, W - 1)) * ch;
    };
    // Each colour channel has its own screen angle, so the three dot grids do not coincide.
    const double angles[3] = {15.0, 75.0, 0.0};
    parallel_rows(H, grainFor(W), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* out = img.row(y);
            for (int32_t x = 0; x < W; ++x, out += ch) {
                // Coverage of the dot of the screen cell this pixel lies in.
                auto cover = [&](double deg, int k) {
                    const double a = deg * kPi / 180.0, cs = std::cos(a), sn = std::sin(a);
                    // The pixel centre is turned into the screen's axes, where cells are plain
                    // squares. The cell centre is found there with floor and turned back to pick
                    // the sample. Every pixel of a cell thus sees the same darkness, and its dot
                    // comes out whole.
                    const double u = (x + 0.5) * cs + (y + 0.5) * sn, v = -(x + 0.5) * sn + (y + 0.5) * cs;
                    const double cu = (std::floor(u / c) + 0.5) * c, cv = (std::floor(v / c) + 0.5) * c;
                    const int32_t sx = static_cast<int32_t>(std::floor(cu * cs - cv * sn));
                    const int32_t sy = static_cast<int32_t>(std::floor(cu * sn + cv * cs));
                    const uint8_t* p = at(sx, sy);
                    const double dark = 1.0 - (k < 0 ? luma8(p) : p[k]) / 255.0;
                    // Black dots up to half cover, then white dots on black,
                    // so that the inked area follows the darkness all the way.
                    const double dist = std::hypot(u - cu, v - cv);
                    // A circle of radius sqrt(dark / pi) * c has the area dark * c * c. At dark =
                    // 0.5 and c = 10 the radius is about 3.99, still inside the half cell of 5, so
                    // dots do not get cut off. The added 0.5 makes a soft edge one pixel wide.
                    if (dark <= 0.5) return std::clamp(std::sqrt(dark / kPi) * c - dist + 0.5, 0.0, 1.0);
                    return 1.0 - std::clamp(std::sqrt((1.0 - dark) / kPi) * c - dist + 0.5, 0.0, 1.0);
                };
                if (colour) {
                    for (int k = 0; k < 3; ++k) out[k] = toByte(255.0 * (1.0 - cover(angles[k], k)));
                } else {
                    const uint8_t g = toByte(255.0 * (1.0 - cover(45.0, -1)));
                    out[0] = out[1] = out[2] = g;
                }
            }
        }
    });
    return true;
}

// Averages in place without a copy: a cell is summed completely before it is written, and tasks
// are split by rows of cells, so no cell is shared between two of them.
bool mosaic(const View& img, int32_t cell) {
    if (!img.usable()) return false;
    const int32_t W = img.w, H = img.h, ch = img.channels, c = std::max(1, cell);
    const int32_t cellRows = (H + c - 1) / c;
    parallel_rows(cellRows, std::max(1, 16384 / std::max(1, W * c)), [&](int r0, int r1) {
        std::vector<int64_t> sum(ch);
        for (int32_t cr = r0; cr < r1; ++cr) {
            // Cells at the far edges are cut to the image, and n below counts their real pixels:
            // with H = 10 and c = 4 the third row of cells has only rows 8 and 9.
            const int32_t ya = cr * c, yb = std::min(H, ya + c);
            for (int32_t xa = 0; xa < W; xa += c) {
                const int32_t xb = std::min(W, xa + c);
                std::fill(sum.begin(), sum.end(), 0);
                for (int32_t y = ya; y < yb; ++y) {
                    const uint8_t* p = img.row(y) + static_cast<int64_t>(xa) * ch;
                    for (int32_t x = xa; x < xb; ++x, p += ch)
                        for (int32_t k = 0; k < ch; ++k) sum[k] += p[k];
                }
                const int64_t n = static_cast<int64_t>(xb - xa) * (yb - ya);
                for (int32_t y = ya; y < yb; ++y) {
                    uint8_t* p = img.row(y) + static_cast<int64_t>(xa) * ch;
                    for (int32_t x = xa; x < xb; ++x, p += ch)
                        for (int32_t k = 0; k < ch; ++k) p[k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
                }
            }
        }
    });
    return true;
}

bool fingerprint(const View& g, const View& out, double spacing, int32_t twist, bool invert) {
    if (!g.usable() || !out.usable() || !g.sameSize(out) || g.channels != 1 || g.px == out.px) return false;
    const double s = std::max(2.0, spacing);
    const double cx = g.w * 0.5, cy = g.h * 0.55, tw = std::clamp(twist, 0, 10) * 0.15;
    parallel_rows(g.h, grainFor(g.w), [&](int y0, int y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* in = g.row(y);
            uint8_t* o = out.row(y);
            for (int32_t x = 0; x < g.w; ++x) {
                // Dividing by 0.8 stretches horizontal distance, so the rings are ovals narrower
                // than they are tall.
                const double dx = (x - cx) / 0.8, dy = y - cy;
                const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
                // Phase counts ridges outward, one per s pixels. The sine term bends them by at
                // most tw spacings, which is 1.5 at the largest twist.
                const double phase = (r + tw * s * std::sin(a * 2.0 + r / (s * 6.0))) / s;
                const double ridge = 0.5 + 0.5 * std::cos(phase * 2.0 * kPi);
                const double dark = 1.0 - in[x] / 255.0;
                // Darkness widens the lines: white paper inks where ridge < 0.25, a third of each
                // period, and black where ridge < 0.85, about three quarters.
                const bool ink = ridge < 0.25 + dark * 0.6;
                o[x] = (ink != invert) ? 0 : 255;
            }
        }
    });
    return true;
}

}  // namespace cvl::tk
