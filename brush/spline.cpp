// A smooth curve through three control points.
//
// The curve is the parametric quadratic that passes through the three points,
// with the middle point placed along the parameter by the square roots of the
// chord lengths (so unevenly spaced points do not overshoot). It is sampled
// densely enough to pass exactly through every control point: the first half
// of the samples runs from the first point to the middle one, the second half
// from the middle one to the last.
#include "brush/spline.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"

namespace cvl {

namespace {

// Quadratic through (0, a), (m, b), (1, c) evaluated at t, in Newton form
// (equal values give that value exactly).
double quadratic(double a, double b, double c, double m, double t) {
    const double first = (b - a) / m;
    const double second = ((c - b) / (1.0 - m) - first);
    return a + t * first + t * (t - m) * second;
}

SplinePoints& spline() { return engine().brush.splinePoints; }

}  // namespace

int32_t splineThroughPoints(int32_t count, int32_t controls, const double* cx, const double* cy,
                            const double* cz, double* rx, double* ry, double* rz) {
    if (count < 2 || controls != 3 || !cx || !cy || !cz || !rx || !ry || !rz) return 0;
    auto chord = [&](int i) {
        const double dx = cx[i + 1] - cx[i], dy = cy[i + 1] - cy[i], dz = cz[i + 1] - cz[i];
        return std::sqrt(std::sqrt(dx * dx + dy * dy + dz * dz));
    };
    const double d0 = chord(0), d1 = chord(1);
    // Where the middle point sits along the parameter; kept away from the ends
    // so that coincident points still give a defined curve.
    const double m = d0 + d1 > 0 ? std::clamp(d0 / (d0 + d1), 0.05, 0.95) : 0.5;
    const int32_t firstHalf = count / 2;  // samples 0 .. firstHalf-1 end on the middle point
    for (int32_t i = 0; i < count; ++i) {
        double t;
        if (i < firstHalf)
            t = firstHalf > 1 ? m * i / (firstHalf - 1) : 0.0;
        else
            t = m + (1.0 - m) * (i - firstHalf + 1) / (count - firstHalf);
        rx[i] = quadratic(cx[0], cx[1], cx[2], m, t);
        ry[i] = quadratic(cy[0], cy[1], cy[2], m, t);
        rz[i] = quadratic(cz[0], cz[1], cz[2], m, t);
    }
    // The control points themselves, exactly.
    rx[0] = cx[0], ry[0] = cy[0], rz[0] = cz[0];
    if (firstHalf >= 1) rx[firstHalf - 1] = cx[1], ry[firstHalf - 1] = cy[1], rz[firstHalf - 1] = cz[1];
    rx[count - 1] = cx[2], ry[count - 1] = cy[2], rz[count - 1] = cz[2];
    return 1;
}

void calcSpline3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    SplinePoints& s = spline();
    // Coordinates are signed: a stroke may start or end off the canvas.
    auto u = [](int32_t v) { return static_cast<double>(v); };
    s.controlX[0] = u(x0), s.controlX[1] = u(x1), s.controlX[2] = u(x2);
    s.controlY[0] = u(y0), s.controlY[1] = u(y1), s.controlY[2] = u(y2);
    s.controlZ[0] = s.controlZ[1] = s.controlZ[2] = 0.0;
    splineThroughPoints(kSplineResultPoints, 3, s.controlX, s.controlY, s.controlZ, s.resultX,
                        s.resultY, s.resultZ);
    s.count = kSplineResultPoints;
}

namespace {

// An index at or above the count (taken as unsigned) reads the last point.
int32_t pointCoordinate(const double* values, int32_t index) {
    const SplinePoints& s = spline();
    if (s.count <= 0) return 0;
    uint32_t i = static_cast<uint32_t>(index);
    if (i >= static_cast<uint32_t>(s.count)) i = static_cast<uint32_t>(s.count - 1);
    // Truncated toward zero; kept inside the int32 range (a curve through
    // points near the ends of the range may overshoot them a little).
    const double v = std::clamp(values[i], -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t splinePointX(int32_t index) { return pointCoordinate(spline().resultX, index); }
int32_t splinePointY(int32_t index) { return pointCoordinate(spline().resultY, index); }

}  // namespace cvl
