// Faults found by hostile calls and files: run-length lines off the slot or
// the plane, files without alpha, forged sizes, absurd values.
#include <sys/resource.h>

#include <climits>
#include <cstring>
#include <vector>

#include "file_support.h"
#include "toolkit/codecs.h"
#include "toolkit/effect_script.h"

using namespace cvl;
using cvltest::Bytes;

namespace {

class Faults : public cvltest::FileCanvas {};

// A 3 x 2 TGA of the given image type (1 palette, 2 colour, 3 grey; +8 for
// run-length), every pixel written as one raw packet per row when compressed.
Bytes tga(int type) {
    const int base = type & 7, w = 3, h = 2;
    const int depth = base == 2 ? 24 : 8;
    Bytes f(18, 0);
    f[1] = base == 1;
    f[2] = uint8_t(type);
    if (base == 1) f[5] = 2, f[7] = 24;  // two palette entries of 24 bits
    f[12] = w, f[14] = h, f[16] = uint8_t(depth), f[17] = 0x20;  // top row first
    if (base == 1) f.insert(f.end(), {10, 20, 30, 200, 150, 100});
    const int bytes = depth / 8;
    for (int y = 0; y < h; ++y) {
        if (type & 8) f.push_back(uint8_t(w - 1));  // raw packet of w pixels
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < bytes; ++b) f.push_back(base == 1 ? uint8_t((x + y) & 1) : uint8_t(40 * x + 10 * b + y));
    }
    return f;
}

bool allOpaque(const Bytes& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return !rgba.empty();
}

TEST_F(Faults, FilesWithoutAlphaReadOpaqueThroughBothReaders) {
    makeCanvas(8, 8);
    for (int type : {1, 2, 3, 9, 10, 11}) {
        const std::string p = path("t" + std::to_string(type) + ".tga");
        cvltest::writeFile(p, tga(type));
        for (auto read : {CVL_ReadFromFile, CVL_ReadFromFileRAW}) {
            CVL_DeleteNewRGBA();
            ASSERT_EQ(read(p.c_str()), 1) << "type " << type;
            EXPECT_EQ(CVL_GetNewRGBAWidth(), 3);
            EXPECT_TRUE(allOpaque(cvltest::newRGBA())) << "type " << type;
            EXPECT_EQ(CVL_IsNewRGBA32Transparent(), 0) << "type " << type;
        }
    }
    const std::string xbm = path("t.xbm");
    const char text[] = "#define t_width 8\n#define t_height 2\nstatic char t_bits[] = {\n  0x0f, 0xf0, };\n";
    cvltest::writeFile(xbm, Bytes(text, text + sizeof text - 1));
    ASSERT_EQ(CVL_ReadFromFileRAW(xbm.c_str()), 1);
    EXPECT_EQ(CVL_IsNewRGBA32Transparent(), 0);
}

// PCX files of each layout the engine decodes, against their known pixels.
TEST_F(Faults, PcxLayoutsDecode) {
    makeCanvas(8, 8);
    auto header = [](int bits, int planes, int w, int h, int lineBytes) {
        Bytes f(128, 0);
        f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = uint8_t(bits);
        f[8] = uint8_t(w - 1), f[10] = uint8_t(h - 1);
        f[65] = uint8_t(planes), f[66] = uint8_t(lineBytes), f[68] = 1;
        for (int i = 0; i < 16; ++i) f[16 + i * 3] = uint8_t(i * 16), f[17 + i * 3] = 7, f[18 + i * 3] = uint8_t(255 - i);
        return f;
    };
    struct Case {
        const char* what;
        Bytes file;
        std::vector<uint8_t> rgbOfPixel1;
    };
    Bytes p8 = header(8, 1, 2, 1, 2);
    p8.insert(p8.end(), {0xC2, 5});  // a run of two index 5
    p8.push_back(0x0C);
    for (int i = 0; i < 256; ++i) p8.insert(p8.end(), {uint8_t(i), uint8_t(i / 2), 9});
    Bytes rgb = header(8, 3, 2, 1, 2);
    rgb.insert(rgb.end(), {1, 2, 3, 4, 0xC1, 0xC5, 7});  // a literal 0xC5 as a run of one
    Bytes ega = header(1, 4, 8, 1, 1);
    ega.insert(ega.end(), {0x40, 0x40, 0x00, 0x40});  // pixel 1: planes 0, 1 and 3 set: index 11
    Bytes nib = header(4, 1, 2, 1, 1);
    nib.push_back(0x3C);  // indices 3 and 12
    const Case cases[] = {{"8-bit palette", p8, {5, 2, 9}},
                          {"24-bit planes", rgb, {2, 4, 7}},
                          {"16 colours in bit planes", ega, {176, 7, 244}},
                          {"4-bit indices", nib, {192, 7, 243}}};
    for (const auto& c : cases) {
        const std::string p = path("c.pcx");
        cvltest::writeFile(p, c.file);
        ASSERT_EQ(CVL_ReadFromFile(p.c_str()), 1) << c.what;
        const Bytes px = cvltest::newRGBA();
        EXPECT_EQ(Bytes(px.begin() + 4, px.begin() + 7), c.rgbOfPixel1) << c.what;
        EXPECT_EQ(px[7], 255) << c.what;
        // Cut short, the file fails and the earlier image stays.
        cvltest::writeFile(p, Bytes(c.file.begin(), c.file.begin() + 128));
        EXPECT_EQ(CVL_ReadFromFile(p.c_str()), 0) << c.what;
        EXPECT_EQ(cvltest::newRGBA(), px) << c.what;
    }
}

