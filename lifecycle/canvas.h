// Canvas lifecycle: create, resize, delete.
#pragma once
#include <cstdint>

namespace cvl {

void createImage(void* hostWindow, int32_t width, int32_t height, int32_t maxBrushSize);
void newSize(void* hostWindow, int32_t width, int32_t height, int32_t maxBrushSize);
void deleteImage();

// The window procedure of the hidden window that notices display changes.
intptr_t hiddenWindowProc(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

}  // namespace cvl
