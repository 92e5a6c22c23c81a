// The stroke-smoothing spline: 100 points of a smooth curve through three
// control points, read back one coordinate at a time.
#include <algorithm>
#include <cmath>

#include "brush/spline.h"
#include "support.h"

namespace {

// Computes curves with CVL_CalcSpline3 and reads them back through the count and coordinate
// exports, or straight from the engine's state where exact doubles matter. A computed curve stays
// in the engine, so the fixture resets it before and after each test; otherwise the test that
// expects no points could see another's curve.
class Spline : public ::testing::Test {
protected:
    void SetUp() override { cvltest::freshEngine(); }
    void TearDown() override { cvltest::freshEngine(); }
};

TEST_F(Spline, NoPointBeforeTheFirstComputation) {
    EXPECT_EQ(CVL_GetSplinePointCount(), 0);
    EXPECT_EQ(CVL_GetSplinePointX(0), 0);
    EXPECT_EQ(CVL_GetSplinePointY(-1), 0);
}

TEST_F(Spline, CurvePassesThroughTheControlPointsInOrder) {
    // Besides plain curves: very uneven spacing, three equal points, a doubled start, and a path
    // that returns to where it began.
    struct Case {
        int x0, y0, x1, y1, x2, y2;
    } cases[] = {{10, 10, 50, 80, 100, 20}, {0, 0, 3, 0, 300, 0},     {200, 50, 20, 60, 5, 400},
                 {7, 7, 7, 7, 7, 7},        {0, 0, 0, 0, 100, 100}, {40, 40, 90, 90, 40, 40}};
    for (const Case& c : cases) {
        // The last argument must leave no trace in the z results, which are expected to be exactly
        // 0 below.
        CVL_CalcSpline3(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 12345);
        ASSERT_EQ(CVL_GetSplinePointCount(), 100);
        EXPECT_EQ(CVL_GetSplinePointX(0), c.x0);
        EXPECT_EQ(CVL_GetSplinePointY(0), c.y0);
        EXPECT_EQ(CVL_GetSplinePointX(99), c.x2);
        EXPECT_EQ(CVL_GetSplinePointY(99), c.y2);
        // The middle point is on the curve, and the curve is smooth: no two
        // neighbours are far apart compared with the whole path.
        bool middle = false;
        double path = std::hypot(c.x1 - c.x0, c.y1 - c.y0) + std::hypot(c.x2 - c.x1, c.y2 - c.y1);
        const cvl::SplinePoints& s = cvl::engine().brush.splinePoints;
        for (int i = 0; i < 100; ++i) {
            // Compared without tolerance: one of the 100 points has to be the middle control point
            // itself.
            middle |= s.resultX[i] == c.x1 && s.resultY[i] == c.y1;
            EXPECT_EQ(s.resultZ[i], 0.0);
            if (i > 0) {
                double step = std::hypot(s.resultX[i] - s.resultX[i - 1], s.resultY[i] - s.resultY[i - 1]);
                // For (0,0), (3,0), (300,0) the path is 3 + 297 = 300, so no step may exceed 37.5.
                // With three equal points the path is 0, and the 1e-9 lets nothing move.
                EXPECT_LE(step, path / 8 + 1e-9) << c.x0 << "," << c.y0 << " point " << i;
            }
        }
        EXPECT_TRUE(middle);
    }
}

TEST_F(Spline, StraightPointsGiveAStraightMonotonicLine) {
    CVL_CalcSpline3(0, 100, 50, 100, 99, 100, 0);
    for (int i = 1; i < 100; ++i) {
        EXPECT_EQ(CVL_GetSplinePointY(i), 100);
        // Equal neighbours are allowed, since whole-number coordinates may repeat.
        EXPECT_GE(CVL_GetSplinePointX(i), CVL_GetSplinePointX(i - 1));
    }
}

TEST_F(Spline, IndexPastTheCountReadsTheLastPoint) {
    CVL_CalcSpline3(1, 2, 30, 40, 77, 88, 0);
    // Negative indexes give the last point too, once a curve exists; before that they give 0.
    for (int idx : {100, 150, -1, INT32_MIN}) {
        EXPECT_EQ(CVL_GetSplinePointX(idx), 77) << idx;
        EXPECT_EQ(CVL_GetSplinePointY(idx), 88) << idx;
    }
}

TEST_F(Spline, NegativeCoordinatesStayNearTheirControlPoints) {
    // A stroke that starts off the canvas: every point lies within the box of
    // the control points (a little slack for the curve's bend).
    struct Case { int32_t x0, y0, x1, y1, x2, y2; };
    // The last case spans nearly the whole 32-bit range, to catch overflow inside the computation.
    const Case cases[] = {{-5, 7, 10, 10, 20, 20}, {-1, 5, 10, 10, 20, 20},
                          {30, -40, -10, 0, -60, -2}, {-2147483647, 0, 0, 0, 2147483647, 0}};
    for (const Case& c : cases) {
        CVL_CalcSpline3(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 0);
        EXPECT_EQ(CVL_GetSplinePointX(0), c.x0);
        EXPECT_EQ(CVL_GetSplinePointY(0), c.y0);
        const int32_t n = CVL_GetSplinePointCount();
        EXPECT_EQ(CVL_GetSplinePointX(n - 1), c.x2);
        EXPECT_EQ(CVL_GetSplinePointY(n - 1), c.y2);
        // Converting the minimum first makes this a subtraction of doubles: 2147483647 -
        // (-2147483647) would not fit in 32 bits.
        const double spanX = std::max({c.x0, c.x1, c.x2}) - double(std::min({c.x0, c.x1, c.x2}));
        const double spanY = std::max({c.y0, c.y1, c.y2}) - double(std::min({c.y0, c.y1, c.y2}));
        for (int32_t i = 0; i < n; ++i) {
            const double x = CVL_GetSplinePointX(i), y = CVL_GetSplinePointY(i);
            // The slack is half the span plus 1. In the first case x runs from -5 to 20, a span of
            // 25, so -18.5 to 33.5 is accepted; a span of 0 leaves just 1 either way.
            EXPECT_GE(x, std::min({c.x0, c.x1, c.x2}) - spanX * 0.5 - 1) << c.x0 << " point " << i;
            EXPECT_LE(x, std::max({c.x0, c.x1, c.x2}) + spanX * 0.5 + 1) << c.x0 << " point " << i;
            EXPECT_GE(y, std::min({c.y0, c.y1, c.y2}) - spanY * 0.5 - 1) << c.y0 << " point " << i;
            EXPECT_LE(y, std::max({c.y0, c.y1, c.y2}) + spanY * 0.5 + 1) << c.y0 << " point " << i;
        }
    }
}

}  // namespace
