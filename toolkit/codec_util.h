// Byte helpers and the per-format dimension readers shared by the codecs.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "toolkit/codecs.h"

namespace cvl::tk {

inline uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
inline uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
inline void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
inline void putBE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void putBE32(uint8_t* p, uint32_t v) {
    putBE16(p, v >> 16);
    putBE16(p + 2, v);
}

// True when a decoder may allocate an image of this size.
inline bool decodableSize(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxDecodeSide && h <= kMaxDecodeSide &&
           w * h <= kMaxDecodePixels;
}
// An RGBA32 block for a decodable size, or null.
inline uint8_t* allocRGBA(int64_t w, int64_t h, BlockAlloc alloc = nullptr) {
    if (!decodableSize(w, h)) return nullptr;
    if (alloc) return alloc(w * h * 4);
    return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h * 4)));
}

bool bmpDims(const Source& src, int32_t* w, int32_t* h, Resolution* res);
bool pngDims(const Source& src, int32_t* w, int32_t* h, Resolution* res);
bool jpgDims(const Source& src, int32_t* w, int32_t* h, Resolution* res);
bool tiffDims(const Source& src, int32_t* w, int32_t* h, Resolution* res);
bool psdDims(const Source& src, int32_t* w, int32_t* h, Resolution* res);

// Writes all bytes or reports failure.
inline bool writeAll(FILE* f, const void* data, size_t n) {
    return n == 0 || std::fwrite(data, 1, n, f) == n;
}

}  // namespace cvl::tk
