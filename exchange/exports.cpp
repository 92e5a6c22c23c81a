// The exports of image files, run-length lines and packed layers.
#include "core/engine.h"
#include "corvlib.h"
#include "exchange/image_files.h"
#include "exchange/packed_layer.h"
#include "exchange/rle.h"

using namespace cvl;

// Flat C entry points for the host that pass their arguments on and return the callee's result, a
// constant 0 or nothing. The plain and RAW readers leave their picture in NewRGBA, while the RGB24
// and RGBA32 readers fill a buffer the host owns. Calls made through guardedVoid return 0 on
// success and failure alike, so their result tells the host nothing.
CVL_EXPORT int32_t CVL_ReadFromFile(const char* path) {
    return guarded("ReadFromFile Excpt", 0, [&] { return readFromFile(path); });
}
CVL_EXPORT int32_t CVL_ReadFromFileRAW(const char* path) {
    return guarded("ReadFromFileRAW Excpt", 0, [&] { return readFromFileRaw(path); });
}
CVL_EXPORT int32_t CVL_ImportFromFile(const char* path) { return CVL_ReadFromFileRAW(path); }
CVL_EXPORT int32_t CVL_ReadFromFileRAW_OLD(const char* path) {
    return guarded("ReadFromFileRAW Excpt", 0, [&] { return readFromFileCameraRaw(path); });
}

// The size must equal the decoded one exactly, or dst stays untouched and 0 comes back. A metafile
// decodes at the canvas size, so that is the size to pass for it.
CVL_EXPORT int32_t CVL_ReadFromFileRGB24(uint8_t* dst, int32_t width, int32_t height,
                                         const char* path) {
    return readFromFileInto(dst, width, height, path, 3);
}
CVL_EXPORT int32_t CVL_ReadFromFileRGBA32(uint8_t* dst, int32_t width, int32_t height,
                                          const char* path) {
    return readFromFileInto(dst, width, height, path, 4);
}

// The writer is picked by ext, dot included and case ignored, not by the path's own ending; an
// unknown ext returns 0 before the path is opened.
CVL_EXPORT int32_t CVL_WriteToFileRGB24(const uint8_t* pixels, int32_t width, int32_t height,
                                        const char* path, const char* ext, int32_t dpi) {
    return guarded("WriteToFileRGB24 Excpt", 0,
                   [&] { return writeToFileRGB24(pixels, width, height, path, ext, dpi); });
}
CVL_EXPORT int32_t CVL_WriteToFileRGBA32(const uint8_t* pixels, int32_t width, int32_t height,
                                         const char* path, const char* ext, int32_t dpi) {
    return guarded("WriteToFileRGBA32 Excpt", 0,
                   [&] { return writeToFileRGBA32(pixels, width, height, path, ext, dpi); });
}
// The final 3 is bytes per pixel and also limits ext to .bmp, .png or .jpg; the 4 below allows
// .png, .tga or .tif.
CVL_EXPORT int32_t CVL_SavePageToFileRGB24(const char* path, const char* ext, int32_t dpi) {
    guardedVoid("CVL_SavePageToFileRGB24 Excpt", [&] { savePageToFile(path, ext, dpi, 3); });
    return 0;
}
CVL_EXPORT int32_t CVL_SavePageToFileRGB32(const char* path, const char* ext, int32_t dpi) {
    guardedVoid("CVL_SavePageToFileRGB32 Excpt", [&] { savePageToFile(path, ext, dpi, 4); });
    return 0;
}

// Snaps to a standard value within one dpi, else 72: a PNG storing 11811 per metre gives 299.9994,
// truncated to 299 and returned as 300.
CVL_EXPORT int32_t CVL_GetDPIFromFile(const char* path) { return dpiFromFile(path); }
CVL_EXPORT int32_t CVL_GetWidthFromPNG(const char* path) { return pngDimension(path, false); }
CVL_EXPORT int32_t CVL_GetHeightFromPNG(const char* path) { return pngDimension(path, true); }
// The longer side becomes size, even if that enlarges: 1024x512 at 128 gives 128x64. The output is
// BMP whatever dstPath ends in.
CVL_EXPORT int32_t CVL_MakeThumbnail(const char* srcPath, const char* dstPath, int32_t size) {
    guardedVoid("MakeThumbnails Excpt", [&] { makeThumbnail(srcPath, dstPath, size); });
    return 0;
}
// Shrinks to fit but never enlarges: 2000x1000 within 800x800 becomes 800x400, saved as JPEG.
CVL_EXPORT int32_t CVL_MakeWebPic(const char* srcPath, const char* dstPath, int32_t maxWidth,
                                  int32_t maxHeight) {
    guardedVoid("MakeWebPic Excpt", [&] { makeWebPic(srcPath, dstPath, maxWidth, maxHeight); });
    return 0;
}

CVL_EXPORT int32_t CVL_RLECompressRGBA64ToRGBA32(const uint16_t* src, uint8_t* dst, int32_t count) {
    return rleEncodePixels(src, dst, count);
}
// Unlike the encoder's export, this returns a constant 0, not a length or status.
CVL_EXPORT int32_t CVL_RLEUncompressRGBA32ToRGBA64(const uint8_t* src, uint16_t* dst, int32_t count) {
    rleDecodePixels(src, dst, count);
    return 0;
}
CVL_EXPORT int32_t CVL_RLECompressG16ToG8(const uint16_t* src, uint8_t* dst, int32_t count) {
    return rleEncodeValues(src, dst, count);
}
CVL_EXPORT int32_t CVL_RLEUncompressG8ToG16(const uint8_t* src, uint16_t* dst, int32_t count) {
    rleDecodeValues(src, dst, count);
    return 0;
}
CVL_EXPORT int32_t CVL_GetRGBA32LayerLineRLE(uint8_t* dst, int32_t layer, int32_t row) {
    return getLayerLineRLE(dst, layer, row);
}
CVL_EXPORT void CVL_PutRGBA32LayerLineRLE(const uint8_t* src, int32_t layer, int32_t row) {
    putLayerLineRLE(src, layer, row);
}
CVL_EXPORT int32_t CVL_GetMaskLineRLE(uint8_t* dst, int32_t row) { return getMaskLineRLE(dst, row); }
CVL_EXPORT void CVL_PutMaskLineRLE(const uint8_t* src, int32_t row) { putMaskLineRLE(src, row); }
// The unnamed second argument is ignored, but it holds its place so that capacity, layer and level
// keep their positions for callers.
CVL_EXPORT int32_t CVL_GetRGBA32LayerCompressed(uint8_t* dst, int32_t, int32_t capacity,
                                                int32_t layer, int32_t level) {
    return guarded("GetRGBA32Layer Excpt", 0,
                   [&] { return getLayerCompressed(dst, capacity, layer, level); });
}
