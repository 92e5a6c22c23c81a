// The toolkit's image files: type detection from content, decoders into
// RGBA32 blocks, single-image writers, line writers that take one row at a
// time, metafiles, dimension and resolution queries, and zlib packing.
//
// Blocks returned by the decoders come from malloc and are released with
// std::free (the caller copies and frees them). Every call returns nonzero or
// a block on success and 0 or null on failure; nothing throws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/atomic_file.h"

struct _MagickWand;  // ImageMagick's wand, opaque here

namespace cvl::tk {

// The toolkit's file-type codes.
enum FileType : int32_t {
    kFileUnknown = 0,
    kFileBMP = 1,
    kFileGIF = 2,
    kFileJPEG = 3,
    kFilePNG = 4,
    kFilePCX = 5,
    kFileTIFF = 6,
    kFileWMF = 7,
    kFileEMF = 8,
    kFileTGA = 9,
    kFilePSD = 10,
};

// A resolution record: x, y and a unit whose meaning is the format's own
// (BMP 0 or 2 pixels per metre, JPEG 1 per inch 2 per cm, PNG 1 per metre,
// TIFF and PSD 2 per inch 3 per cm; 0 everywhere: none stored).
struct Resolution {
    double x = 0.0, y = 0.0;
    int32_t unit = 0;
};

// A file opened for reading: its whole content in memory.
struct Source {
    std::unique_ptr<uint8_t[]> owned;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
bool openFileSource(const char* path, Source& src);
// A source over caller-owned bytes (not copied).
Source memorySource(const uint8_t* data, size_t size);

int32_t guessFileType(const Source& src);

// The largest image a decoder accepts (the canvas's own limit squared).
constexpr int64_t kMaxDecodePixels = int64_t{10000} * 10000;
constexpr int32_t kMaxDecodeSide = 65535;

// Where a decoder obtains its pixel block (null: malloc). The block must be
// one that std::free releases; a null answer fails the decode.
using BlockAlloc = uint8_t* (*)(int64_t bytes);

// Decodes any raster type into RGBA32 (rows of width x 4 bytes, top-down).
uint8_t* readImageRGBA(const Source& src, int32_t* width, int32_t* height,
                       BlockAlloc alloc = nullptr);
// The single-format decoders behind it.
uint8_t* readBMP(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc = nullptr);
uint8_t* readPNG(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc = nullptr);
uint8_t* readJPG(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc = nullptr);
uint8_t* readTIFF(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc = nullptr);
uint8_t* readGIF(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc = nullptr);
uint8_t* readPCX(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc = nullptr);
// Icons and cursors: the largest image of the directory.
bool looksLikeICO(const Source& src);
uint8_t* readICO(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc = nullptr);
// PSD, TGA and anything else ImageMagick knows; `format` names the
// coder (null: ImageMagick tells from the content).
uint8_t* readWithMagick(const Source& src, int32_t* width, int32_t* height,
                        const char* format = nullptr, BlockAlloc alloc = nullptr);

// ImageMagick started once, with resource limits that make a forged size
// fail at once instead of asking for terabytes of memory or disk.
void startMagick();
// An image ImageMagick decoded, released with the object.
struct MagickImage {
    ::_MagickWand* wand = nullptr;
    size_t width = 0, height = 0;
    MagickImage() = default;
    ~MagickImage();
    MagickImage(const MagickImage&) = delete;
    MagickImage& operator=(const MagickImage&) = delete;
};
// Decodes the first image of a blob, upright; `name` hints at the format
// (it never selects a coder or a pipe), `format` names the coder. A failure
// is recorded with CVL_SetLastError as ImageMagick describes it.
bool readMagickImage(const Source& src, const char* name, const char* format, MagickImage& out);
// RGBA32 rows of width x 4 bytes; every alpha is 255 for an image without
// an alpha channel.
bool exportMagickRGBA(const MagickImage& image, uint8_t* rgba);

// A camera-raw file as RGB24 (rows of width x 3): its embedded preview when
// `embedded` is set and the file has one, else the demosaiced image.
uint8_t* readRAW(const char* path, int32_t* width, int32_t* height, bool embedded);

// Width, height and resolution of a file of the given type (no pixels decoded).
bool readDims(const Source& src, int32_t type, int32_t* width, int32_t* height, Resolution* res);

// Metafiles (WMF through libwmf, our enhanced metafile's records) rendered at
// width x height over a background 0x00BBGGRR; RGB24 rows of width x 3.
uint8_t* readMetafile(const Source& src, int32_t width, int32_t height, uint32_t background);

// A destination file, written to a temporary next to the path and put in
// its place only by closeDest: dropped without it (an error, an early
// return), it leaves the file that was at the path untouched.
using Dest = platform::AtomicFile;
Dest openFileDest(const char* path);
// Flushes and syncs the file and renames it over the path; false when
// anything failed to reach the file (the earlier file is then kept).
bool closeDest(Dest& dest);

// Writes one row at a time; rows come in the order the format stores them
// (BMP bottom row first, every other format top row first).
class LineWriter {
public:
    virtual ~LineWriter() = default;
    virtual bool writeLine(const uint8_t* line) = 0;
    // Ends the file; false when a row is missing or the file failed.
    virtual bool finish() = 0;
};
// 24-bit BMP from RGB24 lines; resolution x and y in pixels per metre.
std::unique_ptr<LineWriter> initWriteBMPLines(FILE* dest, int32_t width, int32_t height,
                                              const Resolution* res);
// PNG from RGB24 (channels 3) or RGBA32 (channels 4) lines; resolution unit 1:
// pixels per metre. `level` is the zlib level (-1: the default, 6).
std::unique_ptr<LineWriter> initWritePNGLines(FILE* dest, int32_t width, int32_t height,
                                              int32_t channels, const Resolution* res,
                                              int32_t level = -1);
// Baseline JPEG from RGB24 lines at a quality 1..100; `fullChroma` keeps the
// colour planes at full size; resolution unit 1: dots per inch, 2: per cm.
std::unique_ptr<LineWriter> initWriteJPGLines(FILE* dest, int32_t width, int32_t height,
                                              int32_t quality, bool fullChroma,
                                              const Resolution* res);
// 32-bit uncompressed TGA from RGBA32 lines, top row first.
std::unique_ptr<LineWriter> initWriteTGALines(FILE* dest, int32_t width, int32_t height);
// 32-bit RGBA TIFF (unassociated alpha); compression 8 = deflate, anything
// else none; resolution unit 2: per inch, 3: per cm.
std::unique_ptr<LineWriter> initWriteTIFFLines(FILE* dest, int32_t width, int32_t height,
                                               int32_t compression, const Resolution* res);

// Single-image writers over a packed or strided buffer.
int32_t writeBMP(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height, int64_t stride,
                 const Resolution* res);
int32_t writePNG(FILE* dest, const uint8_t* pixels, int32_t width, int32_t height, int64_t stride,
                 int32_t channels, const Resolution* res);
int32_t writeJPG(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height, int64_t stride,
                 int32_t quality, const Resolution* res);
int32_t writeTGA(FILE* dest, const uint8_t* rgba, int32_t width, int32_t height, int64_t stride);
int32_t writeTIFF(FILE* dest, const uint8_t* rgba, int32_t width, int32_t height, int64_t stride,
                  const Resolution* res);
int32_t writePCX(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height, int64_t stride);
int32_t writePSD(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height, int64_t stride);
// An 8-bit image with a palette of 256 four-byte entries (R, G, B, unused).
int32_t write8BitToGIF(FILE* dest, const uint8_t* indices, int32_t width, int32_t height,
                       int64_t stride, const uint8_t* palette, int32_t colors);
// An enhanced metafile holding the picture as one stretched bitmap.
int32_t writeRGBToEMF(FILE* dest, const uint8_t* rgb, int32_t width, int32_t height,
                      int64_t stride);

// Packs `length` bytes as one zlib stream at a level 0..12 (negative: 6);
// returns the packed length, 0 when it does not fit into `capacity`.
int64_t zDeflateBuffer(const uint8_t* src, int64_t length, uint8_t* dst, int64_t capacity,
                       int32_t level);

}  // namespace cvl::tk
