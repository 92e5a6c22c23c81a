// zlib inflate into a caller-sized block.
#include <zlib.h>

#include <climits>

#include "toolkit/toolkit.h"

namespace cvl::tk {

int32_t zInflateBuffer(const uint8_t* src, int32_t srcLength, uint8_t* dst, int32_t dstLength,
                       int32_t flags) {
    if (!src || !dst || srcLength <= 0 || dstLength <= 0) return 0;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = static_cast<uInt>(srcLength);
    z.next_out = dst;
    z.avail_out = static_cast<uInt>(dstLength);
    // One pass: everything the stream yields up to the end of the block stays
    // written, also when the stream turns out short or damaged.
    int rc = Z_OK;
    while (rc == Z_OK && z.avail_out > 0 && z.avail_in > 0) rc = inflate(&z, Z_NO_FLUSH);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? 1 : 0;
}

}  // namespace cvl::tk
