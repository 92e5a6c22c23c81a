// Our files checked by readers and writers no one here wrote: ImageMagick's
// convert and Python's Pillow read what the engine writes, the engine reads
// what they write, LibreOffice opens the enhanced metafile, and Python's zlib
// inflates a packed layer. Each tool's absence skips its checks.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "file_support.h"

namespace {

using cvltest::Bytes;
using cvltest::maxDiff;
using cvltest::toRGBA;
using cvltest::writeFile;

// Fixed absolute paths serve both has() and the shell commands built below, so nothing depends on
// PATH. A tool installed elsewhere counts as absent and its checks are skipped.
const char* const kConvert = "/usr/bin/convert";
const char* const kPython = "/usr/bin/python3";
const char* const kOffice = "/usr/bin/libreoffice";

// Both sides are odd, so a 24-bit row takes 21 bytes and formats that pad rows to 4 bytes must add
// padding. The size is repeated as literal text in the convert option "-size 7x5" and in Pillow's
// "(7, 5)", so all three change together.
constexpr int kW = 7, kH = 5;

// Red rises by 36 a column (0 to 216), green falls by 50 a row (255 to 55) and blue is a
// checkerboard, so swapped channels, mirrored rows or a shifted column change the bytes. With
// alpha on, it falls from 255 at the first pixel to 255 - (180 + 20) = 55 at the last, so no pixel
// is fully transparent and its colour stays comparable.
Bytes pattern(int channels, bool alpha) {
    Bytes b(size_t(kW) * kH * channels);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &b[(size_t(y) * kW + x) * channels];
            p[0] = uint8_t(x * 36), p[1] = uint8_t(255 - y * 50), p[2] = uint8_t(((x + y) & 1) ? 220 : 20);
            if (channels == 4) p[3] = alpha ? uint8_t(255 - (x * 30 + y * 5)) : 255;
        }
    return b;
}

// Collects the raw standard output of a shell command; fread is used because pixel data may hold
// zero bytes. A command that cannot start or that exits with an error gives an empty result, which
// callers compare or test like any other value.
Bytes run(const std::string& cmd) {
    Bytes out;
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    // pclose also waits for the child and yields its exit status. Output from a failed tool is
    // dropped whole, so a partial picture cannot be taken for a result.
    if (pclose(p) != 0) out.clear();
    return out;
}
// Tests for execute permission, not mere existence, since the path is about to be run.
bool has(const char* tool) { return access(tool, X_OK) == 0; }

// A peer check without its tool: skipped, saying so in the summary; where CI
// is set (CI=true) and the tool is one the set-up installs, a failure.
#define PEER_MISSING(tool, installed)                                                                  \
    do {                                                                                               \
        const char* ci = std::getenv("CI");                                                            \
        if ((installed) && ci && std::strcmp(ci, "true") == 0)                                         \
            FAIL() << "SKIPPED in CI: " << (tool) << " is missing, though the set-up installs it";     \
        GTEST_SKIP() << "SKIPPED: " << (tool) << " is missing, so the comparison did not run";         \
    } while (0)
// The interpreter alone is not enough. A failed import exits with an error, which run() turns into
// an empty result, while the printed 1 makes success non-empty.
bool hasPillow() {
    return has(kPython) && !run(std::string(kPython) + " -c 'import PIL; print(1)'").empty();
}

// "[0]" picks the first image of a file that may hold several, so the output is one picture of
// four bytes per pixel without a header. The single quotes keep the shell from expanding the
// brackets.
Bytes magickPixels(const std::string& path) {
    return run(std::string(kConvert) + " '" + path + "[0]' -depth 8 RGBA:-");
}
// Converting to RGBA brings every colour mode to the same four-byte layout as magickPixels(). The
// bytes go through sys.stdout.buffer because the text stream would try to encode them.
Bytes pillowPixels(const std::string& path) {
    return run(std::string(kPython) +
               " -c 'import sys; from PIL import Image; "
               "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert(\"RGBA\").tobytes())' '" +
               path + "'");
}

class Peers : public cvltest::FileCanvas {
protected:
    static cvltest::Bytes newRGBA() { return cvltest::newRGBA(); }
};

// One file the engine writes. The channel count chooses the writer, RGB24 for 3 and RGBA32 for 4,
// and the tolerance bounds the largest difference accepted: 0 for exact formats, 40 for JPEG.
struct Written {
    const char* ext;
    int channels;
    int tolerance;
    bool pillow;  // Pillow reads this format
};

