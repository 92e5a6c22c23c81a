// Saves that never lose a file: every writer goes through a temporary file
// renamed over the target only when complete.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <set>

#include "file_support.h"
#include "platform/atomic_file.h"

using cvltest::Bytes;

namespace {

class Saves : public cvltest::FileCanvas {
protected:
    void SetUp() override {
        FileCanvas::SetUp();
        makeCanvas(64, 64);
        // Noise, so that no format packs the page below the size limit.
        uint32_t s = 12345;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint16_t* p = px(1, x, y);
                for (int c = 0; c < 3; ++c) p[c] = uint16_t((s = s * 1103515245 + 12345) >> 8);
                p[3] = 65535;
            }
        noise = Bytes(size_t(W) * H * 4);
        for (auto& b : noise) b = uint8_t((s = s * 1103515245 + 12345) >> 16);
        coarse = noise;
        for (auto& b : coarse) b &= 0xE0;
        ASSERT_EQ(CVL_WriteToFileRGB24(noise.data(), W, H, path("src.png").c_str(), ".png", 72), 1);
    }
public:
    const uint8_t* noiseRGB() const { return noise.data(); }  // the first 3/4 of it
    const uint8_t* noiseRGBA() const { return noise.data(); }
    // Noise of few colours (3 bits a channel), which the GIF quantiser takes
    // quickly and still packs poorly.
    const uint8_t* coarseRGB() const { return coarse.data(); }
    std::string at(const char* name) const { return path(name); }
    // A PDF of two pages; the document maker removes the page images once
    // the document is written, so it is given links to the source picture.
    bool pdf(const char* p, bool slideshow) {
        CVL_I2PDF_Reset();
        for (const char* page : {"page1.png", "page2.png"}) {
            unlink(path(page).c_str());
            if (link(path("src.png").c_str(), path(page).c_str()) != 0) return false;
            CVL_I2PDF_AddImage(path(page).c_str());
        }
        const bool ok = (slideshow ? CVL_I2PDF_MakePDFSlideshow(p) : CVL_I2PDF_MakePDF(p)) == 1;
        for (const char* page : {"page1.png", "page2.png"}) unlink(path(page).c_str());
        return ok;
    }

protected:
    std::set<std::string> files() const {
        std::set<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.insert(e->d_name);
            closedir(d);
        }
        if (DIR* d = opendir(path("scripts").c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.insert(std::string("scripts/") + e->d_name);
            closedir(d);
        }
        return names;
    }
    Bytes noise, coarse;
};

const char kRecordScript[] =
    "paint_open('soak')\n"
    "for i = 1, 400 do paint_dab(i, i * 2, i * 3) end\n"
    "paint_close()\n";

// The writers the engine has, each saving over `path`; true when it reported
// success (for the exports without a result: no message recorded).
struct Writer {
    const char* what;
    const char* name;
    std::function<bool(Saves&, const char*)> save;
};

bool noMessage(const std::function<void()>& f) {
    CVL_SetLastError("");
    f();
    return CVL_GetLastError()[0] == '\0';
}

