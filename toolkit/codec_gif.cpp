// GIF through giflib: the first frame decoded onto the logical screen (its
// transparent index becomes alpha 0), and 8-bit palette images written.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "toolkit/codec_util.h"
#include "toolkit/codecs.h"

namespace cvl::tk {

namespace {

// pos never exceeds size, which keeps the subtraction in readMem from wrapping.
struct MemReader {
    const uint8_t* data;
    size_t size, pos;
};

int readMem(GifFileType* gif, GifByteType* out, int n) {
    auto* m = static_cast<MemReader*>(gif->UserData);
    if (n < 0) return 0;
    // At the end of the data fewer bytes are handed over than asked for, which giflib treats as a
    // read error.
    size_t k = std::min(size_t(n), m->size - m->pos);
    std::memcpy(out, m->data + m->pos, k);
    m->pos += k;
    return int(k);
}

int writeFile(GifFileType* gif, const GifByteType* data, int n) {
    return int(std::fwrite(data, 1, size_t(n), static_cast<FILE*>(gif->UserData)));
}

}  // namespace

uint8_t* readGIF(const Source& src, int32_t* width, int32_t* height, BlockAlloc alloc) {
    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor.
    if (!src.data || src.size < 13) return nullptr;
    MemReader mem{src.data, src.size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&mem, readMem, &error);
    if (!gif) return nullptr;
    uint8_t* out = nullptr;
    const int64_t w = gif->SWidth, h = gif->SHeight;
    // Only the first frame is wanted: slurping every frame of a long
    // animation would cost its whole size, so the records are walked by hand.
    bool done = false, failed = !decodableSize(w, h);
    // Line indices run from 0 to 255, so -1 matches none of them.
    int transparent = -1;
    while (!done && !failed) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            failed = true;
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
                failed = true;
                break;
            }
            // ext[0] is the length of the block and its content follows; a graphics control needs
            // 4 bytes. It precedes the image it applies to, so the index is known before any line
            // is painted.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks have to be read through before the next record type can be
            // asked for. The break inside leaves only this loop; failed ends the outer one.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                    failed = true;
                    break;
                }
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                failed = true;
                break;
            }
            const GifImageDesc& d = gif->Image;
            // A frame's own colours take precedence over the global ones.
            const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
            // The frame may be wider than the screen, and the line buffer is sized from it, so its
            // width gets its own limit.
            if (!map || d.Width <= 0 || d.Height <= 0 || int64_t{d.Width} > kMaxDecodeSide) {
                failed = true;
                break;
            }
            out = allocRGBA(w, h, alloc);
            uint8_t* line = static_cast<uint8_t*>(std::malloc(size_t(d.Width)));
            if (!out || !line) {
                // Only the line is freed here; out, if it was allocated, goes in the common exit
                // below.
                std::free(line);
                failed = true;
                break;
            }
            // Parts of the screen outside the frame stay at alpha 0.
            std::memset(out, 0, size_t(w * h * 4));
            // Interlaced rows come in four passes. With 10 rows the order is 0, 8, then 4, then 2,
            // 6, then 1, 3, 5, 7, 9.
            static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            const int passes = d.Interlace ? 4 : 1;
            for (int pass = 0; pass < passes && !failed; ++pass) {
                const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
                for (int y = start; y < d.Height; y += step) {
                    // Each line is decoded before the clipping test, as the compressed stream has
                    // to be read in order even for rows off the screen.
                    if (DGifGetLine(gif, line, d.Width) == GIF_ERROR) {
                        failed = true;
                        break;
                    }
                    const int64_t sy = int64_t{d.Top} + y;
                    if (sy < 0 || sy >= h) continue;
                    for (int x = 0; x < d.Width; ++x) {
                        const int64_t sx = int64_t{d.Left} + x;
                        if (sx < 0 || sx >= w) continue;
                        const int idx = line[x];
                        if (idx == transparent) continue;
                        uint8_t* o = out + (sy * w + sx) * 4;
                        // An index beyond the colour map keeps the zeroed colour and becomes
                        // opaque black.
                        if (idx < map->ColorCount) {
                            o[0] = map->Colors[idx].Red;
                            o[1] = map->Colors[idx].Green;
                            o[2] = map->Colors[idx].Blue;
                        }
                        o[3] = 255;
                    }
                }
            }
            std::free(line);
            // Also reached when a line failed, which is why the exit tests both flags.
            done = true;
        } else if (type == TERMINATE_RECORD_TYPE) {
            failed = true;  // no frame at all
        } else {
            failed = true;
        }
    }
    // Closed only now, because map points into memory owned by gif.
    DGifCloseFile(gif, &error);
    if (failed || !done) {
        std::free(out);
        return nullptr;
    }
    *width = int32_t(w);
    *height = int32_t(h);
    return out;
}

int32_t write8BitToGIF(FILE* dest, const uint8_t* indices, int32_t width, int32_t height,
                       int64_t stride, const uint8_t* palette, int32_t colors) {
    // GIF stores width and height in 16 bits.
    if (!dest || !indices || !palette || width < 1 || height < 1 || width > 65535 ||
        height > 65535)
        return 0;
    if (colors < 2) colors = 2;
    if (colors > 256) colors = 256;
    // giflib makes colour maps only in powers of two: 5 colours get a map of 8, with entries 5 to
    // 7 black.
    int mapSize = 2;
    while (mapSize < colors) mapSize <<= 1;
    int error = 0;
    GifFileType* gif = EGifOpen(dest, writeFile, &error);
    if (!gif) return 0;
    ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < mapSize; ++i) {
            const bool inPalette = i < colors;
            // Palette entries are 4 bytes apart and the fourth is not used. The palette must hold
            // the clamped count, so at least 2 entries.
            map->Colors[i].Red = inPalette ? palette[i * 4 + 0] : 0;
            map->Colors[i].Green = inPalette ? palette[i * 4 + 1] : 0;
            map->Colors[i].Blue = inPalette ? palette[i * 4 + 2] : 0;
        }
        // The screen descriptor has to be written before the image descriptor, and the first
        // failure skips the rest.
        ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
        for (int32_t y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(indices + int64_t{y} * stride), width) !=
                 GIF_ERROR;
        // giflib keeps its own copy of the map, so this one can go before the file is closed.
        GifFreeMapObject(map);
    }
    // Closing writes the trailer, so a failure here means an incomplete file. It also frees gif,
    // and therefore runs even when the map could not be made.
    if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
    return ok ? 1 : 0;
}

}  // namespace cvl::tk
