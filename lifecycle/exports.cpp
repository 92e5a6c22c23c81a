// C exports of the canvas lifecycle: create, resize, delete.
#include "core/engine.h"
#include "lifecycle/canvas.h"

using namespace cvl;

// The unnamed last argument is ignored. Create releases the pixels of every layer slot before
// building the new canvas memory.
CVL_EXPORT void CVL_CreateImage(void* hostWindow, int32_t width, int32_t height, int32_t maxBrushSize,
                                int32_t) {
    createImage(hostWindow, width, height, maxBrushSize);
}
// Unlike create, this leaves the layer slots' pixels in place, though undo history and mask are
// rebuilt.
CVL_EXPORT void CVL_NewSize(void* hostWindow, int32_t width, int32_t height, int32_t maxBrushSize,
                            int32_t) {
    newSize(hostWindow, width, height, maxBrushSize);
}
CVL_EXPORT void CVL_DeleteImage(void) { deleteImage(); }