const Writer kWriters[] = {
    {"RGB24 .bmp", "a.bmp", [](Saves& t, const char* p) { return CVL_WriteToFileRGB24(t.noiseRGB(), 64, 64, p, ".bmp", 72) == 1; }},
    {"RGB24 .png", "a.png", [](Saves& t, const char* p) { return CVL_WriteToFileRGB24(t.noiseRGB(), 64, 64, p, ".png", 72) == 1; }},
    {"RGB24 .gif", "a.gif", [](Saves& t, const char* p) { return CVL_WriteToFileRGB24(t.coarseRGB(), 64, 64, p, ".gif", 72) == 1; }},
    {"RGB24 .jpg", "a.jpg", [](Saves& t, const char* p) { return CVL_WriteToFileRGB24(t.noiseRGB(), 64, 64, p, ".jpg", 72) == 1; }},
    {"RGB24 .pcx", "a.pcx", [](Saves& t, const char* p) { return CVL_WriteToFileRGB24(t.noiseRGB(), 64, 64, p, ".pcx", 72) == 1; }},
    {"RGB24 .psd", "a.psd", [](Saves& t, const char* p) { return CVL_WriteToFileRGB24(t.noiseRGB(), 64, 64, p, ".psd", 72) == 1; }},
    {"RGB24 .emf", "a.emf", [](Saves& t, const char* p) { return CVL_WriteToFileRGB24(t.noiseRGB(), 64, 64, p, ".emf", 72) == 1; }},
    {"RGBA32 .png", "b.png", [](Saves& t, const char* p) { return CVL_WriteToFileRGBA32(t.noiseRGBA(), 64, 64, p, ".png", 72) == 1; }},
    {"RGBA32 .tga", "b.tga", [](Saves& t, const char* p) { return CVL_WriteToFileRGBA32(t.noiseRGBA(), 64, 64, p, ".tga", 72) == 1; }},
    {"RGBA32 .tif", "b.tif", [](Saves& t, const char* p) { return CVL_WriteToFileRGBA32(t.noiseRGBA(), 64, 64, p, ".tif", 72) == 1; }},
    {"page .bmp", "p.bmp", [](Saves&, const char* p) { return noMessage([&] { CVL_SavePageToFileRGB24(p, ".bmp", 72); }); }},
    {"page .png", "p.png", [](Saves&, const char* p) { return noMessage([&] { CVL_SavePageToFileRGB24(p, ".png", 72); }); }},
    {"page .jpg", "p.jpg", [](Saves&, const char* p) { return noMessage([&] { CVL_SavePageToFileRGB24(p, ".jpg", 72); }); }},
    {"page32 .png", "q.png", [](Saves&, const char* p) { return noMessage([&] { CVL_SavePageToFileRGB32(p, ".png", 72); }); }},
    {"page32 .tga", "q.tga", [](Saves&, const char* p) { return noMessage([&] { CVL_SavePageToFileRGB32(p, ".tga", 72); }); }},
    {"page32 .tif", "q.tif", [](Saves&, const char* p) { return noMessage([&] { CVL_SavePageToFileRGB32(p, ".tif", 72); }); }},
    {"thumbnail", "t.bmp", [](Saves& t, const char* p) { return noMessage([&] { CVL_MakeThumbnail(t.at("src.png").c_str(), p, 64); }); }},
    {"web picture", "w.jpg", [](Saves& t, const char* p) { return noMessage([&] { CVL_MakeWebPic(t.at("src.png").c_str(), p, 64, 64); }); }},
    {"image brush", "i.png", [](Saves& t, const char* p) {
         CVL_LoadImageBrushFromRGBA32(t.noiseRGBA(), 64, 64);
         return CVL_SaveImageBrush(p) == 1;
     }},
    {"AVI", "m.avi", [](Saves& t, const char* p) {
         CVL_CreateAVI(p, 100);
         CVL_WriteAVI_RGB24(t.noiseRGB(), 64, 64);
         CVL_WriteAVI_RGB24(t.noiseRGB() + 7, 64, 64);
         return CVL_CloseAVI() == 1;
     }},
    {"animated GIF", "m.gif", [](Saves& t, const char* p) {
         CVL_CreateGIF(p, 100, nullptr);
         CVL_WriteGIF_RGB24(t.coarseRGB(), 64, 64);
         CVL_WriteGIF_RGB24(t.coarseRGB() + 5, 64, 64);
         return CVL_CloseGIF() == 1;
     }},
    {"PDF", "d.pdf", [](Saves& t, const char* p) { return t.pdf(p, false); }},
    {"PDF slide show", "s.pdf", [](Saves& t, const char* p) { return t.pdf(p, true); }},
    {"text brush clip", "clip0.png", [](Saves& t, const char*) {
         return noMessage([&] { CVL_BuildTextBrushClips(200, 30, 90, "W", t.at("").c_str()); });
     }},
    {"paint script", "scripts/luapaint.srp", [](Saves& t, const char*) {
         // Recorded by a filter script: the file is always scripts/luapaint.srp
         // under the start folder.
         const std::string script = t.at("rec.lua");
         cvltest::writeFile(script, Bytes(std::begin(kRecordScript), std::end(kRecordScript) - 1));
         mkdir(t.at("scripts").c_str(), 0700);
         CVL_SetStartDir(t.at("").c_str());
         CVL_IPLAllocSrcBuffer32();
         CVL_IPLAllocDstBuffer32();
         const bool ok = noMessage(
             [&] { CVL_LuaFilterRun(script.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); });
         CVL_IPLFreeSrcBuffer32();
         CVL_IPLFreeDstBuffer32();
         return ok;
     }},
};

