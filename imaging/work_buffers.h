// The image-processing working buffers.
#pragma once

namespace cvl {

// Releases the four image-processing buffers and sets their sizes to 0.
void freeWorkBuffers();
// Sets the four buffers to none and 0 without releasing anything.
void forgetWorkBuffers();

}  // namespace cvl
