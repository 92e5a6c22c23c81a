// A smooth curve through three control points, sampled at 100 points.
#pragma once
#include <cstdint>

namespace cvl {

constexpr int32_t kSplineResultPoints = 100;

// Control points and the sampled curve (x, y and z; z is always 0).
struct SplinePoints {
    double controlX[3] = {}, controlY[3] = {}, controlZ[3] = {};
    double resultX[kSplineResultPoints] = {}, resultY[kSplineResultPoints] = {},
           resultZ[kSplineResultPoints] = {};
    int32_t count = 0;
};

// Fills `count` points of a smooth curve through the `controls` control points
// (three are used), in order from the first to the last; the middle control
// point is one of the results. Returns nonzero on success.
int32_t splineThroughPoints(int32_t count, int32_t controls, const double* cx, const double* cy,
                            const double* cz, double* rx, double* ry, double* rz);

void calcSpline3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t splinePointX(int32_t index);
int32_t splinePointY(int32_t index);

}  // namespace cvl
