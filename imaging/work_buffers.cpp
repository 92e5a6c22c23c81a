// The image-processing working buffers.
#include "imaging/work_buffers.h"

#include "core/engine.h"

namespace cvl {

namespace {
WorkBuffer* const* allFour() {
    static WorkBuffer* const bufs[4] = {
        &engine().imaging.srcBuffer32, &engine().imaging.dstBuffer32,
        &engine().imaging.srcBuffer24, &engine().imaging.dstBuffer24};
    return bufs;
}
}  // namespace

void freeWorkBuffers() {
    for (int i = 0; i < 4; ++i) {
        release(allFour()[i]->bytes);
        allFour()[i]->size = 0;
    }
}

void forgetWorkBuffers() {
    for (int i = 0; i < 4; ++i) *allFour()[i] = WorkBuffer{};
}

}  // namespace cvl
