// Text: the font dialogs, text drawn into the layer, the text brush's clips.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/font_dialog.h"
#include "support.h"
#include "toolkit/codecs.h"
#include "toolkit/text.h"

namespace {

using cvl::engine;
namespace fs = std::filesystem;

cvl::platform::FontDialogChoice choice(const char* face, int height, int weight = 400, bool italic = false) {
    cvl::platform::FontDialogChoice c;
    std::strncpy(c.faceName, face, sizeof c.faceName - 1);
    c.height = height;
    c.weight = weight;
    c.italic = italic ? 1 : 0;
    return c;
}

class TextTools : public cvltest::Canvas {
protected:
    void SetUp() override {
        Canvas::SetUp();
        cvl::platform::resetFontDialog();
        makeCanvas(48, 20);  // under the size at which layer loops start threads
        addLayer(2);
        CVL_SetLayer(2);
    }
    void TearDown() override {
        cvl::platform::resetFontDialog();
        Canvas::TearDown();
    }
    struct Box {
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, partial = 0;
    };
    // The box around every pixel of layer 2 with alpha (right, bottom inclusive).
    Box ink() {
        Box b;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int a = px(2, x, y)[3] >> 8;
                if (!a) continue;
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
                b.partial += a < 255;
            }
        return b;
    }
    void useFont(const char* face, int height) {
        cvl::platform::setFontDialogChoice(choice(face, height));
        ASSERT_EQ(CVL_ChooseFont(), 1);
    }
    void text(int x, int y, const char* s, int smooth) {
        CVL_ClearLayer(2, 0, 0, 0, 0);
        EXPECT_EQ(CVL_IPLText(10, 20, 30, x, y, 0, 0, 0, 0, s, smooth), 1);
    }
};

TEST_F(TextTools, KnownStringLandsInItsMeasuredBox) {
    useFont("DejaVu Sans", -16);
    int32_t w = 0, h = 0;
    const int32_t area[4] = {0, 0, W, H};
    ASSERT_TRUE(cvl::tk::textLineSize("Hi", engine().imaging.textFont, area, 0, 0, &w, &h));
    EXPECT_EQ(h, 19);  // DejaVu Sans at 16 pixels: ascent 15 + descent 4
    EXPECT_GE(w, 14);
    EXPECT_LE(w, 18);
    CVL_IPLAllocSrcBuffer32();
    text(5, 4, "Hi", 1);
    const Box a = ink();
    // 'H' and 'i' stand on the baseline (4 + 15) and rise to the cap height
    // (about 12 pixels); neither has a descender.
    EXPECT_GE(a.left, 5);
    EXPECT_LE(a.left, 7);
    EXPECT_LT(a.right, 5 + w);
    EXPECT_EQ(a.bottom, 4 + 15 - 1);
    EXPECT_GE(a.bottom - a.top + 1, 11);
    EXPECT_LE(a.bottom - a.top + 1, 13);
    EXPECT_GT(a.partial, 0);  // smooth edges
    int opaque = 0;
    for (int y = a.top; y <= a.bottom; ++y)
        for (int x = a.left; x <= a.right; ++x) {
            const uint16_t* p = px(2, x, y);
            if (p[3] >> 8 != 255) continue;
            ++opaque;
            EXPECT_EQ(p[0] >> 8, 10);
            EXPECT_EQ(p[1] >> 8, 20);
            EXPECT_EQ(p[2] >> 8, 30);
        }
    EXPECT_GT(opaque, 20);

    text(9, 5, "Hi", 1);  // the same shape a pixel down, four right
    const Box b = ink();
    EXPECT_EQ(b.left, a.left + 4);
    EXPECT_EQ(b.right, a.right + 4);
    EXPECT_EQ(b.top, a.top + 1);
    EXPECT_EQ(b.bottom, a.bottom + 1);

    text(5, 4, "Hi", 0);  // hard-edged: only opaque pixels
    const Box c = ink();
    EXPECT_EQ(c.partial, 0);
    EXPECT_EQ(c.bottom, a.bottom);
    CVL_IPLFreeSrcBuffer32();
}

