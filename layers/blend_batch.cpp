// The one-pixel forms of the batched Normal stage: the pixel goes through
// the first lane of the same arithmetic the pixel loops run.
#include "layers/blend_batch.h"

namespace cvl {

namespace {

BatchInts firstLane(uint32_t v) {
    BatchInts l = {};
    l[0] = static_cast<int32_t>(v);
    return l;
}

}  // namespace

void normalOntoFloatSingle(const SourcePixel& s, FloatPixel& dst) {
    BatchFloats r = {}, g = {}, b = {}, a = {};
    r[0] = dst.r;
    g[0] = dst.g;
    b[0] = dst.b;
    a[0] = dst.a;
    normalStageBatch(firstLane(s.r), firstLane(s.g), firstLane(s.b), firstLane(s.a), r, g, b, a);
    dst = {r[0], g[0], b[0], a[0]};
}

float batchColourOf(uint32_t c) { return batchColour(firstLane(c))[0]; }
float batchAlphaOf(uint32_t a) { return batchAlpha(firstLane(a))[0]; }

}  // namespace cvl
