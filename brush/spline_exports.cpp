// C exports of the stroke-smoothing spline.
#include "brush/spline.h"
#include "core/engine.h"

using namespace cvl;

// Replaces the curve held in the engine state. Call it before the getters below: until a curve has
// been computed, the count and both coordinates come back as 0.
CVL_EXPORT int32_t CVL_CalcSpline3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                                   int32_t y2, int32_t /*ignored*/) {
    calcSpline3(x0, y0, x1, y1, x2, y2);
    return 1;
}
CVL_EXPORT int32_t CVL_GetSplinePointCount(void) { return engine().brush.splinePoints.count; }
CVL_EXPORT int32_t CVL_GetSplinePointX(int32_t index) { return splinePointX(index); }
CVL_EXPORT int32_t CVL_GetSplinePointY(int32_t index) { return splinePointY(index); }
