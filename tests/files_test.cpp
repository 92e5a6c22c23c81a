// Image files: the incoming-image buffer, round trips through every writer
// and reader, resolutions, page writing, thumbnails, web pictures, metafiles
// and bad input of every kind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <tiffio.h>

#include "file_support.h"
#include <tuple>
#include "exchange/new_rgba.h"
#include "toolkit/codecs.h"
#include "toolkit/geometry.h"

namespace {

using cvltest::Bytes;
using cvltest::maxDiff;
using cvltest::newRGBA;
using cvltest::readFile;
using cvltest::toRGBA;
using cvltest::writeFile;

// A small picture with few colours, so even the GIF path is exact.
Bytes pattern(int w, int h, int channels, bool alpha = false) {
    // Pixels are packed without row padding. The values wrap at 256 (x = 7 gives 280, stored as
    // 24), and a 7 x 5 picture has at most 35 colours, well under a GIF palette's 256.
    Bytes b(size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &b[(size_t(y) * w + x) * channels];
            p[0] = uint8_t(x * 40);
            p[1] = uint8_t(y * 50);
            // Blue alternates like a chessboard, so neighbouring pixels always differ: pixel (2,
            // 1) is (80, 50, 200).
            p[2] = uint8_t(((x + y) & 1) ? 200 : 30);
            // With alpha on, the first pixel is opaque and the others fall away from it; in a 7 x
            // 5 picture the last one gets 255 - (180 + 28) = 47.
            if (channels == 4) p[3] = alpha ? uint8_t(255 - (x * 30 + y * 7)) : 255;
        }
    return b;
}

// Gives -1 when the path cannot be looked up, which keeps a file that was never created apart from
// an empty one of size 0.
long fileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Adds nothing to the fixture; it gives the tests below their suite name, and each test still gets
// a folder of its own.
class Files : public cvltest::FileCanvas {};

TEST_F(Files, NewRGBAAccessors) {
    // No image has been read yet, so the copy must report 0 without touching the null destination.
    EXPECT_EQ(CVL_GetNewRGBA24(nullptr), 0);
    EXPECT_EQ(CVL_IsNewRGBA32Transparent(), 0);
    // Alpha is on here, so that the transparency query further down has pixels below 255 to find.
    const Bytes rgba = pattern(3, 2, 4, true);
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 3, 2, path("a.png").c_str(), ".png", 72), 1);
    ASSERT_EQ(CVL_ReadFromFile(path("a.png").c_str()), 1);
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 3);
    EXPECT_EQ(CVL_GetNewRGBAHeight(), 2);
    EXPECT_EQ(newRGBA(), rgba);
    EXPECT_EQ(CVL_IsNewRGBA32Transparent(), 1);

    Bytes rgb(3 * 2 * 3);
    EXPECT_EQ(CVL_GetNewRGBA24(rgb.data()), 1);
    // The same six pixels at 3 and at 4 bytes each: the 24-bit copy drops alpha and keeps the
    // order red, green, blue.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(0, std::memcmp(&rgb[i * 3], &rgba[i * 4], 3));

    Bytes bgr(2 * 16, 0xEE);  // stride 16 leaves a gap after each row
    CVL_GetNewBGR24(bgr.data(), 16);
    EXPECT_EQ(bgr[0], rgba[2]);
    EXPECT_EQ(bgr[2], rgba[0]);
    // The second row starts at byte 16, so 16 + 3 is the blue of pixel (1, 1). In the packed RGBA
    // that is pixel 1 * 3 + 1 = 4, blue at offset 2.
    EXPECT_EQ(bgr[16 + 3], rgba[4 * 4 + 2]);
    // A row holds 3 * 3 = 9 bytes, so byte 9 is the first of the gap and must keep its fill value.
    EXPECT_EQ(bgr[9], 0xEE);

    // Deleting drops the pixels but not the size, so a nonzero width does not prove that there is
    // an image to copy.
    CVL_DeleteNewRGBA();
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 3);  // the size stays
    EXPECT_EQ(CVL_GetNewRGBA24(rgb.data()), 0);
    EXPECT_EQ(CVL_IsNewRGBA32Transparent(), 0);
}

// One format to write and read back; the extension goes both into the file name and to the writer.
struct RoundTrip {
    const char* ext;
    // 3 selects the RGB24 writer, 4 the RGBA32 writer.
    int channels;
    // The largest difference allowed in a single byte. Only JPEG gets more than 0, because its
    // compression loses detail.
    int tolerance;
};

TEST_F(Files, EveryWriterRoundTripsThroughTheReader) {
    // PNG is listed once for each writer, and the upper-case entries check that the extension is
    // matched without regard to case.
    const RoundTrip cases[] = {{".bmp", 3, 0}, {".png", 3, 0}, {".gif", 3, 0}, {".jpg", 3, 40},
                               {".pcx", 3, 0}, {".psd", 3, 0}, {".BMP", 3, 0}, {".png", 4, 0},
                               {".tga", 4, 0}, {".tif", 4, 0}, {".TIF", 4, 0}};
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.channels));
        const Bytes src = pattern(7, 5, c.channels, c.channels == 4);
        // The channel count in the name keeps the two PNG cases in separate files, rt3.png and
        // rt4.png.
        const std::string p = path(std::string("rt") + std::to_string(c.channels) + c.ext);
        const int32_t written = c.channels == 3
                                    ? CVL_WriteToFileRGB24(src.data(), 7, 5, p.c_str(), c.ext, 150)
                                    : CVL_WriteToFileRGBA32(src.data(), 7, 5, p.c_str(), c.ext, 150);
        ASSERT_EQ(written, 1);
        ASSERT_EQ(CVL_ReadFromFile(p.c_str()), 1);
        ASSERT_EQ(CVL_GetNewRGBAWidth(), 7);
        ASSERT_EQ(CVL_GetNewRGBAHeight(), 5);
        // A picture written without alpha must read back opaque, so its expected pixels get 255
        // added.
        const Bytes expect = c.channels == 3 ? toRGBA(src) : src;
        EXPECT_LE(maxDiff(newRGBA(), expect), c.tolerance);
        // The host-buffer readers decode the same way.
        Bytes rgb(7 * 5 * 3), rgba(7 * 5 * 4);
        EXPECT_EQ(CVL_ReadFromFileRGBA32(rgba.data(), 7, 5, p.c_str()), 1);
        EXPECT_EQ(rgba, newRGBA());
        EXPECT_EQ(CVL_ReadFromFileRGB24(rgb.data(), 7, 5, p.c_str()), 1);
        // Both sides pass through toRGBA, which only adds 255, so this compares the colours of the
        // 24-bit file reader with those of the 24-bit copy of the incoming image.
        EXPECT_EQ(toRGBA(rgb), toRGBA([&] {
                      Bytes r(7 * 5 * 3);
                      CVL_GetNewRGBA24(r.data());
                      return r;
                  }()));
        // 5 x 7 has the same 35 pixels as 7 x 5, so the buffer length would fit; the reader has to
        // compare width and height separately.
        EXPECT_EQ(CVL_ReadFromFileRGBA32(rgba.data(), 5, 7, p.c_str()), 0);  // wrong size
    }
}

