// Directional blurs: every output pixel is the mean of bilinear samples
// taken along a path through it (a line, an arc about a centre, or a ray
// towards a centre).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "toolkit/smooth.h"

namespace cvl::tk {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMaxSamples = 128;

// Adds the bilinear sample at (x, y), edges clamped, to acc.
void addSample(const View& v, double x, double y, double* acc) {
    x = std::clamp(x, 0.0, double(v.w - 1));
    y = std::clamp(y, 0.0, double(v.h - 1));
    const int32_t x0 = int32_t(x), y0 = int32_t(y);
    const int32_t x1 = std::min(x0 + 1, v.w - 1), y1 = std::min(y0 + 1, v.h - 1);
    const double ax = x - x0, ay = y - y0;
    const int32_t ch = v.channels;
    const uint8_t* p00 = v.row(y0) + int64_t(x0) * ch;
    const uint8_t* p01 = v.row(y0) + int64_t(x1) * ch;
    const uint8_t* p10 = v.row(y1) + int64_t(x0) * ch;
    const uint8_t* p11 = v.row(y1) + int64_t(x1) * ch;
    const double w00 = (1 - ax) * (1 - ay), w01 = ax * (1 - ay), w10 = (1 - ax) * ay, w11 = ax * ay;
    for (int32_t c = 0; c < ch; ++c) acc[c] += w00 * p00[c] + w01 * p01[c] + w10 * p10[c] + w11 * p11[c];
}

// path(x, y, samples) -> number of samples n and fills positions; the mean
// of those samples is mixed with the input by strength.
template <class Path>
bool alongPaths(const View& src, const View& dst, uint32_t mask, double strength, Path path) {
    if (!src.usable() || !dst.usable() || !src.sameSize(dst) || src.px == dst.px) return false;
    const int32_t ch = src.channels;
    const double k = std::clamp(strength, 0.0, 1.0);
    parallel_rows(src.h, rowGrain(src.w, 1 << 12), [&](int32_t y0, int32_t y1) {
        std::vector<double> acc(static_cast<size_t>(ch));
        std::vector<double> px(kMaxSamples), py(kMaxSamples);
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* s = src.row(y);
            uint8_t* d = dst.row(y);
            for (int32_t x = 0; x < src.w; ++x) {
                const int32_t n = path(x, y, px.data(), py.data());
                std::fill(acc.begin(), acc.end(), 0.0);
                for (int32_t i = 0; i < n; ++i) addSample(src, px[i], py[i], acc.data());
                for (int32_t c = 0; c < ch; ++c) {
                    const int32_t i = x * ch + c;
                    if (!((mask >> c) & 1) || n <= 0) {
                        d[i] = s[i];
                        continue;
                    }
                    const double v = s[i] + (acc[c] / n - s[i]) * k;
                    d[i] = uint8_t(std::clamp(v + 0.5, 0.0, 255.0));
                }
            }
        }
    });
    return true;
}

int32_t samplesFor(double length) {
    return std::clamp(int32_t(std::ceil(std::fabs(length))) + 1, 1, kMaxSamples);
}

// Positions along a segment from (x, y) + a * dir to (x, y) + b * dir.
int32_t segment(double x, double y, double dx, double dy, double a, double b, double* px, double* py) {
    const int32_t n = samplesFor(b - a);
    for (int32_t i = 0; i < n; ++i) {
        const double t = n == 1 ? 0.0 : a + (b - a) * i / (n - 1);
        px[i] = x + t * dx;
        py[i] = y + t * dy;
    }
    return n;
}

// Positions on the arc about (cx, cy) through (x, y), spanning `span` radians.
int32_t arc(double x, double y, double cx, double cy, double from, double to, double* px, double* py) {
    const double rx = x - cx, ry = y - cy, radius = std::sqrt(rx * rx + ry * ry);
    const int32_t n = samplesFor(radius * (to - from));
    for (int32_t i = 0; i < n; ++i) {
        const double t = n == 1 ? 0.0 : from + (to - from) * i / (n - 1);
        const double c = std::cos(t), s = std::sin(t);
        px[i] = cx + rx * c - ry * s;
        py[i] = cy + rx * s + ry * c;
    }
    return n;
}

}  // namespace

bool motionBlur(const View& src, const View& dst, double angleDeg, double amount, int32_t oneSided, int32_t kind,
                uint32_t mask) {
    if (!std::isfinite(angleDeg) || !std::isfinite(amount)) return false;
    amount = std::max(0.0, amount);
    const double cx = (src.w - 1) * 0.5, cy = (src.h - 1) * 0.5;
    if (kind == 1) {
        const double span = amount * kPi / 180.0;
        const double from = oneSided ? -span : -span / 2, to = oneSided ? 0.0 : span / 2;
        return alongPaths(src, dst, mask, 1.0, [&](int32_t x, int32_t y, double* px, double* py) {
            return arc(x, y, cx, cy, from, to, px, py);
        });
    }
    if (kind == 2) {
        const double f = std::min(amount * 0.01, 1.0);
        return alongPaths(src, dst, mask, 1.0, [&](int32_t x, int32_t y, double* px, double* py) {
            const double dx = cx - x, dy = cy - y, len = std::sqrt(dx * dx + dy * dy);
            if (len == 0) return segment(x, y, 0, 0, 0, 0, px, py);
            // Along the ray to the centre, in units of pixels.
            const double a = oneSided ? 0.0 : -f * len / 2, b = oneSided ? f * len : f * len / 2;
            return segment(x, y, dx / len, dy / len, a, b, px, py);
        });
    }
    const double rad = angleDeg * kPi / 180.0, dx = std::cos(rad), dy = -std::sin(rad);
    const double a = oneSided ? -amount : -amount / 2, b = oneSided ? 0.0 : amount / 2;
    return alongPaths(src, dst, mask, 1.0, [&](int32_t x, int32_t y, double* px, double* py) {
        return segment(x, y, dx, dy, a, b, px, py);
    });
}

bool spinBlur(const View& src, const View& dst, double turn, double strength, const int32_t centre[2],
              uint32_t mask) {
    if (!centre || !std::isfinite(turn)) return false;
    const double span = std::fabs(turn) * 2 * kPi;
    const double cx = centre[0], cy = centre[1];
    return alongPaths(src, dst, mask, strength, [&](int32_t x, int32_t y, double* px, double* py) {
        return arc(x, y, cx, cy, -span / 2, span / 2, px, py);
    });
}

bool zoomBlur(const View& src, const View& dst, double amount, const int32_t centre[2], uint32_t mask) {
    if (!centre || !std::isfinite(amount)) return false;
    const double f = std::clamp(amount, 0.0, 1.0);
    const double cx = centre[0], cy = centre[1];
    return alongPaths(src, dst, mask, 1.0, [&](int32_t x, int32_t y, double* px, double* py) {
        const double dx = cx - x, dy = cy - y, len = std::sqrt(dx * dx + dy * dy);
        if (len == 0) return segment(x, y, 0, 0, 0, 0, px, py);
        return segment(x, y, dx / len, dy / len, 0.0, f * len, px, py);
    });
}

}  // namespace cvl::tk
