// Device-independent bitmaps (the clipboard's image form): a bitmap info
// header (12-byte core, 40-byte info or a larger variant), optional colour
// masks, a palette and the pixel rows, without a file header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvl::tk {

// The size a DIB declares, checked against its bytes: false when the header is
// short or forged, the form is not one the decoder reads, the size is zero or
// beyond the decoder's limit, or the rows the header announces are not there.
bool dibDimensions(const uint8_t* dib, size_t size, int32_t* width, int32_t* height);

// Decodes a DIB into RGBA32 (rows of width x 4 bytes, top-down) in dst, which
// holds dstBytes bytes. Forms: 1, 4 and 8 bits with a palette, 16 and 32 bits
// with or without bit fields, 24 bits. A 32-bit form without masks carries its
// alpha in the fourth byte (zero when the writer had none); the forms without
// alpha take `defaultAlpha`. Returns false, writing nothing, on any fault.
bool decodeDib(const uint8_t* dib, size_t size, uint8_t defaultAlpha, uint8_t* dst, size_t dstBytes);

// The DIB of an RGBA32 image: a 40-byte header, 32 bits per pixel without
// masks, rows bottom-up as blue, green, red, alpha.
std::vector<uint8_t> encodeDib(const uint8_t* rgba, int32_t width, int32_t height);

// A BMP file is a 14-byte file header and a DIB; these convert between them.
// dibOfBmpFile gives an empty block when the bytes are not a readable BMP
// file; the rows are taken from where the file header says they start.
std::vector<uint8_t> dibOfBmpFile(const uint8_t* file, size_t size);
std::vector<uint8_t> bmpFileOfDib(const uint8_t* dib, size_t size);

}  // namespace cvl::tk