TEST_F(Files, UnknownExtensionsWriteNothing) {
    const Bytes rgb = pattern(4, 4, 3), rgba = pattern(4, 4, 4);
    // The two writers accept different sets: .tga and .tif are refused here but written by the
    // RGBA32 writer, while .jpg, .bmp and .gif are the other way round. The long spellings .jpeg
    // and .tiff are refused by both.
    for (const char* ext : {".jpeg", ".tiff", ".xyz", "", ".tga", ".tif"})
        EXPECT_EQ(CVL_WriteToFileRGB24(rgb.data(), 4, 4, path("u").c_str(), ext, 72), 0) << ext;
    for (const char* ext : {".jpg", ".bmp", ".gif", ".tiff", ".jpeg"})
        EXPECT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 4, 4, path("u").c_str(), ext, 72), 0) << ext;
    EXPECT_EQ(fileSize(path("u")), -1);  // not even created
}

TEST_F(Files, ResolutionsAreReadAndSnapped) {
    const Bytes rgb = pattern(4, 4, 3), rgba = pattern(4, 4, 4);
    struct Case {
        const char* ext;
        // The first value is what gets written, the second what must be read back. Values next to
        // a known step move to it (299 to 300, 151 to 150), and 120, near none of them, falls back
        // to 72. PSD and GIF files give 72 whatever was asked for.
        int dpi, expect;
    } cases[] = {{".jpg", 299, 300}, {".jpg", 120, 72},  {".jpg", 96, 96},  {".png", 300, 300},
                 {".png", 600, 600}, {".bmp", 96, 96},   {".bmp", 450, 450}, {".bmp", 200, 200},
                 {".png", 73, 72},   {".jpg", 151, 150}, {".psd", 300, 72}, {".gif", 300, 72}};
    for (const Case& c : cases) {
        const std::string p = path(std::string("dpi") + c.ext);
        ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 4, 4, p.c_str(), c.ext, c.dpi), 1);
        EXPECT_EQ(CVL_GetDPIFromFile(p.c_str()), c.expect) << c.ext << " " << c.dpi;
    }
    // TIFF has its own check because only the RGBA32 writer produces it.
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 4, 4, path("d.tif").c_str(), ".tif", 150), 1);
    EXPECT_EQ(CVL_GetDPIFromFile(path("d.tif").c_str()), 150);
    // A file that cannot be opened and a null name both give the default of 72.
    EXPECT_EQ(CVL_GetDPIFromFile(path("missing.png").c_str()), 72);
    EXPECT_EQ(CVL_GetDPIFromFile(nullptr), 72);
    // The PNG resolution chunk holds 300 dpi as 11811 pixels per metre.
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 4, 4, path("m.png").c_str(), ".png", 300), 1);
    const Bytes png = readFile(path("m.png"));
    const std::string s(png.begin(), png.end());
    // In a PNG the four-letter chunk type is followed directly by the data: horizontal density,
    // vertical density, then one byte for the unit.
    const size_t at = s.find("pHYs");
    ASSERT_NE(at, std::string::npos);
    // The density is stored high byte first: 300 / 0.0254 = 11811.02, kept as 11811.
    EXPECT_EQ((png[at + 4] << 24 | png[at + 5] << 16 | png[at + 6] << 8 | png[at + 7]), 11811);
    // The unit byte comes after the two 4-byte densities, at 4 + 8 = 12; the value 1 means per
    // metre.
    EXPECT_EQ(png[at + 12], 1);
}

TEST_F(Files, PngSizeQueries) {
    // Width and height differ, so a query that returned the wrong one would show.
    const Bytes rgb = pattern(9, 4, 3);
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 9, 4, path("s.png").c_str(), ".png", 72), 1);
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 9, 4, path("s.bmp").c_str(), ".bmp", 72), 1);
    EXPECT_EQ(CVL_GetWidthFromPNG(path("s.png").c_str()), 9);
    EXPECT_EQ(CVL_GetHeightFromPNG(path("s.png").c_str()), 4);
    // The BMP is a valid picture of the same size, yet these queries answer for PNG content only
    // and give 0 for anything else.
    EXPECT_EQ(CVL_GetWidthFromPNG(path("s.bmp").c_str()), 0);
    EXPECT_EQ(CVL_GetHeightFromPNG(path("none.png").c_str()), 0);
}

// Builds a layered page and takes the expected pixels from the merge itself, so the tests compare
// a saved file with CVL_MergeRect and not with fixed colours. Call paint() before merged(), which
// reads the layers that paint() fills.
class FilesPage : public Files {
protected:
    void paint() {
        makeCanvas(9, 6);
        addLayer(2, "Multiply", 100);
        addLayer(3, "Normal", 50);
        CVL_ClearLayer(1, 250, 240, 230, 255);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(2, x, y);
                // Channels are 16 bits wide with the 8-bit value in the high byte: x = 8 gives
                // 200, stored as 0xC800.
                p[0] = uint16_t((x * 25) << 8), p[1] = uint16_t((y * 40) << 8), p[2] = 0x8000;
                // The upper three rows are opaque and the lower three have about a quarter of that
                // alpha, so the blend is tested at two strengths.
                p[3] = y < 3 ? 0xFF00 : 0x4000;
                uint16_t* q = px(3, x, y);
                // This layer covers columns 0 to 3 only. Together with the split between rows 2
                // and 3 below it, the page has four regions that merge differently.
                q[0] = 0x1000, q[1] = 0xF000, q[2] = 0x2000, q[3] = x < 4 ? 0xFF00 : 0;
            }
    }
    // What the merge makes of the page, narrowed.
    Bytes merged(int channels) {
        std::vector<uint16_t> m(size_t(W) * H * 4);
        CVL_MergeRect(m.data(), 0, 0, W, H);
        Bytes out(size_t(W) * H * 4);
        // Keeps the high byte and drops the rest without rounding, so 0xC8FF becomes 0xC8; the
        // zero-tolerance formats must narrow in the same way.
        for (size_t i = 0; i < m.size(); ++i) out[i] = uint8_t(m[i] >> 8);
        // A file without alpha reads back opaque, so the expected alpha is forced to 255. The
        // result has four bytes per pixel in either case, to match newRGBA().
        if (channels == 3)
            for (size_t i = 0; i < out.size() / 4; ++i) out[i * 4 + 3] = 255;
        return out;
    }
};