TEST_F(TextTools, BadTextIsClippedOrSkipped) {
    useFont("DejaVu Sans", -16);
    CVL_IPLAllocSrcBuffer32();
    text(5, 4, "", 1);
    EXPECT_EQ(ink().right, -1);
    text(-6, -9, "Wg", 1);  // clipped at the top-left
    EXPECT_EQ(ink().left, 0);
    EXPECT_EQ(ink().top, 0);
    text(W - 6, H - 12, "MM", 1);  // clipped at the bottom-right
    EXPECT_EQ(ink().right, W - 1);
    EXPECT_EQ(ink().bottom, H - 1);
    text(INT_MAX, INT_MIN, "far away", 1);
    EXPECT_EQ(ink().right, -1);
    std::string longText(20000, 'm');
    longText += "\nm";
    text(0, 0, "mmmmmm", 0);  // more than the canvas holds
    const Box shortBox = ink();
    text(0, 0, longText.c_str(), 0);
    const Box longBox = ink();
    EXPECT_EQ(longBox.left, shortBox.left);
    EXPECT_EQ(longBox.right, shortBox.right);
    text(2, 2, "\xff\xfe\x80\xc3(A\xf4\x90\x80\x80", 1);  // bytes that start no valid character
    EXPECT_GT(ink().right, 10);
    text(2, 2, "\xf0\x9f\x98\x80\xee\x80\x80", 1);  // valid characters the face has no glyphs for
    EXPECT_LE(ink().right, W - 1);
    EXPECT_EQ(CVL_IPLText(0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 1), 1);
    CVL_IPLFreeSrcBuffer32();
    text(5, 4, "Hi", 1);  // without the effect source only the canvas is marked
    EXPECT_EQ(ink().right, -1);
}

TEST_F(TextTools, ZeroRecordDrawsTheDefaultSans) {
    CVL_IPLAllocSrcBuffer32();
    text(1, 1, "Hi", 1);  // no font chosen: the record is zero
    EXPECT_GE(ink().bottom - ink().top + 1, 10);
    CVL_IPLFreeSrcBuffer32();
}

TEST_F(TextTools, FontDialogAnswers) {
    // The default answer: the system's sans at 16 pixels.
    EXPECT_EQ(CVL_ChooseFont(), 1);
    const cvl::tk::FontRecord& f = engine().imaging.textFont;
    EXPECT_GT(std::strlen(f.faceName), 0u);
    EXPECT_EQ(f.height, -16);
    EXPECT_EQ(f.weight, 400);
    // A chosen font lands in the record of its own dialog only.
    cvl::platform::setFontDialogChoice(choice("DejaVu Sans", -30, 700, true));
    EXPECT_EQ(CVL_ChooseTextBrushFont(), 1);
    const cvl::tk::FontRecord& b = engine().imaging.textBrushFont;
    EXPECT_STREQ(b.faceName, "DejaVu Sans");
    EXPECT_EQ(b.height, -30);
    EXPECT_EQ(b.weight, 700);
    EXPECT_EQ(b.italic, 1);
    EXPECT_EQ(f.height, -16);
    // Cancelled: 0 and no message.
    CVL_SetLastError("before");
    cvl::platform::setFontDialogCancel(true);
    EXPECT_EQ(CVL_ChooseFont(), 0);
    EXPECT_STREQ(CVL_GetLastError(), "before");
    EXPECT_EQ(f.height, -16);
    cvl::platform::setFontDialogCancel(false);
    // A face that is not installed: the message, the record cleared, and the
    // second opening fails the same way.
    cvl::platform::setFontDialogChoice(choice("No Such Face Anywhere", -20));
    EXPECT_EQ(CVL_ChooseFont(), 0);
    EXPECT_STREQ(CVL_GetLastError(), "Font Err: CFERR_NOFONTS");
    EXPECT_EQ(f.height, 0);
    EXPECT_EQ(f.faceName[0], 0);
}

TEST_F(TextTools, FontDialogFailureMessages) {
    const struct {
        uint32_t code;
        const char* message;
    } cases[] = {
        {2, "Font Err: CDERR_INITIALIZATION"},   {5, "Font Err: CDERR_LOADSTRFAILURE"},
        {6, "Font Err: CDERR_FINDRESFAILURE"},   {7, "Font Err: CDERR_LOADRESFAILURE"},
        {8, "Font Err: CDERR_LOCKRESFAILURE"},   {9, "Font Err: CDERR_MEMALLOCFAILURE"},
        {10, "Font Err: CDERR_MEMLOCKFAILURE"},  {0x2001, "Font Err: CFERR_NOFONTS"},
        {0x2002, "Font Err: CFERR_MAXLESSTHANMIN"}, {0xFFFF, "Font Err: CDERR_DIALOGFAILURE"},
        {3, "Font Err: Other Error"},
    };
    for (const auto& c : cases) {
        cvl::platform::setFontDialogChoice(choice("DejaVu Sans", -12));
        ASSERT_EQ(CVL_ChooseFont(), 1);
        cvl::platform::setFontDialogFailure(c.code);  // one opening fails, the retry answers
        EXPECT_EQ(CVL_ChooseFont(), 1) << c.code;
        EXPECT_STREQ(CVL_GetLastError(), c.message);
        EXPECT_EQ(engine().imaging.textFont.height, -12);
    }
}

