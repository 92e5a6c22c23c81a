// Reading a picture file into packed RGBA32 pixels through the toolkit's
// file source and decoders.
#include "brush/image_source.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "toolkit/codecs.h"

namespace cvl {

bool readImageFileRGBA(const char* path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
    if (!path || !*path) return false;
    tk::Source src;
    if (!tk::openFileSource(path, src)) return false;
    int32_t w = 0, h = 0;
    // The decoded block is freed however the copy ends (it may throw when
    // memory runs out).
    const std::unique_ptr<uint8_t, void (*)(void*)> block(tk::readImageRGBA(src, &w, &h), std::free);
    if (!block) return false;
    const bool ok = w >= 1 && h >= 1;
    if (ok) {
        pixels.assign(block.get(), block.get() + static_cast<size_t>(w) * h * 4);
        width = w;
        height = h;
    }
    return ok;
}

}  // namespace cvl