TEST_F(FilesPage, EveryPageFormatGivesTheUprightMergedPage) {
    paint();
    const struct {
        const char* ext;
        int channels, tolerance;
    } cases[] = {{".bmp", 3, 0}, {".png", 3, 0}, {".jpg", 3, 40},
                 {".png", 4, 0}, {".tga", 4, 0}, {".tif", 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.channels));
        const std::string p = path(std::string("page") + std::to_string(c.channels) + c.ext);
        // The page savers return 0 when the page was written, unlike the buffer writers, which
        // return 1.
        if (c.channels == 3)
            EXPECT_EQ(CVL_SavePageToFileRGB24(p.c_str(), c.ext, 300), 0);
        else
            EXPECT_EQ(CVL_SavePageToFileRGB32(p.c_str(), c.ext, 300), 0);
        ASSERT_EQ(CVL_ReadFromFile(p.c_str()), 1);
        ASSERT_EQ(CVL_GetNewRGBAWidth(), W);
        ASSERT_EQ(CVL_GetNewRGBAHeight(), H);
        EXPECT_LE(maxDiff(newRGBA(), merged(c.channels)), c.tolerance);
        // A TGA header has no field for resolution, so only the other formats are asked for the
        // 300 they were saved with.
        if (std::string(c.ext) != ".tga") {
            EXPECT_EQ(CVL_GetDPIFromFile(p.c_str()), 300);
        }
    }
    // A BMP page is stored bottom row first.
    const Bytes bmp = readFile(path("page3.bmp"));
    const Bytes m = merged(3);
    // Offset of the bottom row's first pixel in the merged page: (6 - 1) * 9 * 4 = 180.
    const size_t last = (size_t(H) - 1) * W * 4;
    // The pixel data starts after 14 + 40 = 54 header bytes, and each pixel is stored blue, green,
    // red, so byte 54 is blue and byte 56 is red.
    EXPECT_EQ(bmp[54], m[last + 2]);
    EXPECT_EQ(bmp[56], m[last + 0]);
}

TEST_F(FilesPage, OtherExtensionsAndFailures) {
    paint();
    CVL_SavePageToFileRGB24(path("p.tga").c_str(), ".tga", 72);
    EXPECT_EQ(fileSize(path("p.tga")), -1);  // no writer: no file made
    // Three bytes put there beforehand show that the extension is refused before the destination
    // is opened, since opening it for writing would empty the file.
    writeFile(path("p.jpg"), Bytes{1, 2, 3});
    CVL_SavePageToFileRGB32(path("p.jpg").c_str(), ".jpg", 72);
    EXPECT_EQ(readFile(path("p.jpg")), (Bytes{1, 2, 3}));  // a file kept there is untouched

    // A known text is set first, so the strings compared below can only come from the failing
    // saves.
    CVL_SetLastError("none");
    CVL_SavePageToFileRGB32(path("no/such/dir/p.png").c_str(), ".png", 72);
    EXPECT_STREQ(CVL_GetLastError(), "CVL_SavePageToFileRGB32 Excpt");
    CVL_SavePageToFileRGB24(path("no/such/dir/p.png").c_str(), ".png", 72);
    EXPECT_STREQ(CVL_GetLastError(), "CVL_SavePageToFileRGB24 Excpt");

    // Without its line blocks the page is not written at all.
    cvltest::failAllocations(W * 4);
    CVL_SavePageToFileRGB32(path("q.png").c_str(), ".png", 72);
    // Allocation goes back to normal before anything else runs; the check below builds strings and
    // must not meet the forced failure.
    cvltest::restoreAllocations();
    EXPECT_EQ(fileSize(path("q.png")), -1);
}

TEST_F(Files, ThumbnailsKeepTheAspect) {
    const struct {
        // The given size bounds the longer side and the other follows: 400 x 200 at 100 gives 100
        // * 200 / 400 = 50. A picture smaller than the size is enlarged, as 30 x 30 at 60 shows.
        int w, h, size, tw, th;
    } cases[] = {{400, 200, 100, 100, 50}, {200, 400, 100, 50, 100}, {30, 30, 60, 60, 60}};
    for (const auto& c : cases) {
        const Bytes rgb = pattern(c.w, c.h, 3);
        ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), c.w, c.h, path("t.png").c_str(), ".png", 72), 1);
        EXPECT_EQ(CVL_MakeThumbnail(path("t.png").c_str(), path("t.bmp").c_str(), c.size), 0);
        ASSERT_EQ(CVL_ReadFromFile(path("t.bmp").c_str()), 1);
        EXPECT_EQ(CVL_GetNewRGBAWidth(), c.tw);
        EXPECT_EQ(CVL_GetNewRGBAHeight(), c.th);
    }
}

TEST_F(Files, ThumbnailTurnsTransparencyWhite) {
    // The colour under the zero alpha is black on purpose: a thumbnail that just dropped alpha
    // would come out black, and only blending over white gives 255.
    Bytes rgba(8 * 8 * 4, 0);  // fully transparent black
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 8, 8, path("c.png").c_str(), ".png", 72), 1);
    CVL_MakeThumbnail(path("c.png").c_str(), path("c.bmp").c_str(), 4);
    ASSERT_EQ(CVL_ReadFromFile(path("c.bmp").c_str()), 1);
    // Alpha is part of this loop too; it is 255 because a BMP reads back opaque.
    for (uint8_t v : newRGBA()) EXPECT_EQ(v, 255);
}

TEST_F(Files, WebPicturesFitTheBoxAndNeverEnlarge) {
    const struct {
        // w and h are the picture, W and H the box it must fit, tw and th the expected result. The
        // tighter side decides: 300 x 100 in 1000 x 50 scales by 50 / 100 to 150 x 50. The 50 x 20
        // picture would need a scale above 1 and so keeps its size.
        int w, h, W, H, tw, th;
    } cases[] = {{400, 200, 100, 100, 100, 50},
                 {200, 400, 100, 100, 50, 100},
                 {50, 20, 640, 480, 50, 20},
                 {300, 100, 1000, 50, 150, 50}};
    for (const auto& c : cases) {
        const Bytes rgb = pattern(c.w, c.h, 3);
        ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), c.w, c.h, path("w.png").c_str(), ".png", 72), 1);
        EXPECT_EQ(CVL_MakeWebPic(path("w.png").c_str(), path("w.jpg").c_str(), c.W, c.H), 0);
        ASSERT_EQ(CVL_ReadFromFile(path("w.jpg").c_str()), 1);
        EXPECT_EQ(CVL_GetNewRGBAWidth(), c.tw);
        EXPECT_EQ(CVL_GetNewRGBAHeight(), c.th);
    }
    // w.png still holds the last case's readable picture, so the errors below come from the folder
    // that does not exist.
    CVL_SetLastError("none");
    CVL_MakeWebPic(path("w.png").c_str(), path("no/dir/w.jpg").c_str(), 10, 10);
    EXPECT_STREQ(CVL_GetLastError(), "MakeWebPic Excpt");
    CVL_MakeThumbnail(path("w.png").c_str(), path("no/dir/w.bmp").c_str(), 10);
    EXPECT_STREQ(CVL_GetLastError(), "MakeThumbnails Excpt");
}