TEST_F(Faults, ForgedSizesFailAtOnceWithAMessage) {
    makeCanvas(8, 8);
    Bytes f = tga(2);
    f[12] = f[13] = f[14] = f[15] = 0xFF;  // 65535 x 65535 from a few bytes
    const std::string p = path("huge.tga");
    cvltest::writeFile(p, f);
    for (auto read : {CVL_ReadFromFile, CVL_ReadFromFileRAW}) {
        CVL_SetLastError("");
        EXPECT_EQ(read(p.c_str()), 0);
        EXPECT_EQ(std::strncmp(CVL_GetLastError(), "ImageMagick: ", 13), 0) << CVL_GetLastError();
    }
}

TEST_F(Faults, RunLengthLinesStayOnTheSlotAndThePlane) {
    makeCanvas(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) std::fill(px(1, x, y), px(1, x, y) + 4, uint16_t(0x1100 * (y + 1)));
    std::vector<uint8_t> line(5 * 32, 0xEE), big(5 * 32);
    // Rows off the plane do nothing, for every line export.
    const std::vector<uint16_t> mask(engine().mask.maskPlane, engine().mask.maskPlane + 32);
    const std::vector<uint16_t> layer(slot(1).pixels, slot(1).pixels + 8 * 4 * 4);
    for (int row : {-1, 4, INT_MIN, INT_MAX}) {
        EXPECT_EQ(CVL_GetRGBA32LayerLineRLE(line.data(), 1, row), 0) << row;
        EXPECT_EQ(CVL_GetMaskLineRLE(line.data(), row), 0) << row;
        CVL_PutRGBA32LayerLineRLE(line.data(), 1, row);
        CVL_PutMaskLineRLE(line.data(), row);
    }
    EXPECT_EQ(std::vector<uint16_t>(engine().mask.maskPlane, engine().mask.maskPlane + 32), mask);
    EXPECT_EQ(std::vector<uint16_t>(slot(1).pixels, slot(1).pixels + 8 * 4 * 4), layer);

    // After a resize to a larger canvas the old slot is clipped: its own rows
    // and its own width only.
    CVL_NewSize(nullptr, 16, 8, 64, 0);
    EXPECT_EQ(CVL_GetRGBA32LayerLineRLE(line.data(), 1, 2), 5);  // 8 pixels in one run
    EXPECT_EQ(line[0], 8);
    EXPECT_EQ(line[1], 0x33);
    EXPECT_EQ(CVL_GetRGBA32LayerLineRLE(line.data(), 1, 5), 0);  // below the slot
    const uint16_t wide[16 * 4] = {};
    ASSERT_EQ(CVL_RLECompressRGBA64ToRGBA32(wide, big.data(), 16), 5);
    CVL_PutRGBA32LayerLineRLE(big.data(), 1, 3);
    EXPECT_EQ(px(1, 7, 3)[0], 0);
    EXPECT_EQ(px(1, 0, 2)[0], 0x3300);  // the row above untouched
    CVL_PutRGBA32LayerLineRLE(big.data(), 1, 5);
}

TEST_F(Faults, RunLengthDecodeStopsAtAZeroLengthRun) {
    uint16_t out[10 * 4];
    std::fill(std::begin(out), std::end(out), uint16_t(7));
    const uint8_t pixels[] = {2, 1, 2, 3, 4, 0, 9, 9, 9, 9};
    CVL_RLEUncompressRGBA32ToRGBA64(pixels, out, 10);
    EXPECT_EQ(out[5], 0x0200);  // the second pixel of the run
    EXPECT_EQ(out[8], 7);       // nothing after the zero-length run
    uint16_t values[10];
    std::fill(std::begin(values), std::end(values), uint16_t(7));
    const uint8_t grey[] = {3, 5, 0, 1};
    CVL_RLEUncompressG8ToG16(grey, values, 10);
    EXPECT_EQ(values[2], 0x0500);
    EXPECT_EQ(values[3], 7);
}

