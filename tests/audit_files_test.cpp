// Image files at the unit: resolution units of every format, the target sizes
// of thumbnails and web pictures, the resampling mode of the resized copy and
// the one metafile writer behind both metafile extensions.
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include "exchange/new_rgba.h"
#include "file_support.h"
#include "toolkit/codecs.h"
#include "toolkit/geometry.h"

namespace {

using cvltest::Bytes;
using cvltest::readFile;
using cvltest::writeFile;

// A noisy picture, so that different resampling filters give different pixels.
Bytes noise(int w, int h, int channels) {
    // The size_t cast comes first so that the whole product is computed in size_t rather than int.
    Bytes b(size_t(w) * h * channels);
    // The seed is fixed, so calls with the same size and channel count return the same bytes and a
    // failure can be reproduced.
    uint32_t s = 12345;
    for (uint8_t& v : b) {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The sample comes
        // from bits 16 to 23 because the lowest bits of such a generator repeat after very short
        // periods.
        s = s * 1103515245u + 12345u;
        v = uint8_t(s >> 16);
    }
    // With four channels the noise in each fourth byte is replaced by 255, so the picture is
    // opaque and only its colour varies.
    if (channels == 4)
        for (size_t i = 3; i < b.size(); i += 4) b[i] = 255;
    return b;
}

// Adds to the file fixture a helper that calls a toolkit writer directly, so a test can choose the
// resolution unit as well as its value.
class FilesAudit : public cvltest::FileCanvas {
protected:
    // Writes through one of the toolkit's writers with a chosen resolution record.
    template <class Write>
    std::string written(const char* name, Write write) {
        const std::string p = path(name);
        cvl::tk::Dest dest = cvl::tk::openFileDest(p.c_str());
        EXPECT_TRUE(dest);
        // The helper returns a string, so it can only use the EXPECT forms: the fatal ASSERT forms
        // need a function returning void.
        EXPECT_NE(write(dest.get()), 0) << name;
        // The file is closed before its path is returned, because the caller reopens it by name at
        // once.
        EXPECT_TRUE(cvl::tk::closeDest(dest));
        return p;
    }
};

// Each row is written with its own resolution record and read back through the export. The result
// is a listed resolution, not the raw figure: 59 per centimetre is 149.86 per inch and reads as
// 150, while 120 per inch has no near match here and reads as 72.
TEST_F(FilesAudit, ResolutionUnitsOfEveryFormatBecomeDotsPerInch) {
    using cvl::tk::Resolution;
    const Bytes rgb = noise(4, 4, 3), rgba = noise(4, 4, 4);
    const struct Case {
        const char* name;
        char format;  // J JPEG, T TIFF, B BMP, P PNG
        // The third number is a unit code in the format's own numbering: centimetre is 2 in JPEG
        // but 3 in TIFF, inch is 1 and 2, and PNG uses 1 for metre. BMP counts per metre and has
        // no unit field, so its rows pass 0.
        Resolution res;
        int expect;
    } cases[] = {
        {"cm118.jpg", 'J', {118, 118, 2}, 300},      // 299.7 per inch
        {"cm40.jpg", 'J', {40, 40, 2}, 72},          // 101.6
        {"cm59.jpg", 'J', {59, 59, 2}, 150},         // 149.9
        {"in299.jpg", 'J', {299, 299, 1}, 300},
        {"in120.jpg", 'J', {120, 120, 1}, 72},
        {"cm118.tif", 'T', {118.11, 118.11, 3}, 300},
        {"in599.tif", 'T', {599, 599, 2}, 600},
        {"in300.tif", 'T', {300, 300, 1}, 72},       // unit 1: no absolute unit
        {"m11811.bmp", 'B', {11811, 11811, 0}, 300}, // 299.99 -> 299 -> 300
        {"m3779.bmp", 'B', {3779, 3779, 0}, 96},     // 95.98
        {"m17716.png", 'P', {17716, 17716, 1}, 450}, // 449.99
        {"m4724.png", 'P', {4724, 4724, 1}, 72},    // 119.98
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = written(c.name, [&](FILE* f) -> int32_t {
            // The strides follow the pixel size: 4 pixels of 3 bytes give 12, and the TIFF rows,
            // with 4 bytes a pixel, give 16.
            switch (c.format) {
                case 'J': return cvl::tk::writeJPG(f, rgb.data(), 4, 4, 12, 90, &c.res);
                case 'T': return cvl::tk::writeTIFF(f, rgba.data(), 4, 4, 16, &c.res);
                case 'B': return cvl::tk::writeBMP(f, rgb.data(), 4, 4, 12, &c.res);
                default: return cvl::tk::writePNG(f, rgb.data(), 4, 4, 12, 3, &c.res);
            }
        });
        EXPECT_EQ(CVL_GetDPIFromFile(p.c_str()), c.expect);
    }
}

// A PSD with a resolution resource: fixed 16.16 pixels per inch, whatever
// unit the resource names for display.
TEST_F(FilesAudit, PsdResolutionResourceIsPerInch) {
    const Bytes rgb = noise(3, 2, 3);
    const std::string plain = path("plain.psd");
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 3, 2, plain.c_str(), ".psd", 300), 1);
    EXPECT_EQ(CVL_GetDPIFromFile(plain.c_str()), 72);  // no resource written
    // The middle row would show a unit mix-up: 450 taken as per centimetre would be 1143 per inch.
    for (const auto& [dpi, displayUnit, expect] : {std::tuple{299, 1, 300}, {450, 2, 450}, {121, 1, 72}}) {
        // Each round starts again from the plain file, since the insertion below changes the
        // buffer.
        Bytes psd = readFile(plain);
        // The final 16 is the payload length and must match the loop below, which appends 4 + 2 +
        // 2 bytes for each of the two axes.
        Bytes res = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16};
        const uint32_t fixed = uint32_t(dpi) << 16;
        for (int k = 0; k < 2; ++k) {
            // Most significant byte first: 299 becomes 0x012B0000 and is stored as 01 2B 00 00.
            for (int i = 3; i >= 0; --i) res.push_back(uint8_t(fixed >> (8 * i)));
            res.push_back(0), res.push_back(uint8_t(displayUnit));
            res.push_back(0), res.push_back(1);
        }
        // Colour-mode data is empty (4 bytes at 26); the resource length follows.
        const uint32_t len = uint32_t(res.size());
        // The length, 12 + 16 = 28 here, has to equal the number of bytes inserted behind it, or
        // the reader would look for the following sections in the wrong place.
        psd[30] = uint8_t(len >> 24), psd[31] = uint8_t(len >> 16), psd[32] = uint8_t(len >> 8), psd[33] = uint8_t(len);
        psd.insert(psd.begin() + 34, res.begin(), res.end());
        writeFile(path("r.psd"), psd);
        EXPECT_EQ(CVL_GetDPIFromFile(path("r.psd").c_str()), expect) << dpi;
        ASSERT_EQ(CVL_ReadFromFile(path("r.psd").c_str()), 1);  // still a readable image
        EXPECT_EQ(CVL_GetNewRGBAWidth(), 3);
    }
}