TEST_F(Files, ResizedCopyUsesTheSmallInterpolatorBelowFive) {
    // A flat colour comes out unchanged from a filter whose weights add up to 1, so every output
    // pixel can be compared exactly, whichever interpolator ran.
    Bytes rgba(16 * 16 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 10, rgba[i + 1] = 120, rgba[i + 2] = 240, rgba[i + 3] = 255;
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 16, 16, path("r.png").c_str(), ".png", 72), 1);
    ASSERT_EQ(CVL_ReadFromFile(path("r.png").c_str()), 1);
    // One side below five, one above it that still shrinks the picture, and one that enlarges it.
    for (int side : {4, 8, 33}) {
        // Three bytes more than the copy needs; the check after the loop sees whether the copy ran
        // past its end.
        Bytes out(size_t(side) * side * 3 + 3, 0xEE);
        CVL_GetResizedNewRGBA24(out.data(), side, side);
        for (int i = 0; i < side * side; ++i) {
            ASSERT_EQ(out[i * 3], 10);
            ASSERT_EQ(out[i * 3 + 1], 120);
            ASSERT_EQ(out[i * 3 + 2], 240);
        }
        EXPECT_EQ(out[size_t(side) * side * 3], 0xEE);
    }
}

TEST_F(Files, EnhancedMetafileIsRenderedAtTheCanvasSize) {
    // The canvas supplies the size that the metafile is rendered at, twice the picture's 2 x 2 in
    // each direction.
    makeCanvas(4, 4);
    const uint8_t rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 99, 199};
    for (const char* ext : {".emf", ".wmf"}) {
        const std::string p = path(std::string("m") + ext);
        ASSERT_EQ(CVL_WriteToFileRGB24(rgb, 2, 2, p.c_str(), ext, 72), 1);
        Bytes out(4 * 4 * 4);
        // 2 x 2 is the size that was written, and it is still refused: a metafile counts as having
        // the size of the canvas.
        EXPECT_EQ(CVL_ReadFromFileRGBA32(out.data(), 2, 2, p.c_str()), 0);  // not the canvas size
        ASSERT_EQ(CVL_ReadFromFileRGBA32(out.data(), 4, 4, p.c_str()), 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Each source pixel must fill a 2 x 2 block with no blending at the borders.
                // Output pixel (3, 1) maps to column 1 of row 0, byte 3 of the source, which is
                // green.
                const uint8_t* e = rgb + ((y / 2) * 2 + x / 2) * 3;
                const uint8_t* o = &out[(y * 4 + x) * 4];
                EXPECT_EQ(0, std::memcmp(o, e, 3)) << x << "," << y;
                EXPECT_EQ(o[3], 255);
            }
        ASSERT_EQ(CVL_ReadFromFile(p.c_str()), 1);
        EXPECT_EQ(CVL_GetNewRGBAWidth(), 4);
        EXPECT_EQ(CVL_IsNewRGBA32Transparent(), 0);
    }
    // An enhanced metafile with records of other kinds does not read.
    Bytes emf = readFile(path("m.emf"));
    // The header takes 108 bytes and the next record begins with its little-endian type, so this
    // one byte changes the record's kind and leaves the sizes consistent.
    emf[108] = 0x4C;  // the bitmap record becomes a bit-block transfer
    writeFile(path("other.emf"), emf);
    EXPECT_EQ(CVL_ReadFromFile(path("other.emf").c_str()), 0);
}

// A placeable Windows metafile: a solid brush in the given colour fills a
// rectangle over the whole picture.
Bytes windowsMetafile(uint8_t r, uint8_t g, uint8_t b) {
    // The parts have to be appended in this order: a placeable header, the standard header, then
    // the records. All numbers are little-endian, and record and file sizes count 16-bit words,
    // not bytes.
    Bytes f;
    auto w16 = [&](uint32_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
    auto w32 = [&](uint32_t v) { w16(v & 0xFFFF), w16(v >> 16); };
    w32(0x9AC6CDD7u);
    w16(0);
    w16(0), w16(0), w16(100), w16(100);  // bounds
    w16(1440);                           // units per inch
    w32(0);
    uint16_t sum = 0;
    // The checksum is the exclusive or of the ten 16-bit words before it, so it can be computed
    // only once those 20 bytes are in place.
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(f[i] | f[i + 1] << 8);
    w16(sum);
    // The file size below leaves out the placeable header, so its end (22 bytes in) is remembered.
    const size_t header = f.size();
    w16(1), w16(9), w16(0x0300);
    // The total is known only after the last record, so its position is kept and the field is
    // filled in at the end.
    const size_t sizeAt = f.size();
    w32(0);  // file size in words, set below
    w16(1);  // objects
    w32(7);  // largest record
    w16(0);
    // SetWindowOrg, SetWindowExt
    w32(5), w16(0x020B), w16(0), w16(0);
    // A record's length includes itself: two words of size, one of function number and two
    // parameters make 5.
    w32(5), w16(0x020C), w16(100), w16(100);
    // CreateBrushIndirect (solid), SelectObject 0
    w32(7), w16(0x02FC), w16(0), w32(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16), w16(0);
    // The brush must be selected before the rectangle is drawn, because a metafile shape is filled
    // with the brush that is current at that moment. Index 0 is the first object created.
    w32(4), w16(0x012D), w16(0);
    // Rectangle (bottom, right, top, left)
    w32(7), w16(0x041B), w16(100), w16(100), w16(0), w16(0);
    w32(3), w16(0);  // end
    // The standard header's 9 words and the records' 5 + 5 + 7 + 4 + 7 + 3 make 40 words.
    const uint32_t words = uint32_t((f.size() - header) / 2);
    f[sizeAt] = uint8_t(words), f[sizeAt + 1] = uint8_t(words >> 8);
    f[sizeAt + 2] = uint8_t(words >> 16), f[sizeAt + 3] = uint8_t(words >> 24);
    return f;
}

TEST_F(Files, WindowsMetafileIsPlayedOverTheBrushColour) {
    makeCanvas(20, 20);
    writeFile(path("r.wmf"), windowsMetafile(200, 30, 60));
    ASSERT_EQ(CVL_ReadFromFile(path("r.wmf").c_str()), 1);
    ASSERT_EQ(CVL_GetNewRGBAWidth(), 20);
    const Bytes px = newRGBA();
    // The centre pixel, byte (10 * 20 + 10) * 4 = 840, lies far from the rectangle's outline,
    // which is drawn with a pen and not in the brush's colour.
    const uint8_t* mid = &px[(10 * 20 + 10) * 4];
    // A difference of 2 leaves room for rounding while the picture is rendered.
    EXPECT_NEAR(mid[0], 200, 2);
    EXPECT_NEAR(mid[1], 30, 2);
    EXPECT_NEAR(mid[2], 60, 2);
    EXPECT_EQ(mid[3], 255);
}

TEST_F(Files, MetafilesNeedACanvas) {
    const uint8_t rgb[3] = {1, 2, 3};
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb, 1, 1, path("n.emf").c_str(), ".emf", 72), 1);
    // This test makes no canvas, so there is no size to render at and a well-formed metafile is
    // refused.
    EXPECT_EQ(CVL_ReadFromFile(path("n.emf").c_str()), 0);
}

