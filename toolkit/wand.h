// One MagickWand operation on an RGBA32 image: the image is handed to a new
// wand, the operation runs on it, and the result is exported back.
#pragma once
#include <cstdint>
#include <functional>

#include "toolkit/view.h"

typedef struct _MagickWand MagickWand;

namespace cvl::tk {

// Constitutes a wand from src (RGBA, 8 bits a channel); only if that
// succeeds runs `op` and, when it reports success, exports the wand's
// pixels into dst (same size). The wand is destroyed in every case. True
// when dst was written. Both views must be packed 4-channel images.
bool wandOp(const View& src, const View& dst, const std::function<bool(MagickWand*)>& op);

}  // namespace cvl::tk