TEST_F(Peers, EngineFilesReadTheSameInImageMagickAndPillow) {
    const bool magick = has(kConvert), pillow = hasPillow();
    // One reader is enough to go on; the macro leaves the test only when both are absent.
    if (!magick && !pillow) PEER_MISSING("neither convert nor Pillow", true);
    const Written cases[] = {{".png", 3, 0, true}, {".png", 4, 0, true}, {".jpg", 3, 40, true},
                             {".tif", 4, 0, true}, {".gif", 3, 0, true}, {".bmp", 3, 0, true},
                             {".tga", 4, 0, true}, {".psd", 3, 0, true}, {".pcx", 3, 0, true}};
    for (const Written& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.channels));
        const Bytes src = pattern(c.channels, c.channels == 4);
        const std::string p = path(std::string("e") + std::to_string(c.channels) + c.ext);
        ASSERT_EQ(c.channels == 3 ? CVL_WriteToFileRGB24(src.data(), kW, kH, p.c_str(), c.ext, 300)
                                  : CVL_WriteToFileRGBA32(src.data(), kW, kH, p.c_str(), c.ext, 300),
                  1);
        // Both readers return four bytes per pixel, so a three-channel source is widened before
        // the comparison.
        const Bytes expect = c.channels == 3 ? toRGBA(src) : src;
        if (magick) EXPECT_LE(maxDiff(magickPixels(p), expect), c.tolerance) << "convert";
        if (pillow && c.pillow) EXPECT_LE(maxDiff(pillowPixels(p), expect), c.tolerance) << "Pillow";
    }
}

// The expected page comes from the engine's own merge, so this checks the page writers and not the
// blending. CVL_MergeRect gives 16 bits per channel and the files hold 8.
TEST_F(Peers, EnginePagesReadTheSameInImageMagick) {
    if (!has(kConvert)) PEER_MISSING("convert", true);
    makeCanvas(kW, kH);
    addLayer(2, "Normal", 100);
    const Bytes src = pattern(4, true);
    CVL_LoadRGBA32Layer(src.data(), kW * 4, 2, 0, 0, kW, kH, 0);
    std::vector<uint16_t> m(size_t(kW) * kH * 4);
    CVL_MergeRect(m.data(), 0, 0, kW, kH);
    Bytes expect(m.size());
    // Keeps the high byte without rounding: 0x80FF becomes 0x80, not 0x81.
    for (size_t i = 0; i < m.size(); ++i) expect[i] = uint8_t(m[i] >> 8);
    for (const char* ext : {".png", ".tga", ".tif"}) {
        CVL_SavePageToFileRGB32(path(std::string("p") + ext).c_str(), ext, 72);
        EXPECT_EQ(magickPixels(path(std::string("p") + ext)), expect) << ext;
    }
    // A 24-bit page has no alpha and reads back opaque. The expectation is changed in place, so
    // the 32-bit pages have to be compared before this point.
    for (size_t i = 0; i < expect.size(); i += 4) expect[i + 3] = 255;
    for (const char* ext : {".bmp", ".png"}) {
        CVL_SavePageToFileRGB24(path(std::string("q") + ext).c_str(), ext, 72);
        EXPECT_EQ(magickPixels(path(std::string("q") + ext)), expect) << ext;
    }
}

// One file a foreign tool writes. Where alpha is false the pattern is made opaque beforehand, so a
// format or mode without transparency loses nothing that the comparison would miss.
struct Foreign {
    const char* ext;
    bool alpha;
    int tolerance;
    bool resolution;  // the tool stores 300 dpi that the engine reads back
};