TEST_F(Files, SetInNewRGBALoadsTheCurrentLayer) {
    makeCanvas(5, 4);
    addLayer(2);
    // The incoming image goes into the current layer, so layer 2 has to be selected before the
    // load.
    CVL_SetLayer(2);
    const Bytes rgba = pattern(3, 2, 4);
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 3, 2, path("l.png").c_str(), ".png", 72), 1);
    ASSERT_EQ(CVL_ReadFromFile(path("l.png").c_str()), 1);
    EXPECT_EQ(CVL_SetInNewRGBA(), 1);
    // Pixel (2, 1) is number 1 * 3 + 2 = 5 of the source, with red 80, stored in the layer as 80
    // << 8 = 0x5000.
    EXPECT_EQ(px(2, 2, 1)[0], rgba[(1 * 3 + 2) * 4] << 8);
    EXPECT_EQ(px(2, 2, 1)[3], 0xFF00);
    // Column 3 is just right of the three-pixel-wide image and must be transparent.
    EXPECT_EQ(px(2, 3, 1)[3], 0);
}

TEST_F(Files, MagickAndCameraRawReaders) {
    const Bytes rgba = pattern(6, 3, 4, true);
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 6, 3, path("i.tga").c_str(), ".tga", 72), 1);
    ASSERT_EQ(CVL_ImportFromFile(path("i.tga").c_str()), 1);
    EXPECT_EQ(newRGBA(), rgba);
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 6, 3, path("i.png").c_str(), ".png", 72), 1);
    // This reader accepts an ordinary PNG as well, while the _OLD one below refuses the same file.
    ASSERT_EQ(CVL_ReadFromFileRAW(path("i.png").c_str()), 1);
    EXPECT_EQ(newRGBA(), rgba);
    // Not a camera-raw file: nothing changes.
    EXPECT_EQ(CVL_ReadFromFileRAW_OLD(path("i.png").c_str()), 0);
    EXPECT_EQ(newRGBA(), rgba);
    // Names that cannot be read must give 0 and leave the pixels of the last successful read in
    // place, which the comparison after both calls checks.
    EXPECT_EQ(CVL_ReadFromFileRAW(path("none.png").c_str()), 0);
    EXPECT_EQ(CVL_ReadFromFileRAW("|echo pwned"), 0);
    EXPECT_EQ(newRGBA(), rgba);
}

// A minimal camera-raw file: a DNG whose raw image is a flat 2 x 2 colour
// filter mosaic of 64 x 48 photosites, optionally behind a 32 x 24 RGB
// preview in the first directory (the raw then in a sub-directory).
constexpr int kPreviewW = 32, kPreviewH = 24;
// Red rises with x (up to 31 * 7 = 217) and green with y (up to 23 * 9 = 207), neither reaching
// 256, so a flipped or shifted preview or swapped channels would show up in the comparison.
uint8_t previewByte(int x, int y, int c) { return uint8_t(c == 0 ? x * 7 : c == 1 ? y * 9 : 100); }

// The fatal assertion inside needs a function returning void, and it ends only this function: the
// calling test goes on and fails when it reads the file.
void writeDng(const std::string& path, bool preview) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    const unsigned char version[4] = {1, 4, 0, 0};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The camera's identity belongs in the first directory, which is the preview's if there is one
    // and the raw image's otherwise, so both branches share this helper.
    auto camera = [&] {
        TIFFSetField(t, TIFFTAG_MAKE, "Corv");
        TIFFSetField(t, TIFFTAG_MODEL, "Flat");
        TIFFSetField(t, TIFFTAG_DNGVERSION, version);
        TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Corv Flat");
        TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, identity);
    };
    if (preview) {
        // libtiff puts the real offset in the file when it writes the sub-directory, so only the
        // count of one matters here.
        uint64_t sub = 0;
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, 1);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kPreviewW);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kPreviewH);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        camera();
        // Announces one sub-directory: libtiff links the next directory written to this one and
        // does not chain it as a second page. It has to be set before TIFFWriteDirectory.
        TIFFSetField(t, TIFFTAG_SUBIFD, 1, &sub);
        std::vector<uint8_t> row(kPreviewW * 3);
        for (int y = 0; y < kPreviewH; ++y) {
            for (int x = 0; x < kPreviewW; ++x)
                for (int c = 0; c < 3; ++c) row[x * 3 + c] = previewByte(x, y, c);
            TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
        }
        // Ends the preview's directory; the tags set from here on belong to the raw image.
        TIFFWriteDirectory(t);
    }
    const int w = 64, h = 48;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (!preview) camera();
    const uint16_t dim[2] = {2, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, dim);
    // The colours of the 2 x 2 cell row by row, 0 for red, 1 for green and 2 for blue: red, green
    // on top and green, blue below.
    const unsigned char pattern[4] = {0, 1, 1, 2};
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    // Every photosite has the same value, so after demosaicing the inner pixels should all have
    // one colour.
    std::vector<uint16_t> row(w, 20000);
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    // Closing also writes the directory still open, so the raw image needs no TIFFWriteDirectory
    // of its own.
    TIFFClose(t);
}

TEST_F(Files, CameraRawGivesItsEmbeddedPreview) {
    writeDng(path("preview.dng"), true);
    ASSERT_EQ(CVL_ReadFromFileRAW_OLD(path("preview.dng").c_str()), 1);
    // 32 x 24 is the preview's size; the raw image is 64 x 48, so the size alone tells which of
    // the two was taken.
    ASSERT_EQ(CVL_GetNewRGBAWidth(), kPreviewW);
    ASSERT_EQ(CVL_GetNewRGBAHeight(), kPreviewH);
    const Bytes px = newRGBA();
    for (int y = 0; y < kPreviewH; ++y)
        for (int x = 0; x < kPreviewW; ++x) {
            const uint8_t* p = &px[(size_t(y) * kPreviewW + x) * 4];
            // The preview is stored uncompressed, so its bytes must arrive unchanged.
            for (int c = 0; c < 3; ++c) ASSERT_EQ(p[c], previewByte(x, y, c)) << x << "," << y;
            ASSERT_EQ(p[3], 255);
        }
}

TEST_F(Files, CameraRawWithoutPreviewIsDemosaiced) {
    writeDng(path("flat.dng"), false);
    ASSERT_EQ(CVL_ReadFromFileRAW_OLD(path("flat.dng").c_str()), 1);
    // Only a size above the 32 x 24 used for previews is required, so the test does not depend on
    // the exact dimensions the decoder returns.
    ASSERT_GT(CVL_GetNewRGBAWidth(), 32);
    ASSERT_GT(CVL_GetNewRGBAHeight(), 24);
    const Bytes px = newRGBA();
    EXPECT_EQ(CVL_IsNewRGBA32Transparent(), 0);  // the fresh block's alpha is set
    // A flat mosaic gives one colour (edges aside).
    const size_t w = size_t(CVL_GetNewRGBAWidth());
    // Pixels (10, 10) and (30, 20) keep away from the left and top edges, and both exist in any
    // image that passed the size checks above. The colour itself is not checked, only that the two
    // agree.
    const uint8_t* a = &px[(10 * w + 10) * 4];
    const uint8_t* b = &px[(20 * w + 30) * 4];
    EXPECT_NEAR(a[0], b[0], 2);
    EXPECT_NEAR(a[1], b[1], 2);
    EXPECT_NEAR(a[2], b[2], 2);
}

