// The one-pixel forms of the batched Normal stage: the pixel goes through
// the first lane of the same arithmetic the pixel loops run.
#include "layers/blend_batch.h"

namespace cvl {

namespace {

IntLanes firstLane(uint32_t v) {
    IntLanes l = {};
    l.v[0] = static_cast<int32_t>(v);
    return l;
}

}  // namespace

void normalOntoFloatSingle(const SourcePixel& s, FloatPixel& dst) {
    Lanes d[4] = {};
    d[0].v[0] = dst.r;
    d[1].v[0] = dst.g;
    d[2].v[0] = dst.b;
    d[3].v[0] = dst.a;
    normalStageBatch(firstLane(s.r), firstLane(s.g), firstLane(s.b), firstLane(s.a), d);
    dst = {d[0].v[0], d[1].v[0], d[2].v[0], d[3].v[0]};
}

float batchColourOf(uint32_t c) { return batchColour(firstLane(c)).v[0]; }
float batchAlphaOf(uint32_t a) { return batchAlpha(firstLane(a)).v[0]; }

bool batchFmaAvailable() {
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}
__attribute__((target("avx2,fma"))) float batchColourFmaOf(uint32_t c) { return batchColourFma(firstLane(c)).v[0]; }
__attribute__((target("avx2,fma"))) float batchAlphaFmaOf(uint32_t a) { return batchAlphaFma(firstLane(a)).v[0]; }

}  // namespace cvl