TEST_F(Peers, FilesWrittenByImageMagickReadIntoNewRGBA) {
    if (!has(kConvert)) PEER_MISSING("convert", true);
    const Foreign cases[] = {{".png", true, 0, true},  {".jpg", false, 40, true},
                             {".tif", true, 0, true},  {".bmp", false, 0, true},
                             {".gif", false, 0, false}, {".tga", true, 0, false},
                             {".psd", false, 0, true}, {".pcx", false, 0, false}};
    for (const Foreign& c : cases) {
        SCOPED_TRACE(c.ext);
        const Bytes src = pattern(4, c.alpha);
        // The raw input has no header, so the command has to state its size and depth ahead of the
        // file name.
        writeFile(path("in.rgba"), src);
        const std::string out = path(std::string("im") + c.ext);
        const std::string cmd = std::string(kConvert) + " -size 7x5 -depth 8 'rgba:" + path("in.rgba") +
                                "' -density 300 -units PixelsPerInch" +
                                (std::string(c.ext) == ".jpg" ? " -quality 95" : "") +
                                // Without a stated orientation its TGA rows go top first under
                                // a bottom-left origin, which other readers show upside down.
                                (std::string(c.ext) == ".tga" ? " -orient TopLeft" : "") + " '" + out + "'";
        // Stops here if the tool failed; otherwise the engine would be blamed for a file that was
        // not written.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_EQ(CVL_ReadFromFile(out.c_str()), 1);
        ASSERT_EQ(CVL_GetNewRGBAWidth(), kW);
        ASSERT_EQ(CVL_GetNewRGBAHeight(), kH);
        EXPECT_LE(maxDiff(newRGBA(), src), c.tolerance);
        if (c.resolution) EXPECT_EQ(CVL_GetDPIFromFile(out.c_str()), 300);
    }
}

// Reducing the colours changes the gradient, so the expected pixels cannot be computed here. They
// are what convert itself reads back from the file it wrote.
TEST_F(Peers, RunLengthBmpsOfImageMagickRead) {
    if (!has(kConvert)) PEER_MISSING("convert", true);
    // 8-bit runs of a 64- and an 8-colour picture, each 37 x 11 with runs,
    // literal stretches and an odd row length.
    for (int colours : {64, 8}) {
        SCOPED_TRACE(colours);
        const std::string out = path("rle" + std::to_string(colours) + ".bmp");
        const std::string cmd = std::string(kConvert) + " -size 37x11 gradient:red-blue -colors " +
                                std::to_string(colours) + " -type palette -compress RLE 'BMP3:" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const Bytes expect = magickPixels(out);
        // 1628 bytes. run() answers a failed command with nothing, and this stops the test before
        // that is compared.
        ASSERT_EQ(expect.size(), size_t(37 * 11 * 4));
        ASSERT_EQ(CVL_ReadFromFile(out.c_str()), 1);
        EXPECT_EQ(newRGBA(), expect);
    }
}

// The same exchange as with ImageMagick, with Pillow as the writer. The alpha field also picks the
// image mode that is saved, RGBA or RGB.
TEST_F(Peers, FilesWrittenByPillowReadIntoNewRGBA) {
    if (!hasPillow()) PEER_MISSING("Pillow", true);
    const Foreign cases[] = {{".png", true, 0, true},   {".jpg", false, 40, true},
                             {".tif", true, 0, true},   {".bmp", false, 0, true},
                             {".gif", false, 0, false}, {".tga", true, 0, false},
                             {".pcx", false, 0, false}};
    for (const Foreign& c : cases) {
        SCOPED_TRACE(c.ext);
        const Bytes src = pattern(4, c.alpha);
        writeFile(path("in.rgba"), src);
        const std::string out = path(std::string("pil") + c.ext);
        const std::string mode = c.alpha ? "RGBA" : "RGB";
        // The script attaches 300 dpi just for the formats whose resolution is checked below. For
        // JPEG it turns chroma subsampling off, because the blue checkerboard changes at every
        // pixel and shared chroma would smear it far past the tolerance.
        const std::string cmd =
            std::string(kPython) +
            " -c 'import sys; from PIL import Image; "
            "im = Image.frombytes(\"RGBA\", (7, 5), open(sys.argv[1], \"rb\").read()).convert(\"" + mode +
            "\"); kw = {\"dpi\": (300, 300)} if sys.argv[2].endswith((\".png\", \".jpg\", \".tif\", \".bmp\")) else {}; "
            "kw.update({\"quality\": 95, \"subsampling\": 0} if sys.argv[2].endswith(\".jpg\") else {}); im.save(sys.argv[2], **kw)' '" +
            path("in.rgba") + "' '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_EQ(CVL_ReadFromFile(out.c_str()), 1);
        ASSERT_EQ(CVL_GetNewRGBAWidth(), kW);
        ASSERT_EQ(CVL_GetNewRGBAHeight(), kH);
        EXPECT_LE(maxDiff(newRGBA(), src), c.tolerance);
        if (c.resolution) EXPECT_EQ(CVL_GetDPIFromFile(out.c_str()), 300);
    }
}