// A 4 x 2 BMP of 4-bit (compression 2) or 8-bit (compression 1) runs over a
// palette whose entry i is (i * 16, 255 - i * 16, i).
Bytes runLengthBmp(int compression, const Bytes& runs) {
    const int bpp = compression == 2 ? 4 : 8, colours = 16;
    // Two headers of 14 + 40 bytes and 16 palette entries of 4 bytes: the runs start at byte 118.
    // Fields not set below stay zero.
    Bytes f(54 + colours * 4, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(10, uint32_t(f.size()));
    put32(14, 40);
    put32(18, 4);
    // A positive height means the rows are stored from the bottom up, so the first run fills the
    // bottom row.
    put32(22, 2);
    f[26] = 1;
    f[28] = uint8_t(bpp);
    put32(30, uint32_t(compression));
    // The palette's length must be given: with 0 here, an 8-bit bitmap would be taken to have 256
    // entries.
    put32(46, colours);
    for (int i = 0; i < colours; ++i) {
        // Palette entries are stored blue, green, red, so entry 3 becomes the bytes 3, 207, 48.
        f[54 + i * 4 + 0] = uint8_t(i);
        f[54 + i * 4 + 1] = uint8_t(255 - i * 16);
        f[54 + i * 4 + 2] = uint8_t(i * 16);
    }
    f.insert(f.end(), runs.begin(), runs.end());
    // The total size can be set only after the runs are appended: ten bytes of runs make 128.
    put32(2, uint32_t(f.size()));
    return f;
}

TEST_F(Files, RunLengthBmpsDecode) {
    // Recovers the palette index from red alone, which is sixteen times the index: 48 / 16 = 3.
    auto index = [&](const Bytes& px, int x, int y) { return px[(y * 4 + x) * 4] / 16; };
    // Bottom row: a run of alternating 1 and 2; top row: the literal 3, 4, 5, 6.
    writeFile(path("r4.bmp"), runLengthBmp(2, {4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1}));
    // In these bytes 4, 0x12 is four pixels alternating between 1 and 2; 0, 0 ends the row; 0, 4
    // announces four literal pixels, packed in 0x34 and 0x56; 0, 1 ends the bitmap.
    ASSERT_EQ(CVL_ReadFromFile(path("r4.bmp").c_str()), 1);
    Bytes px = newRGBA();
    const int top4[4] = {3, 4, 5, 6}, bottom4[4] = {1, 2, 1, 2};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(index(px, x, 0), top4[x]);
        EXPECT_EQ(index(px, x, 1), bottom4[x]);
    }
    EXPECT_EQ(px[3], 255);
    // 8-bit: a run of two 7s, a move past one pixel (left at entry 0), the end
    // of the row, then the literal 9, 10, 11 at the start of the top row.
    writeFile(path("r8.bmp"), runLengthBmp(1, {2, 7, 0, 2, 1, 0, 0, 0, 0, 3, 9, 10, 11, 0, 0, 1}));
    // Here 0, 2, 1, 0 moves one pixel right and no row up. The literal of three takes a padding
    // zero after the 11, because literals must end on a 16-bit boundary.
    ASSERT_EQ(CVL_ReadFromFile(path("r8.bmp").c_str()), 1);
    px = newRGBA();
    // Pixels that no run reaches, two in the bottom row and one in the top row, keep entry 0.
    const int bottom8[4] = {7, 7, 0, 0}, top8[4] = {9, 10, 11, 0};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(index(px, x, 1), bottom8[x]) << x;
    for (int x = 0; x < 4; ++x) EXPECT_EQ(index(px, x, 0), top8[x]) << x;
    // Runs that stop before the bitmap is filled, without the end mark: damaged.
    writeFile(path("cut.bmp"), runLengthBmp(1, {2, 7, 0, 0}));
    EXPECT_EQ(CVL_ReadFromFile(path("cut.bmp").c_str()), 0);
}

TEST_F(Files, FileTypeComesFromTheContent) {
    const Bytes rgb = pattern(5, 5, 3);
    // The writer goes by the extension argument and not by the path, so this puts PNG data under a
    // .jpg name. The image reader, the resolution query and the size query must all see a PNG.
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 5, 5, path("png.jpg").c_str(), ".png", 300), 1);
    ASSERT_EQ(CVL_ReadFromFile(path("png.jpg").c_str()), 1);
    EXPECT_EQ(newRGBA(), toRGBA(rgb));
    EXPECT_EQ(CVL_GetDPIFromFile(path("png.jpg").c_str()), 300);
    EXPECT_EQ(CVL_GetWidthFromPNG(path("png.jpg").c_str()), 5);
}