// Absurd values are refused or computed wide; the engine works afterwards.
TEST_F(Faults, AbsurdValuesLeaveAWorkingEngine) {
    CVL_CreateImage(nullptr, 16, 16, INT_MAX, 0);
    CVL_NewSize(nullptr, 16, 16, INT_MAX, 0);
    CVL_DeleteImage();
    CVL_CreateImage(nullptr, 16, 16, -7, 0);
    CVL_DeleteImage();

    makeCanvas(16, 16, 8);
    CVL_SetSize(4);
    CVL_SetAlpha(100);
    CVL_SetDensity(256);
    CVL_SetTool(1.0f, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, "", "", 0);
    for (int x : {INT_MIN, INT_MAX, INT_MIN + 1})
        for (int y : {INT_MIN, 0, INT_MAX}) CVL_DrawDabGrit(x, y, 65535, 0, 0);
    CVL_DrawDabGritMask(INT_MIN, INT_MIN);
    CVL_DrawDabGrit(8, 8, 65535, 0, 0);
    EXPECT_GT(px(1, 8, 8)[3], 0);  // the dab landed

    const Bytes rgb(4 * 4 * 3, 128);
    const std::string src = path("s.png");
    ASSERT_EQ(CVL_WriteToFileRGB24(rgb.data(), 4, 4, src.c_str(), ".png", 72), 1);
    for (int size : {INT_MAX, INT_MIN, 0, -5}) {
        CVL_MakeThumbnail(src.c_str(), path("t.bmp").c_str(), size);
        CVL_MakeWebPic(src.c_str(), path("w.jpg").c_str(), size, size);
        EXPECT_EQ(cvltest::readFile(path("t.bmp")).size(), 0u) << size;
    }
}

}  // namespace

namespace {

// Generator arguments of an effect script are any integers: the extremes
// give clamped colours, never an overflow.
TEST_F(Faults, EffectScriptGeneratorsTakeExtremeArguments) {
    struct Case {
        const char* generator;
        uint8_t bgra[4];  // of pixel (0, 0)
    } const kCases[] = {
        {"gradient 1 0 0 0 25512821 8 64", {0, 0, 0, 255}},
        {"gradient 0 2147483647 -2147483648 5 -2147483648 2147483647 5", {5, 0, 255, 255}},
        {"noise 3 -2147483648 2147483647", {0, 0, 0, 255}},
        {"noise 9 300 2147483647", {255, 255, 255, 255}},
        {"fill 2147483647 -1 128 -2147483648", {128, 0, 255, 0}},
    };
    for (const Case& c : kCases) {
        const std::string p = path("gen.txt");
        cvltest::writeFile(p, [&] {
            const std::string text = std::string("effect-script 1\nsize 12 9\n") + c.generator + "\n";
            return Bytes(text.begin(), text.end());
        }());
        tk::EffectScript script;
        ASSERT_TRUE(script.loadFromFile(p.c_str())) << c.generator;
        std::vector<uint8_t> out(12 * 9 * 4);
        script.execute(out.data());
        if (std::string(c.generator).rfind("noise 3", 0) == 0) continue;  // any grey
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), Bytes(c.bgra, c.bgra + 4)) << c.generator;
    }
}

}  // namespace

namespace {

// A TIFF of 5 x 32771 pixels whose layout makes libtiff ask for about 10 GB:
// refused, within an address space far smaller than that. (The request
// itself is caught by the fuzz run over this file, a seed of fuzz_tiff, whose
// allocation limit is 2.5 GB.)
TEST_F(Faults, ForgedTiffLayoutFailsWithoutAHugeRequest) {
    const std::string p = path("forged.tif");
    cvltest::writeFile(p, cvltest::readFile(std::string(CORVLIB_SOURCE_DIR) + "/tests/fuzz/corpus/tiff/forged_strip.tif"));
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(CVL_ReadFromFile(p.c_str()), 0);  // the sanitizer keeps its own address space
#else
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = rlim_t{4} << 30;  // 4 GB
    ASSERT_EQ(setrlimit(RLIMIT_AS, &small), 0);
    const int32_t ok = CVL_ReadFromFile(p.c_str());
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(ok, 0);
#endif
}

}  // namespace