TEST_F(Saves, AFullDiskKeepsTheEarlierFileByteForByte) {
    const Bytes earlier = {'k', 'e', 'p', 't'};
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);  // writes fail instead of killing
    for (const Writer& w : kWriters) {
        const std::string p = path(w.name);
        // Unlimited, every writer succeeds and the file is replaced.
        EXPECT_TRUE(w.save(*this, p.c_str())) << w.what;
        const size_t whole = cvltest::readFile(p).size();
        EXPECT_GT(whole, 100u) << w.what;
        cvltest::writeFile(p, earlier);
        const std::set<std::string> before = files();
        // A disk that takes only half of the file.
        struct rlimit small = old;
        small.rlim_cur = whole / 2;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool ok = w.save(*this, p.c_str());
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(ok) << w.what << ": the failure is reported";
        EXPECT_EQ(cvltest::readFile(p), earlier) << w.what;
        EXPECT_EQ(files(), before) << w.what << ": no temporary left behind";
    }
    signal(SIGXFSZ, oldHandler);
}

// A save with an extension no writer knows reports nothing written and never
// opens the path: the painting kept there stays whole.
TEST_F(Saves, AnUnknownExtensionLeavesTheFileAtThePath) {
    const Bytes kept = cvltest::readFile(path("src.png"));
    ASSERT_FALSE(kept.empty());
    const std::string p = path("kept.png");
    for (const char* ext : {".xyz", "", ".pn", ".png.bak", ".tga", ".tif"}) {
        cvltest::writeFile(p, kept);
        CVL_SavePageToFileRGB24(p.c_str(), ext, 72);
        EXPECT_EQ(cvltest::readFile(p), kept) << "page RGB24 " << ext;
        const bool page32Known = std::string(ext) == ".tga" || std::string(ext) == ".tif";
        CVL_SavePageToFileRGB32(p.c_str(), ext, 72);
        if (!page32Known) EXPECT_EQ(cvltest::readFile(p), kept) << "page RGB32 " << ext;
        cvltest::writeFile(p, kept);
        if (!page32Known) {
            EXPECT_EQ(CVL_WriteToFileRGBA32(noiseRGBA(), 8, 8, p.c_str(), ext, 72), 0) << ext;
            EXPECT_EQ(cvltest::readFile(p), kept) << "RGBA32 " << ext;
        }
        EXPECT_EQ(CVL_WriteToFileRGB24(noiseRGB(), 8, 8, p.c_str(), ext, 72), 0) << ext;
        EXPECT_EQ(cvltest::readFile(p), kept) << "RGB24 " << ext;
    }
    EXPECT_EQ(files(), (std::set<std::string>{"kept.png", "src.png"}));
    // A pipe at the path is not opened (opening it would wait for a reader).
    const std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(CVL_WriteToFileRGB24(noiseRGB(), 8, 8, fifo.c_str(), ".xyz", 72), 0);
    CVL_SavePageToFileRGB24(fifo.c_str(), ".xyz", 72);
    unlink(fifo.c_str());
}

// A folder without write permission: the save fails, says so, and the file
// in it stays.
TEST_F(Saves, AReadOnlyFolderKeepsTheFile) {
    if (geteuid() == 0) GTEST_SKIP() << "SKIPPED: root writes into any folder";
    const std::string sub = path("ro"), p = sub + "/a.png";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    cvltest::writeFile(p, {'k'});
    chmod(sub.c_str(), 0500);
    EXPECT_EQ(CVL_WriteToFileRGB24(noiseRGB(), 8, 8, p.c_str(), ".png", 72), 0);
    CVL_SetLastError("");
    CVL_SavePageToFileRGB24(p.c_str(), ".png", 72);
    EXPECT_NE(CVL_GetLastError()[0], '\0');
    chmod(sub.c_str(), 0700);
    EXPECT_EQ(cvltest::readFile(p), Bytes{'k'});
    unlink(p.c_str());
    rmdir(sub.c_str());
}

// A link is followed and kept; a device is written in place; a folder that
// does not exist fails without leaving anything.
TEST_F(Saves, LinksDevicesAndMissingFolders) {
    const std::string real = path("real.png"), link = path("link.png");
    cvltest::writeFile(real, {1});
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(CVL_WriteToFileRGB24(noiseRGB(), 8, 8, link.c_str(), ".png", 72), 1);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_GT(cvltest::readFile(real).size(), 8u);
    EXPECT_EQ(CVL_WriteToFileRGB24(noiseRGB(), 8, 8, "/dev/null", ".bmp", 72), 1);
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(CVL_WriteToFileRGB24(noiseRGB(), 8, 8, path("none/x.png").c_str(), ".png", 72), 0);
    // Dropped without commit, a temporary leaves no trace and the target stays.
    {
        cvl::platform::AtomicFile f(real.c_str());
        ASSERT_TRUE(f);
        std::fputs("partial", f.get());
    }
    EXPECT_GT(cvltest::readFile(real).size(), 8u);
    EXPECT_EQ(files(), (std::set<std::string>{"link.png", "real.png", "src.png"}));
}

}  // namespace