TEST_F(FilesAudit, ThumbnailAndWebPictureSizesTruncate) {
    const struct {
        bool thumb;
        // For a thumbnail, a is the length of the longer side and b is unused; for a web picture,
        // a and b limit width and height. The last pair is the expected size.
        int w, h, a, b, tw, th;
    } cases[] = {
        {true, 300, 200, 100, 0, 100, 66},  // 100 / 300 x 200
        {true, 200, 300, 100, 0, 66, 100},
        {true, 30, 20, 90, 0, 90, 60},      // enlarges
        {true, 7, 7, 3, 0, 3, 3},           // square: the height side
        {false, 300, 200, 100, 100, 100, 66},
        {false, 200, 300, 100, 100, 66, 100},
        {false, 300, 200, 50, 400, 50, 33},  // the width limits
        {false, 300, 200, 900, 40, 60, 40},  // the height limits
        {false, 30, 20, 900, 40, 30, 20},    // never enlarges
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.a));
        const Bytes rgb = noise(c.w, c.h, 3);
        ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), c.w, c.h, path("s.png").c_str(), ".png", 72), 1);
        const std::string out = path(c.thumb ? "o.bmp" : "o.jpg");
        // The output name is reused between rows, so a leftover file could otherwise hide a call
        // that wrote nothing.
        std::remove(out.c_str());
        if (c.thumb)
            EXPECT_EQ(CVL_MakeThumbnail(path("s.png").c_str(), out.c_str(), c.a), 0);
        else
            EXPECT_EQ(CVL_MakeWebPic(path("s.png").c_str(), out.c_str(), c.a, c.b), 0);
        ASSERT_EQ(CVL_ReadFromFile(out.c_str()), 1);
        EXPECT_EQ(CVL_GetNewRGBAWidth(), c.tw);
        EXPECT_EQ(CVL_GetNewRGBAHeight(), c.th);
    }
    // The thumbnail is a BMP, the web picture a JPEG, whatever the names say.
    ASSERT_EQ(CVL_MakeThumbnail(path("s.png").c_str(), path("t.jpg").c_str(), 10), 0);
    // Both calls reuse the source picture left by the last row above.
    ASSERT_EQ(CVL_MakeWebPic(path("s.png").c_str(), path("w.bmp").c_str(), 10, 10), 0);
    EXPECT_EQ(readFile(path("t.jpg"))[0], 'B');
    EXPECT_EQ(readFile(path("w.bmp"))[0], 0xFF);
}

