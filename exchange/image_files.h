// Reading and writing image files for the host: decoding into NewRGBA or a
// host buffer, writing host buffers and the merged page, resolution queries,
// thumbnails and web pictures.
#pragma once
#include <cstdint>

namespace cvl {

// A decoded file: RGBA32 for raster files, RGB24 rendered at the canvas size
// for metafiles. The block comes from malloc.
struct DecodedImage {
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    int32_t bytesPerPixel = 0;
    ~DecodedImage();
};
bool decodeImageFile(const char* path, DecodedImage& out);

int32_t readFromFile(const char* path);
int32_t readFromFileRaw(const char* path);
int32_t readFromFileCameraRaw(const char* path);
int32_t readFromFileInto(uint8_t* dst, int32_t width, int32_t height, const char* path,
                         int32_t bytesPerPixel);

int32_t writeToFileRGB24(const uint8_t* pixels, int32_t width, int32_t height, const char* path,
                         const char* ext, int32_t dpi);
int32_t writeToFileRGBA32(const uint8_t* pixels, int32_t width, int32_t height, const char* path,
                          const char* ext, int32_t dpi);
// The merged page, one canvas row at a time; 3 or 4 bytes per pixel.
void savePageToFile(const char* path, const char* ext, int32_t dpi, int32_t bytesPerPixel);

// Dots per inch of a file, snapped to 72, 96, 150, 200, 300, 450 or 600.
int32_t dpiFromFile(const char* path);
int32_t snapDpi(int32_t dpi);
// The width (or height) of a PNG file, 0 when it is none.
int32_t pngDimension(const char* path, bool height);

void makeThumbnail(const char* srcPath, const char* dstPath, int32_t size);
void makeWebPic(const char* srcPath, const char* dstPath, int32_t maxWidth, int32_t maxHeight);

}  // namespace cvl