TEST_F(Peers, EnhancedMetafileOpensInLibreOffice) {
    // The false argument makes a missing office suite a skip even in CI.
    if (!has(kOffice)) PEER_MISSING("LibreOffice (not part of the set-up)", false);
    Bytes rgb(64 * 48 * 3);
    // Four flat quadrants: red tells left from right and green tells top from bottom. Blue stays
    // at 90, so no pixel of the picture can pass for white page in the search below.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &rgb[(y * 64 + x) * 3];
            p[0] = x < 32 ? 220 : 20, p[1] = y < 24 ? 200 : 40, p[2] = 90;
        }
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 64, 48, path("pic.emf").c_str(), ".emf", 96), 1);
    // The converted file keeps the base name, so pic.png appears in the same directory as pic.emf.
    const std::string cmd = std::string(kOffice) + " --headless --convert-to png --outdir '" + dir +
                            "' '" + path("pic.emf") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(CVL_ReadFromFile(path("pic.png").c_str()), 1);
    const int pw = CVL_GetNewRGBAWidth(), ph = CVL_GetNewRGBAHeight();
    const Bytes px = newRGBA();
    // The office suite may place the picture on a page: find it by what is not white.
    int left = pw, top = ph, right = -1, bottom = -1;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const uint8_t* p = &px[(size_t(y) * pw + x) * 4];
            // One channel below 250 is enough to count as picture; the margin lets nearly white
            // page pixels pass as background.
            if (p[0] < 250 || p[1] < 250 || p[2] < 250)
                left = std::min(left, x), top = std::min(top, y), right = std::max(right, x),
                bottom = std::max(bottom, y);
        }
    // Both ends are inclusive, hence the + 1. On an entirely white page the start values remain
    // and w becomes -1 - pw + 1 = -pw, so the size checks stop the test before the division.
    const int w = right - left + 1, h = bottom - top + 1;
    ASSERT_GT(w, 8);
    ASSERT_GT(h, 6);
    // The picture keeps its proportions.
    EXPECT_NEAR(double(w) / h, 64.0 / 48.0, 0.1);
    // The quadrant colours, sampled at the centre of each quarter of the picture.
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
            // Samples at 1/4 and 3/4 of each side: for a width of 64 that is 16 and 48 pixels in,
            // far from the edges where scaling mixes neighbouring colours.
            const uint8_t* p =
                &px[(size_t(top + (qy * 2 + 1) * h / 4) * pw + left + (qx * 2 + 1) * w / 4) * 4];
            EXPECT_NEAR(p[0], qx == 0 ? 220 : 20, 12);
            EXPECT_NEAR(p[1], qy == 0 ? 200 : 40, 12);
            EXPECT_NEAR(p[2], 90, 12);
        }
}

// An independent zlib has to accept the whole stream, header and checksum included. A damaged or
// cut stream makes Python exit with an error, and run() then returns an empty block that cannot
// equal the layer.
TEST_F(Peers, PackedLayerInflatesWithPythonZlib) {
    if (!has(kPython)) PEER_MISSING("python3", true);
    makeCanvas(33, 17);
    addLayer(2);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) {
            uint16_t* p = px(2, x, y);
            // Some products pass 16 bits and wrap, such as 32 << 11 = 65536, which is stored as 0.
            // That does no harm, since the expectation is read back from the layer and not
            // computed from x and y.
            p[0] = uint16_t(x << 11), p[1] = uint16_t(y << 12), p[2] = 0x7F00, p[3] = uint16_t((x * y) << 8);
        }
    Bytes expect(33 * 17 * 4);
    CVL_GetRGBA32Layer(expect.data(), 33 * 4, 2);
    for (int level : {0, 6}) {
        // Level 0 stores the data uncompressed and adds framing, so the result is larger than the
        // 2244 input bytes; twice that size leaves room.
        Bytes packed(expect.size() * 2);
        const int32_t n = CVL_GetRGBA32LayerCompressed(packed.data(), 0, int32_t(packed.size()), 2, level);
        ASSERT_GT(n, 0);
        // The return value is the stream's length, checked to be positive before it is used as a
        // size.
        packed.resize(size_t(n));
        writeFile(path("layer.z"), packed);
        const Bytes inflated = run(std::string(kPython) +
                                   " -c 'import sys, zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], \"rb\").read()))' '" +
                                   path("layer.z") + "'");
        EXPECT_EQ(inflated, expect) << level;
    }
}

}  // namespace