TEST_F(FilesAudit, ResizedCopyChoosesItsModeByEverySide) {
    const struct {
        // In these rows one side of 4, in the source or the target, is enough for bicubic; with
        // all four sides at 5 or more the mode is Lanczos.
        int w, h, w2, h2, mode;
    } cases[] = {{16, 16, 4, 4, cvl::tk::kResampleBicubic},   {16, 16, 8, 8, cvl::tk::kResampleLanczos3},
                 {16, 16, 5, 5, cvl::tk::kResampleLanczos3},  {16, 16, 9, 4, cvl::tk::kResampleBicubic},
                 {16, 4, 9, 9, cvl::tk::kResampleBicubic},    {4, 16, 9, 9, cvl::tk::kResampleBicubic},
                 {6, 6, 12, 12, cvl::tk::kResampleLanczos3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.w2) +
                     "x" + std::to_string(c.h2));
        const Bytes src = noise(c.w, c.h, 4);
        uint8_t* block = cvl::makeNewRGBA(c.w, c.h);
        ASSERT_NE(block, nullptr);
        std::memcpy(block, src.data(), src.size());
        // Resizes the same source directly in the given mode, then drops every fourth byte to
        // match the 24-bit output of the export.
        auto expected = [&](int mode) {
            Bytes rgba(size_t(c.w2) * c.h2 * 4), rgb;
            EXPECT_NE(cvl::tk::resizeImage(src.data(), c.w, c.h, c.w * 4, rgba.data(), c.w2, c.h2,
                                           c.w2 * 4, 4, mode, 0),
                      0);
            for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
            return rgb;
        };
        const int other = c.mode == cvl::tk::kResampleBicubic ? cvl::tk::kResampleLanczos3
                                                              : cvl::tk::kResampleBicubic;
        // If both filters gave equal pixels, the final comparison would pass whichever mode the
        // export had chosen.
        ASSERT_NE(expected(c.mode), expected(other));  // the modes tell apart on this picture
        Bytes out(size_t(c.w2) * c.h2 * 3);
        CVL_GetResizedNewRGBA24(out.data(), c.w2, c.h2);
        EXPECT_EQ(out, expected(c.mode));
    }
}

TEST_F(FilesAudit, BothMetafileExtensionsWriteTheSameEnhancedMetafile) {
    const Bytes rgb = noise(5, 3, 3);
    // Where file names ignore case, the last two names are one file; the comparisons still hold
    // because the contents are expected to be equal.
    for (const char* ext : {".emf", ".wmf", ".WMF"})
        ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 5, 3, path(std::string("m") + ext).c_str(), ext, 72), 1);
    const Bytes emf = readFile(path("m.emf"));
    EXPECT_EQ(readFile(path("m.wmf")), emf);
    EXPECT_EQ(readFile(path("m.WMF")), emf);
    cvl::tk::Source src;
    ASSERT_TRUE(cvl::tk::openFileSource(path("m.wmf").c_str(), src));
    EXPECT_EQ(cvl::tk::guessFileType(src), cvl::tk::kFileEMF);
}

}  // namespace