// Damaged files of every type: the readers fail and NewRGBA stays as it was.
TEST_F(Files, BadFilesLeaveNewRGBAAsItWas) {
    // The canvas is needed so that the damaged .emf files fail for their damage and not for want
    // of a size to render at.
    makeCanvas(8, 8);
    const Bytes rgb = pattern(16, 12, 3), rgba = pattern(16, 12, 4, true);
    struct Kind {
        const char* ext;
        // Chooses the RGBA32 writer for .tga and .tif, which the RGB24 writer does not take.
        bool alpha;
    } kinds[] = {{".bmp", false}, {".png", false}, {".gif", false}, {".jpg", false},
                 {".pcx", false}, {".psd", false}, {".emf", false}, {".tga", true},
                 {".tif", true}};
    std::vector<std::pair<std::string, Bytes>> bad;
    for (const Kind& k : kinds) {
        const std::string p = path(std::string("good") + k.ext);
        ASSERT_EQ(k.alpha ? CVL_WriteToFileRGBA32(rgba.data(), 16, 12, p.c_str(), k.ext, 72)
                          : CVL_WriteToFileRGB24(rgb.data(), 16, 12, p.c_str(), k.ext, 72),
                  1);
        const Bytes good = readFile(p);
        // Each type is spoilt in three ways: cut in half, cut to its first 20 bytes, and
        // overwritten after its start.
        bad.push_back({std::string("half") + k.ext, Bytes(good.begin(), good.begin() + good.size() / 2)});
        bad.push_back({std::string("head") + k.ext, Bytes(good.begin(), good.begin() + std::min<size_t>(good.size(), 20))});
        Bytes garbage = good;
        // The first 8 bytes stay, enough to keep a whole PNG signature, so a file can still be
        // recognised by its start and the damage is met later in the decoder.
        for (size_t i = 8; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
        bad.push_back({std::string("garbage") + k.ext, garbage});
    }
    bad.push_back({"empty.png", {}});
    bad.push_back({"noise.bin", Bytes(300, 0x5A)});
    // Headers that claim enormous or zero sizes.
    {
        Bytes b = readFile(path("good.bmp"));
        // The width is little-endian at byte 18 and becomes 0x7FFFFFFF, or 2147483647 pixels.
        b[18] = 0xFF, b[19] = 0xFF, b[20] = 0xFF, b[21] = 0x7F;
        bad.push_back({"huge.bmp", b});
        Bytes z = readFile(path("good.bmp"));
        z[18] = z[19] = z[20] = z[21] = 0;
        bad.push_back({"zero.bmp", z});
        Bytes p = readFile(path("good.png"));
        p[16] = 0x00, p[17] = 0xFF, p[18] = 0xFF, p[19] = 0xFF;  // width 16M, CRC now wrong too
        bad.push_back({"huge.png", p});
        Bytes g = readFile(path("good.gif"));
        // Bytes 6 to 9 hold the logical screen's width and height, now 65535 each.
        g[6] = 0xFF, g[7] = 0xFF, g[8] = 0xFF, g[9] = 0xFF;
        bad.push_back({"huge.gif", g});
        Bytes j = readFile(path("good.jpg"));
        // Looks for the baseline frame marker FF C0. Its length (2 bytes) and precision (1 byte)
        // come first, so the height is at i + 5 and the width at i + 7; both become 65520. The
        // loop's bound keeps i + 8 inside the file.
        for (size_t i = 0; i + 8 < j.size(); ++i)
            if (j[i] == 0xFF && j[i + 1] == 0xC0) {
                j[i + 5] = 0xFF, j[i + 6] = 0xF0, j[i + 7] = 0xFF, j[i + 8] = 0xF0;
                break;
            }
        bad.push_back({"huge.jpg", j});
        Bytes t = readFile(path("good.tga"));
        // Bytes 12 to 15 hold the width and height, now 65535 each. The 26 bytes then cut from the
        // end are the length of a TGA 2.0 footer.
        t[12] = t[13] = t[14] = t[15] = 0xFF;
        t.resize(t.size() - 26);
        bad.push_back({"huge.tga", t});
    }
    const Bytes keep = pattern(3, 3, 4, true);
    ASSERT_EQ(CVL_WriteToFileRGBA32(keep.data(), 3, 3, path("keep.png").c_str(), ".png", 72), 1);
    for (const auto& [name, data] : bad) {
        SCOPED_TRACE(name);
        writeFile(path(name), data);
        // A known image is loaded afresh for every case, so a change seen afterwards was caused by
        // that case's file.
        ASSERT_EQ(CVL_ReadFromFile(path("keep.png").c_str()), 1);
        // The address is kept as well as the pixels: a failed read must not even swap the block
        // for an equal copy.
        const uint8_t* block = cvl::engine().exchange.newRGBAPixels;
        EXPECT_EQ(CVL_ReadFromFile(path(name).c_str()), 0);
        EXPECT_EQ(CVL_ReadFromFileRAW_OLD(path(name).c_str()), 0);
        // This is the size of the undamaged pictures, so the host-buffer reader cannot refuse
        // merely because the size differs.
        Bytes out(16 * 12 * 4);
        EXPECT_EQ(CVL_ReadFromFileRGBA32(out.data(), 16, 12, path(name).c_str()), 0);
        EXPECT_EQ(cvl::engine().exchange.newRGBAPixels, block);
        EXPECT_EQ(CVL_GetNewRGBAWidth(), 3);
        EXPECT_EQ(newRGBA(), keep);
        // These two calls only have to return on damaged data; their results are not compared.
        CVL_GetDPIFromFile(path(name).c_str());
        CVL_GetWidthFromPNG(path(name).c_str());
        CVL_MakeThumbnail(path(name).c_str(), path("bad_thumb.bmp").c_str(), 10);
        // The thumbnail's file must not be created when its source cannot be decoded.
        EXPECT_EQ(fileSize(path("bad_thumb.bmp")), -1);
    }
    EXPECT_EQ(CVL_ReadFromFile(dir.c_str()), 0);  // a folder
    EXPECT_EQ(CVL_ReadFromFile(nullptr), 0);
}

TEST_F(Files, DecodedImageReplacesNewRGBAEvenWhenItsBlockFails) {
    const Bytes rgba = pattern(40, 40, 4);
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 40, 40, path("b.png").c_str(), ".png", 72), 1);
    ASSERT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 2, 2, path("s.png").c_str(), ".png", 72), 1);
    ASSERT_EQ(CVL_ReadFromFile(path("s.png").c_str()), 1);
    // Refuse only NewRGBA's own block (the decoder's comes from the C library).
    cvltest::failAllocations(40 * 40 * 4);
    // The file itself is sound and decodes, so the old image has already given way when the new
    // block of 40 * 40 * 4 = 6400 bytes is refused. The read returns 0, yet the size is the new
    // one and the pixels are null, unlike after a damaged file, which leaves everything as it was.
    EXPECT_EQ(CVL_ReadFromFile(path("b.png").c_str()), 0);
    cvltest::restoreAllocations();
    EXPECT_EQ(cvl::engine().exchange.newRGBAPixels, nullptr);
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 40);
}

TEST_F(Files, WritersReportFailure) {
    const Bytes rgb = pattern(4, 4, 3), rgba = pattern(4, 4, 4);
    // The folder does not exist, so each writer fails when it opens its destination.
    const std::string p = path("no/such/dir/x");
    for (const char* ext : {".bmp", ".png", ".gif", ".jpg", ".pcx", ".psd", ".emf"})
        EXPECT_EQ(CVL_WriteToFileRGB24(rgb.data(), 4, 4, p.c_str(), ext, 72), 0) << ext;
    for (const char* ext : {".png", ".tga", ".tif"})
        EXPECT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 4, 4, p.c_str(), ext, 72), 0) << ext;
    // Null pixels, a zero width, a negative height and a null extension are each refused with 0.
    EXPECT_EQ(CVL_WriteToFileRGB24(nullptr, 4, 4, path("n.png").c_str(), ".png", 72), 0);
    EXPECT_EQ(CVL_WriteToFileRGB24(rgb.data(), 0, 4, path("n.png").c_str(), ".png", 72), 0);
    EXPECT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 4, -1, path("n.tga").c_str(), ".tga", 72), 0);
    EXPECT_EQ(CVL_WriteToFileRGB24(rgb.data(), 4, 4, path("n.png").c_str(), nullptr, 72), 0);
    // This device opens normally and refuses the data, so it tests errors that come after opening.
    // A file this small can sit in the stream's buffer, and then the error appears only when the
    // file is flushed or closed. Systems without the device skip the check.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(CVL_WriteToFileRGB24(rgb.data(), 4, 4, "/dev/full", ".bmp", 72), 0);
        EXPECT_EQ(CVL_WriteToFileRGBA32(rgba.data(), 4, 4, "/dev/full", ".tif", 72), 0);
    }
}

TEST_F(Files, GifOfManyColoursIsQuantisedClosely) {
    Bytes rgb(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Each of the 4096 pixels has its own pair of red and green, so there are 4096 colours
            // for a palette of at most 256.
            uint8_t* p = &rgb[(y * 64 + x) * 3];
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = uint8_t((x ^ y) * 4);
        }
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 64, 64, path("q.gif").c_str(), ".gif", 72), 1);
    ASSERT_EQ(CVL_ReadFromFile(path("q.gif").c_str()), 1);
    const Bytes back = newRGBA();
    double err = 0;
    for (int i = 0; i < 64 * 64; ++i)
        for (int c = 0; c < 3; ++c) err += std::abs(int(back[i * 4 + c]) - int(rgb[i * 3 + c]));
    // The mean difference over all 12288 colour bytes must stay below 12; single pixels may be
    // further off.
    EXPECT_LT(err / (64 * 64 * 3), 12.0);
}

}  // namespace