class TextBrushClips : public TextTools {
protected:
    void SetUp() override {
        TextTools::SetUp();
        char tmpl[] = "/tmp/cvl_clipsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        fs::remove_all(dir);
        TextTools::TearDown();
    }
    std::vector<std::string> files() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string dir;
};

TEST_F(TextBrushClips, OnePngPerCharacter) {
    cvl::platform::setFontDialogChoice(choice("DejaVu Sans", -16));
    ASSERT_EQ(CVL_ChooseTextBrushFont(), 1);
    CVL_BuildTextBrushClips(200, 10, 30, "Ab", dir.c_str());
    EXPECT_EQ(files(), (std::vector<std::string>{"clip0.png", "clip1.png"}));
    cvl::tk::Source src;
    ASSERT_TRUE(cvl::tk::openFileSource((dir + "/clip0.png").c_str(), src));
    int32_t w = 0, h = 0;
    uint8_t* px = cvl::tk::readPNG(src, &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(h, 19);  // the line height of "W"
    EXPECT_GE(w, 9);
    EXPECT_LE(w, 12);
    int opaque = 0;
    for (int i = 0; i < w * h; ++i)
        if (px[i * 4 + 3] == 255) {
            ++opaque;
            EXPECT_EQ(px[i * 4], 200);
            EXPECT_EQ(px[i * 4 + 2], 30);
        }
    EXPECT_GT(opaque, 10);
    std::free(px);
}

TEST_F(TextBrushClips, BytesThatAreNoCharacterStillGiveOneClipEach) {
    cvl::platform::setFontDialogChoice(choice("DejaVu Sans", -16));
    ASSERT_EQ(CVL_ChooseTextBrushFont(), 1);
    CVL_SetLastError("");
    CVL_BuildTextBrushClips(0, 0, 0, "a\xff\xf0\x9f\x98\x80", dir.c_str());  // a, a stray byte, an emoji
    EXPECT_STREQ(CVL_GetLastError(), "");
    EXPECT_EQ(files(), (std::vector<std::string>{"clip0.png", "clip1.png", "clip2.png"}));
    for (const std::string& f : files()) {
        cvl::tk::Source src;
        ASSERT_TRUE(cvl::tk::openFileSource((dir + "/" + f).c_str(), src));
        int32_t w = 0, h = 0;
        uint8_t* px = cvl::tk::readPNG(src, &w, &h);
        ASSERT_NE(px, nullptr) << f;
        EXPECT_GE(w, 1) << f;
        EXPECT_EQ(h, 19) << f;
        std::free(px);
    }
}

TEST_F(TextBrushClips, NothingForEmptyTextAndAnErrorForAnUnwritableFolder) {
    CVL_BuildTextBrushClips(0, 0, 0, "", dir.c_str());
    CVL_BuildTextBrushClips(0, 0, 0, nullptr, dir.c_str());
    EXPECT_TRUE(files().empty());
    CVL_SetLastError("");
    CVL_BuildTextBrushClips(0, 0, 0, "x", (dir + "/missing/folder").c_str());
    EXPECT_STREQ(CVL_GetLastError(), "BuildTextBrushClips Excpt");
    CVL_SetLastError("");
    const std::string file = dir + "/plain";
    std::fclose(std::fopen(file.c_str(), "w"));
    CVL_BuildTextBrushClips(0, 0, 0, "x", file.c_str());  // a file where the folder should be
    EXPECT_STREQ(CVL_GetLastError(), "BuildTextBrushClips Excpt");
    EXPECT_EQ(files(), std::vector<std::string>{"plain"});
    // Folders longer than any fixed name buffer are fine.
    std::string deep = dir;
    for (int i = 0; i < 6; ++i) deep += "/" + std::string(60, char('a' + i));
    fs::create_directories(deep);
    CVL_BuildTextBrushClips(0, 0, 0, "xy", deep.c_str());
    EXPECT_TRUE(fs::exists(deep + "/clip1.png"));
}

}  // namespace
