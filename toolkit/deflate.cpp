// Whole-buffer zlib packing through libdeflate: a standard zlib stream that
// any inflater reads, faster and usually smaller than zlib's own deflate.
#include <libdeflate.h>

#include "toolkit/codecs.h"

namespace cvl::tk {

int64_t zDeflateBuffer(const uint8_t* src, int64_t length, uint8_t* dst, int64_t capacity,
                       int32_t level) {
    if (!src || !dst || length < 0 || capacity <= 0) return 0;
    if (level < 0) level = 6;
    if (level > 12) level = 12;
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    if (!c) return 0;
    const size_t packed = libdeflate_zlib_compress(c, src, static_cast<size_t>(length), dst,
                                                   static_cast<size_t>(capacity));
    libdeflate_free_compressor(c);
    return static_cast<int64_t>(packed);
}

}  // namespace cvl::tk