namespace {


using cvltest::Bytes;
using cvltest::readFile;
using cvltest::writeFile;

// A noisy picture, so that different resampling filters give different pixels.
Bytes noise(int w, int h, int channels) {
    Bytes b(size_t(w) * h * channels);
    // A fixed seed gives the same picture on every run. Unsigned arithmetic wraps as intended, and
    // the byte comes from bits 16 to 23 because the low bits of such a generator repeat quickly.
    uint32_t s = 12345;
    for (uint8_t& v : b) {
        s = s * 1103515245u + 12345u;
        v = uint8_t(s >> 16);
    }
    // Opaque alpha keeps transparency from influencing the comparisons.
    if (channels == 4)
        for (size_t i = 3; i < b.size(); i += 4) b[i] = 255;
    return b;
}

// These tests also call the toolkit directly, to write resolution records the exported writers do
// not offer and to compute reference results.
class FilesAudit : public cvltest::FileCanvas {
protected:
    // Writes through one of the toolkit's writers with a chosen resolution record.
    template <class Write>
    std::string written(const char* name, Write write) {
        // Opens, writes and closes in that order, since the data may reach the file only on
        // closing; that is why the result of closing is checked too. The checks are non-fatal
        // because a fatal one cannot be used in a function that returns a value.
        const std::string p = path(name);
        cvl::tk::Dest dest = cvl::tk::openFileDest(p.c_str());
        EXPECT_TRUE(dest);
        EXPECT_NE(write(dest.get()), 0) << name;
        EXPECT_TRUE(cvl::tk::closeDest(dest));
        return p;
    }
};

TEST_F(FilesAudit, ResolutionUnitsOfEveryFormatBecomeDotsPerInch) {
    using cvl::tk::Resolution;
    const Bytes rgb = noise(4, 4, 3), rgba = noise(4, 4, 4);
    const struct Case {
        const char* name;
        char format;  // J JPEG, T TIFF, B BMP, P PNG
        // Horizontal density, vertical density and unit. The unit's meaning depends on the format:
        // per centimetre is 2 in JPEG but 3 in TIFF, and per inch is 1 in JPEG but 2 in TIFF. The
        // BMP and PNG densities here are per metre. For example, 118 per centimetre is 118 * 2.54
        // = 299.7, which ends up as 300.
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
            // The strides are packed rows of four pixels: 12 bytes for RGB and 16 for the RGBA
            // that the TIFF writer takes.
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
    for (const auto& [dpi, displayUnit, expect] : {std::tuple{299, 1, 300}, {450, 2, 450}, {121, 1, 72}}) {
        // Each case starts from the plain file again, so only one resolution resource is ever
        // present.
        Bytes psd = readFile(plain);
        // A signature, the resource number 0x03ED, an empty name padded to two bytes, and the data
        // length of 16, high byte first.
        Bytes res = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16};
        // The whole number goes in the upper 16 bits and the fraction stays 0: 299 becomes
        // 0x012B0000.
        const uint32_t fixed = uint32_t(dpi) << 16;
        // Once for horizontal and once for vertical: four bytes of density, two of display unit
        // and two of size unit, 8 bytes each time. The display unit varies between the cases and
        // must not change the result.
        for (int k = 0; k < 2; ++k) {
            for (int i = 3; i >= 0; --i) res.push_back(uint8_t(fixed >> (8 * i)));
            res.push_back(0), res.push_back(uint8_t(displayUnit));
            res.push_back(0), res.push_back(1);
        }
        // Colour-mode data is empty (4 bytes at 26); the resource length follows.
        const uint32_t len = uint32_t(res.size());
        // The length covers the whole block, 12 + 16 = 28 bytes. It occupies bytes 30 to 33, so
        // the block itself is inserted at 34 and moves the image data behind it.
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
        // a is the thumbnail's size or the box's width, b the box's height (unused for
        // thumbnails). Fractions are cut off and not rounded: 100 * 200 / 300 = 66.67 gives 66.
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
        // Removes the previous case's output, so a call that wrote nothing cannot pass on an old
        // file.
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
    ASSERT_EQ(CVL_MakeWebPic(path("s.png").c_str(), path("w.bmp").c_str(), 10, 10), 0);
    EXPECT_EQ(readFile(path("t.jpg"))[0], 'B');
    EXPECT_EQ(readFile(path("w.bmp"))[0], 0xFF);
}

TEST_F(FilesAudit, ResizedCopyChoosesItsModeByEverySide) {
    const struct {
        // The cases put a side below five in each of the four places in turn; one is enough for
        // bicubic, whether it belongs to the source or the result. Five itself already takes
        // Lanczos.
        int w, h, w2, h2, mode;
    } cases[] = {{16, 16, 4, 4, cvl::tk::kResampleBicubic},   {16, 16, 8, 8, cvl::tk::kResampleLanczos3},
                 {16, 16, 5, 5, cvl::tk::kResampleLanczos3},  {16, 16, 9, 4, cvl::tk::kResampleBicubic},
                 {16, 4, 9, 9, cvl::tk::kResampleBicubic},    {4, 16, 9, 9, cvl::tk::kResampleBicubic},
                 {6, 6, 12, 12, cvl::tk::kResampleLanczos3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " -> " + std::to_string(c.w2) +
                     "x" + std::to_string(c.h2));
        const Bytes src = noise(c.w, c.h, 4);
        // Fills the incoming image directly, without a file, so source and reference start from
        // identical bytes.
        uint8_t* block = cvl::makeNewRGBA(c.w, c.h);
        ASSERT_NE(block, nullptr);
        std::memcpy(block, src.data(), src.size());
        // Resizes the same source with a given mode through the toolkit and drops alpha, to match
        // the 24-bit layout of the exported copy.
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
        // If both modes gave the same pixels, the final comparison could not tell which one was
        // used.
        ASSERT_NE(expected(c.mode), expected(other));  // the modes tell apart on this picture
        Bytes out(size_t(c.w2) * c.h2 * 3);
        CVL_GetResizedNewRGBA24(out.data(), c.w2, c.h2);
        EXPECT_EQ(out, expected(c.mode));
    }
}

TEST_F(FilesAudit, BothMetafileExtensionsWriteTheSameEnhancedMetafile) {
    const Bytes rgb = noise(5, 3, 3);
    for (const char* ext : {".emf", ".wmf", ".WMF"})
        ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 5, 3, path(std::string("m") + ext).c_str(), ext, 72), 1);
    const Bytes emf = readFile(path("m.emf"));
    // Equal bytes mean that the extension leaves no trace in the file, whatever its case.
    EXPECT_EQ(readFile(path("m.wmf")), emf);
    EXPECT_EQ(readFile(path("m.WMF")), emf);
    cvl::tk::Source src;
    ASSERT_TRUE(cvl::tk::openFileSource(path("m.wmf").c_str(), src));
    // The type is guessed from the content, so the file named .wmf is reported as an enhanced
    // metafile.
    EXPECT_EQ(cvl::tk::guessFileType(src), cvl::tk::kFileEMF);
}

}  // namespace
