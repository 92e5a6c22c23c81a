// Reading a picture file into packed RGBA32 pixels through the toolkit's
// file source and decoders.
#include "brush/image_source.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/codecs.h"

namespace cvl {

bool readImageFileRGBA(const char* path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
    if (!path || !*path) return false;
    tk::Source src;
    if (!tk::openFileSource(path, src)) return false;
    int32_t w = 0, h = 0;
    uint8_t* block = tk::readImageRGBA(src, &w, &h);
    if (!block) return false;
    const bool ok = w >= 1 && h >= 1;
    if (ok) {
        pixels.assign(block, block + static_cast<size_t>(w) * h * 4);
        width = w;
        height = h;
    }
    std::free(block);
    return ok;
}

}  // namespace cvl
