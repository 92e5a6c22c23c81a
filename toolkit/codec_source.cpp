// Opening files, telling their type from their first bytes, and choosing the
// decoder and the dimension reader for a type.
#include <sys/stat.h>

#include <cstring>
#include <new>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

// Reads a whole file into memory, recognises its format from its bytes and passes it to the
// matching decoder or dimension reader. A Source from openFileSource owns its bytes, while one
// from memorySource points at the caller's, which must outlive it; the functions taking a Source
// use data and size alike for both. readImageRGBA calls guessFileType itself, whereas readDims
// relies on the type its caller passes. On failure openFileSource leaves src empty, with null
// data.
bool openFileSource(const char* path, Source& src) {
    src = Source{};
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        std::fclose(f);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // An empty file still gets a one-byte block, so it succeeds with non-null data and size 0.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!bytes) {
        std::fclose(f);
        return false;
    }
    const size_t got = size ? std::fread(bytes.get(), 1, size, f) : 0;
    std::fclose(f);
    // A file that shrank after fstat gives a short read and fails; bytes appended since are not
    // read.
    if (got != size) return false;
    src.owned = std::move(bytes);
    src.data = src.owned.get();
    src.size = size;
    return true;
}

Source memorySource(const uint8_t* data, size_t size) {
    Source s;
    s.data = data;
    s.size = data ? size : 0;
    return s;
}

namespace {

// TGA has no leading signature, so either the 18-byte trailer (17 characters and a terminator) or
// a plausible header decides.
bool looksLikeTGA(const uint8_t* d, size_t n) {
    if (n < 18) return false;
    if (n >= 26 && std::memcmp(d + n - 18, "TRUEVISION-XFILE.", 17) == 0) return true;
    const uint8_t mapType = d[1], type = d[2], depth = d[16];
    if (mapType > 1) return false;
    if (!(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11))
        return false;
    if (!(depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32)) return false;
    // Colour-mapped types 1 and 9 need map type 1, and the others need 0: type 2 with a map is
    // refused.
    if ((type == 1 || type == 9) != (mapType == 1)) return false;
    return le16(d + 12) > 0 && le16(d + 14) > 0;
}

}  // namespace

int32_t guessFileType(const Source& src) {
    const uint8_t* d = src.data;
    const size_t n = src.size;
    // Four bytes cover the unguarded comparisons below; longer signatures check n themselves.
    if (!d || n < 4) return kFileUnknown;
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return kFilePNG;
    if (d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return kFileJPEG;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
        return kFileGIF;
    if (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0) return kFileTIFF;
    if (std::memcmp(d, "8BPS", 4) == 0) return kFilePSD;
    if (n >= 14 && d[0] == 'B' && d[1] == 'M') return kFileBMP;
    if (le32(d) == 0x9AC6CDD7u) return kFileWMF;  // placeable metafile
    if (n >= 18 && (le16(d) == 1 || le16(d) == 2) && le16(d + 2) == 9 &&
        (le16(d + 4) == 0x0100 || le16(d + 4) == 0x0300))
        return kFileWMF;
    if (n >= 44 && le32(d) == 1 && le32(d + 40) == 0x464D4520u) return kFileEMF;
    if (n >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] == 1 &&
        (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8))
        return kFilePCX;
    // This test goes last because its header check is the loosest and could claim another format's
    // file.
    if (looksLikeTGA(d, n)) return kFileTGA;
    return kFileUnknown;
}

uint8_t* readImageRGBA(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc) {
    if (!width || !height) return nullptr;
    switch (guessFileType(src)) {
        case kFileBMP: return readBMP(src, width, height, alloc);
        case kFilePNG: return readPNG(src, width, height, alloc);
        case kFileJPEG: return readJPG(src, width, height, alloc);
        case kFileTIFF: return readTIFF(src, width, height, alloc);
        case kFileGIF: return readGIF(src, width, height, alloc);
        case kFilePSD: return readWithMagick(src, width, height, "PSD", alloc);
        case kFilePCX: return readPCX(src, width, height, alloc);
        case kFileTGA: return readWithMagick(src, width, height, "TGA", alloc);
        default: return nullptr;  // metafiles are rendered, never decoded here
    }
}

bool readDims(const Source& src, int32_t type, int32_t* width, int32_t* height, Resolution* res) {
    // Results gather in locals, so a failed reader leaves the caller's outputs untouched.
    int32_t w = 0, h = 0;
    Resolution r;
    bool ok = false;
    switch (type) {
        case kFileBMP: ok = bmpDims(src, &w, &h, &r); break;
        case kFilePNG: ok = pngDims(src, &w, &h, &r); break;
        case kFileJPEG: ok = jpgDims(src, &w, &h, &r); break;
        case kFileTIFF: ok = tiffDims(src, &w, &h, &r); break;
        case kFilePSD: ok = psdDims(src, &w, &h, &r); break;
        // GIF, PCX, TGA and the metafiles end here and report false, although guessFileType knows
        // them.
        default: break;
    }
    if (!ok) return false;
    if (width) *width = w;
    if (height) *height = h;
    if (res) *res = r;
    return true;
}

Dest openFileDest(const char* path) { return Dest(path); }

// Call this after a line writer's finish, because the TIFF writer still sends data to the FILE
// until then.
bool closeDest(Dest& dest) { return dest.commit(); }

}  // namespace cvl::tk
