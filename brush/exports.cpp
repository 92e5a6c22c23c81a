// C exports of the brush engine.
#include "brush/blend_buffers.h"
#include "brush/texture.h"
#include "core/engine.h"

using namespace cvl;

CVL_EXPORT void CVL_SetBlendBufferCount(int32_t count) { setBlendBufferCount(count); }
CVL_EXPORT void* CVL_SelectBlendBuffer(int32_t index) { return selectBlendBuffer(index); }
CVL_EXPORT int32_t CVL_CreateTexture(int32_t layer) { return createTexture(layer); }
CVL_EXPORT void CVL_DeleteTexture(void) { deleteTexture(); }
