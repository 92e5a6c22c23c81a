// The desktop exchange against real peers: the clipboard with xclip and the
// screen under Xvfb, AVI in ffprobe/ffmpeg, GIF in ImageMagick, PDF in
// poppler, the scanner through SANE's test backend, and full disks.
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "file_support.h"
#include "platform/desktop.h"
#include "platform/x11_connection.h"

using namespace cvltest;

namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its standard output.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = st;
    return out;
}

std::set<std::string> folder(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// An RGB24 frame of a canvas-sized picture that changes with k.
Bytes frame(int w, int h, int k) {
    Bytes f(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &f[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(x * 16 + k * 40), p[1] = uint8_t(y * 20), p[2] = uint8_t(k * 60);
        }
    return f;
}

class DesktopPeers : public FileCanvas {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        FileCanvas::SetUp();
        makeCanvas(16, 12);
        CVL_SetLastError("");
    }
    void TearDown() override {
        stopXvfb();
        FileCanvas::TearDown();
    }
    // Starts Xvfb on a display number of this process's own (other tests on
    // the machine may run servers of their own); false when it is missing.
    bool startXvfb() {
        if (!have("Xvfb")) return false;
        for (int n = 300 + getpid() % 600, tries = 0; tries < 20; ++tries, ++n) {
            int fds[2];
            if (pipe(fds) != 0) return false;
            xvfb_ = fork();
            if (xvfb_ == 0) {
                close(fds[0]);
                const std::string fd = std::to_string(fds[1]), name = ":" + std::to_string(n);
                execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp", "-br", "-screen",
                       "0", "64x48x24", static_cast<char*>(nullptr));
                _exit(127);
            }
            close(fds[1]);
            // The server writes its number and a newline (in two writes) when it
            // is ready, or exits when the number is taken. The pipe stays open
            // until the newline, or the server would fail writing it.
            std::string number;
            for (;;) {
                char c;
                const ssize_t got = read(fds[0], &c, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0 || c == '\n') break;
                number += c;
            }
            close(fds[0]);
            if (!number.empty()) {
                display_ = n;
                setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
                return true;
            }
            waitpid(xvfb_, nullptr, 0);
            xvfb_ = 0;
        }
        return false;
    }
    // Ends the server abruptly, as a display that goes away, and clears what it leaves.
    void killXvfb() {
        if (xvfb_ > 0) kill(xvfb_, SIGKILL), waitpid(xvfb_, nullptr, 0);
        xvfb_ = 0;
        std::remove(("/tmp/.X11-unix/X" + std::to_string(display_)).c_str());
        std::remove(("/tmp/.X" + std::to_string(display_) + "-lock").c_str());
    }
    void stopXvfb() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
        xvfb_ = 0;
        unsetenv("DISPLAY");
    }
    pid_t xvfb_ = 0;
    int display_ = 0;
};

TEST_F(DesktopPeers, ClipboardRoundTripsThroughXclipUnderXvfb) {
    CVL_REQUIRE_PEER(startXvfb(), "Xvfb is not installed or does not start: the X clipboard is not exercised");
    CVL_REQUIRE_PEER(have("xclip"), "xclip is not installed: the X clipboard is not exercised");
    CVL_REQUIRE_PEER(have("identify"), "ImageMagick is not installed: the served bitmap is not read back");
    CVL_REQUIRE_PEER(std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0,
                     "Pillow (python3-pil) is not installed: no bitmap of another program to paste");
    // The engine's image, read by xclip while the engine serves the selection.
    Bytes img(8 * 6 * 4);
    for (size_t i = 0; i < img.size(); i += 4) img[i] = uint8_t(i), img[i + 1] = 50, img[i + 2] = 200, img[i + 3] = 255;
    Bytes sent = img;
    CVL_RGBA32ToClipboardRect(img.data(), 0, 0, 8, 6, 0);
    ASSERT_TRUE(cvl::platform::clipboardServing(*cvl::engine().exchange.desktop.clipboard));
    const std::string out = path("out.bmp");
    int st = 0;
    run("xclip -selection clipboard -t image/bmp -o > '" + out + "'", &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(run("identify -format '%w %h' '" + out + "'"), "8 6");
    ASSERT_EQ(CVL_ReadFromFile(out.c_str()), 1);
    const Bytes back = newRGBA();
    for (size_t i = 0; i < back.size(); i += 4)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(back[i + c], sent[i + c]);

    // A bitmap larger than one increment goes out in pieces.
    Bytes big(300 * 300 * 4);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + i / 1200);
    for (size_t i = 3; i < big.size(); i += 4) big[i] = 255;
    const Bytes bigSent = big;
    CVL_RGBA32ToClipboardRect(big.data(), 0, 0, 300, 300, 0);
    run("xclip -selection clipboard -t image/bmp -o > '" + out + "'", &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(readFile(out).size(), 14u + 40 + big.size());
    ASSERT_EQ(CVL_ReadFromFile(out.c_str()), 1);
    const Bytes bigBack = newRGBA();
    ASSERT_EQ(bigBack.size(), bigSent.size());
    for (size_t i = 0; i < bigBack.size(); i += 4) ASSERT_EQ(bigBack[i + 1], bigSent[i + 1]) << i;

    // Another program's bitmap (a BMP file that xclip serves) into NewRGBA.
    const std::string in = path("in.bmp");
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; im = Image.new('RGB', (5, 4), (16, 32, 48)); "
                           "im.putpixel((4, 3), (250, 1, 2)); im.save('" + in + "')\"").c_str()),
              0);
    ASSERT_EQ(std::system(("xclip -selection clipboard -t image/bmp -i '" + in + "'").c_str()), 0);
    // xclip takes the selection from its own background process: wait until it has.
    for (int i = 0; i < 200 && !(CVL_FromClipboard() && CVL_GetNewRGBAWidth() == 5); ++i) usleep(10000);
    ASSERT_EQ(CVL_GetNewRGBAWidth(), 5);
    ASSERT_EQ(CVL_GetNewRGBAHeight(), 4);
    const Bytes got = newRGBA();
    EXPECT_EQ(got[0], 16);
    EXPECT_EQ(got[1], 32);
    EXPECT_EQ(got[2], 48);
    EXPECT_EQ(got[3], 255);  // no alpha on the way in: opaque
    EXPECT_EQ(got[19 * 4], 250);

    // Another program's bitmaps that cannot be read: a clear failure, NewRGBA as it was.
    const Bytes good = readFile(in);
    Bytes forged = good;
    forged[18] = 0xFF, forged[19] = 0xFF;  // width 65535: the rows are missing
    Bytes header = good;
    header[14] = 0xF0, header[15] = 0xFF;  // a header larger than the data
    const Bytes truncated(good.begin(), good.end() - 7);
    const Bytes stub(good.begin(), good.begin() + 20);
    const Bytes* bads[] = {&forged, &header, &truncated, &stub};
    for (const Bytes* bad : bads) {
        // The engine takes the selection, then xclip takes it back with the bad bitmap.
        CVL_RGBA32ToClipboardRect(sent.data(), 0, 0, 8, 6, 0);
        ASSERT_TRUE(cvl::platform::clipboardServing(*cvl::engine().exchange.desktop.clipboard));
        writeFile(path("bad.bmp"), *bad);
        ASSERT_EQ(std::system(("xclip -selection clipboard -t image/bmp -i '" + path("bad.bmp") + "'").c_str()), 0);
        for (int i = 0; i < 200 && cvl::platform::clipboardServing(*cvl::engine().exchange.desktop.clipboard); ++i)
            usleep(10000);
        ASSERT_FALSE(cvl::platform::clipboardServing(*cvl::engine().exchange.desktop.clipboard));
        CVL_SetLastError("");
        EXPECT_EQ(CVL_FromClipboard(), 0);
        EXPECT_STREQ(CVL_GetLastError(), "FromClipBoard Excpt");
        EXPECT_EQ(newRGBA(), got);
    }

    // The engine owns it again; then the display goes away under it.
    CVL_RGBA32ToClipboardRect(sent.data(), 0, 0, 8, 6, 0);
    killXvfb();
    EXPECT_EQ(CVL_ScreenCapture(), 0);
    EXPECT_STREQ(CVL_GetLastError(), "ScreenCapture Excpt");
    ASSERT_EQ(CVL_FromClipboard(), 1);  // the engine's own copy is still there
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 8);
    // With the display gone a put goes to the in-process clipboard.
    CVL_RGBA32ToClipboardRect(img.data(), 0, 0, 4, 3, 0);
    EXPECT_FALSE(cvl::platform::clipboardServing(*cvl::engine().exchange.desktop.clipboard));
    ASSERT_EQ(CVL_FromClipboard(), 1);
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 4);
    EXPECT_EQ(CVL_GetNewRGBAHeight(), 3);
}

// Another program takes the clipboard and never answers a request: the read
// gives up after its answer time, as a clipboard without an image, and a put
// takes the selection back.
TEST_F(DesktopPeers, AnOwnerThatNeverAnswersDoesNotHoldTheEngine) {
    CVL_REQUIRE_PEER(startXvfb(), "Xvfb is not installed or does not start: the X clipboard is not exercised");
    cvl::platform::XConnection x;
    ASSERT_TRUE(x.ok());
    xcb_connection_t* c = x.get();
    const xcb_window_t win = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, x.screen()->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = x.atom("CLIPBOARD");
    xcb_set_selection_owner(c, win, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->owner, win);
    std::free(r);
    CVL_SetLastError("");
    EXPECT_EQ(CVL_FromClipboard(), 0);
    EXPECT_STREQ(CVL_GetLastError(), "");  // no image is not an error
    Bytes img(2 * 2 * 4, 33);
    CVL_RGBA32ToClipboardRect(img.data(), 0, 0, 2, 2, 0);
    EXPECT_TRUE(cvl::platform::clipboardServing(*cvl::engine().exchange.desktop.clipboard));
    ASSERT_EQ(CVL_FromClipboard(), 1);
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 2);
}

TEST_F(DesktopPeers, ScreenCaptureReadsTheRootWindow) {
    // No display, and a display that is named but not there: a clear failure at once,
    // and the clipboard is the in-process one.
    for (const char* display : {"", ":65000"}) {
        SCOPED_TRACE(display);
        setenv("DISPLAY", display, 1);
        CVL_SetLastError("");
        EXPECT_EQ(CVL_ScreenCapture(), 0);
        EXPECT_STREQ(CVL_GetLastError(), "ScreenCapture Excpt");
        EXPECT_EQ(CVL_ScreenCaptureInto(), 0);
        EXPECT_STREQ(CVL_GetLastError(), "ScreenCaptureInto Excpt");
        Bytes img(3 * 2 * 4, 90);
        CVL_RGBA32ToClipboardRect(img.data(), 0, 0, 3, 2, 0);
        ASSERT_EQ(CVL_FromClipboard(), 1);
        EXPECT_EQ(CVL_GetNewRGBAWidth(), 3);
    }
    unsetenv("DISPLAY");
    CVL_REQUIRE_PEER(startXvfb(), "Xvfb is not installed or does not start: the screen grab is not exercised");
    ASSERT_EQ(CVL_ScreenCapture(), 1);
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 64);
    EXPECT_EQ(CVL_GetNewRGBAHeight(), 48);
    const Bytes s = newRGBA();
    EXPECT_EQ(s[0], 0);  // the black root of -br
    EXPECT_EQ(s[3], 255);
    ASSERT_EQ(CVL_ScreenCaptureInto(), 1);
    EXPECT_EQ(px(1, 5, 5)[0], 0);
    EXPECT_EQ(px(1, 15, 11)[3], 65280);
}

TEST_F(DesktopPeers, AviPlaysWithItsFramesAndRate) {
    CVL_REQUIRE_PEER(have("ffprobe") && have("ffmpeg"), "ffmpeg is not installed: the AVI is not played");
    const std::string avi = path("a.avi");
    CVL_CreateAVI(avi.c_str(), 40);
    for (int k = 0; k < 4; ++k) CVL_WriteAVI_RGB24(frame(16, 12, k).data(), 16, 12);
    // The wrong size is not written, and says so.
    CVL_WriteAVI_RGB24(frame(8, 8, 0).data(), 8, 8);
    EXPECT_STREQ(CVL_GetLastError(), "WriteAVI_RGB24 Excpt");
    // So is a bitmap file of the wrong size, or one that cannot be read.
    ASSERT_EQ(CVL_WriteToFileRGB24(frame(8, 8, 0).data(), 8, 8, path("small.bmp").c_str(), ".bmp", 96), 1);
    writeFile(path("broken.bmp"), {'B', 'M', 1, 2, 3});
    for (const char* name : {"small.bmp", "broken.bmp", "none.bmp"}) {
        SCOPED_TRACE(name);
        CVL_SetLastError("");
        CVL_WriteAVI(path(name).c_str());
        EXPECT_STREQ(CVL_GetLastError(), "WriteAVI Excpt");
    }
    // A bitmap file is a frame too, when it has the stream's size.
    const Bytes f4 = frame(16, 12, 4);
    ASSERT_EQ(CVL_WriteToFileRGB24(f4.data(), 16, 12, path("f.bmp").c_str(), ".bmp", 96), 1);
    CVL_WriteAVI(path("f.bmp").c_str());
    EXPECT_EQ(folder(dir).count("a.avi"), 0u);  // in place only once closed
    EXPECT_EQ(CVL_CloseAVI(), 1);
    EXPECT_EQ(CVL_CloseAVI(), 0);  // no writer
    EXPECT_EQ(run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                  "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" + avi + "'"),
              "16,12,25/1,5\n");
    for (int k : {0, 4}) {
        const std::string raw = run("ffmpeg -v error -i '" + avi + "' -vf 'select=eq(n\\," + std::to_string(k) +
                                    ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
        EXPECT_EQ(Bytes(raw.begin(), raw.end()), frame(16, 12, k)) << k;
    }
    // Closed without a frame: a valid AVI with none.
    CVL_CreateAVI(path("empty.avi").c_str(), 100);
    EXPECT_EQ(CVL_CloseAVI(), 1);
    EXPECT_EQ(run("ffprobe -v error -show_entries stream=width,r_frame_rate -of csv=p=0 '" + path("empty.avi") + "'"),
              "16,10/1\n");
}

TEST_F(DesktopPeers, GifReadsWithItsFramesAndDelays) {
    CVL_REQUIRE_PEER(have("identify"), "ImageMagick is not installed: the GIF is not read back");
    const std::string gif = path("a.gif");
    EXPECT_EQ(CVL_CreateGIF(gif.c_str(), 40, nullptr), 4);
    for (int k = 0; k < 3; ++k) CVL_WriteGIF_RGB24(frame(16, 12, k).data(), 16, 12);
    CVL_WriteGIF_RGB24(frame(8, 8, 0).data(), 8, 8);
    EXPECT_STREQ(CVL_GetLastError(), "WriteGIF_RGB24 Excpt");
    EXPECT_EQ(CVL_CloseGIF(), 1);
    EXPECT_EQ(run("identify -format '%T %w %h|' '" + gif + "'"), "4 16 12|4 16 12|4 16 12|");
    // Each frame has its own palette: the few colours of a frame come back exactly.
    const Bytes f2 = frame(16, 12, 2);
    EXPECT_EQ(run("identify -format '%[pixel:p{3,5}]' '" + gif + "[2]'"),
              "srgb(" + std::to_string(f2[(5 * 16 + 3) * 3]) + "," + std::to_string(f2[(5 * 16 + 3) * 3 + 1]) + "," +
                  std::to_string(f2[(5 * 16 + 3) * 3 + 2]) + ")");
}

TEST_F(DesktopPeers, PdfHasOnePageEachWithGreyBorders) {
    CVL_REQUIRE_PEER(have("pdfinfo") && have("pdftoppm"), "poppler-utils is not installed: the PDF is not opened");
    Bytes red(96 * 48 * 4, 0), blue(48 * 96 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = 255, blue[i + 3] = 255;
    for (bool slideshow : {false, true}) {
        SCOPED_TRACE(slideshow);
        ASSERT_EQ(CVL_WriteToFileRGBA32(red.data(), 96, 48, path("r.png").c_str(), ".png", 96), 1);
        ASSERT_EQ(CVL_WriteToFileRGBA32(blue.data(), 48, 96, path("b.png").c_str(), ".png", 96), 1);
        EXPECT_EQ(CVL_I2PDF_AddImage(path("r.png").c_str()), 1);
        EXPECT_EQ(CVL_I2PDF_AddImage(path("b.png").c_str()), 1);
        const std::string pdf = path("d.pdf");
        EXPECT_EQ(slideshow ? CVL_I2PDF_MakePDFSlideshow(pdf.c_str()) : CVL_I2PDF_MakePDF(pdf.c_str()), 1);
        // The added files are gone after the conversion.
        EXPECT_EQ(folder(dir), (std::set<std::string>{"d.pdf"}));
        int st = 0;
        const std::string info = run("pdfinfo -f 1 -l 2 '" + pdf + "' 2>&1 | tr -s ' '", &st);
        EXPECT_EQ(st, 0) << info;
        EXPECT_NE(info.find("Pages: 2"), std::string::npos) << info;
        // 96 pixels at 96 dpi are 72 points, with 20 on each side.
        EXPECT_NE(info.find("Page 1 size: 112 x 76 pts"), std::string::npos) << info;
        EXPECT_NE(info.find("Page 2 size: 76 x 112 pts"), std::string::npos) << info;
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        ASSERT_EQ(std::system(("pdftoppm -r 72 -png -f 1 -l 1 '" + pdf + "' '" + path("page") + "'").c_str()), 0);
        ASSERT_EQ(CVL_ReadFromFile(path("page-1.png").c_str()), 1);
        EXPECT_EQ(CVL_GetNewRGBAWidth(), 112);
        const Bytes p = newRGBA();
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[(5 * 112 + 5) * 4 + c], 196, 1);  // the border
        EXPECT_NEAR(p[(38 * 112 + 56) * 4], 255, 1);                                   // the red image
        EXPECT_NEAR(p[(38 * 112 + 56) * 4 + 2], 0, 1);
        const bool fullScreen = readFile(pdf).size() &&
                                run("grep -c FullScreen '" + pdf + "'") != "0\n";
        EXPECT_EQ(fullScreen, slideshow);
        std::remove(path("page-1.png").c_str());
    }
    // An image that cannot be read: no PDF, the earlier one kept, nothing deleted.
    const Bytes before = readFile(path("d.pdf"));
    writeFile(path("bad.png"), {1, 2, 3});
    CVL_I2PDF_AddImage(path("bad.png").c_str());
    EXPECT_EQ(CVL_I2PDF_MakePDF(path("d.pdf").c_str()), 0);
    EXPECT_STREQ(CVL_GetLastError(), "I2PDF_MakePDF Excpt");
    EXPECT_EQ(readFile(path("d.pdf")), before);
    EXPECT_EQ(folder(dir), (std::set<std::string>{"d.pdf", "bad.png"}));
    EXPECT_EQ(CVL_I2PDF_MakePDF(path("d.pdf").c_str()), 0);  // the list was reset
}

// A disk that fills while the file is written (a file-size limit on this
// process, which runs this test alone): the writer fails clearly and the earlier file stays byte for byte.
TEST_F(DesktopPeers, FullDiskLeavesTheEarlierFile) {
    CVL_DeleteImage();
    makeCanvas(64, 64);
    Bytes noise(64 * 64 * 3);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t((i * 2654435761u) >> 13);
    Bytes img(64 * 64 * 4);
    for (size_t i = 0; i < img.size(); ++i) img[i] = uint8_t((i * 40503u) >> 5);
    ASSERT_EQ(CVL_WriteToFileRGBA32(img.data(), 64, 64, path("n.png").c_str(), ".png", 96), 1);
    struct Case {
        const char* name;
        const char* file;
        const char* message;
    };
    for (const Case& c : {Case{"avi", "old.avi", "CloseAVI Excpt"}, Case{"gif", "old.gif", "CloseGIF Excpt"},
                          Case{"pdf", "old.pdf", "I2PDF_MakePDF Excpt"}}) {
        SCOPED_TRACE(c.name);
        const Bytes old(100, 0x5A);
        writeFile(path(c.file), old);
        const std::set<std::string> before = folder(dir);
        // Only the soft limit is lowered, so it can be raised again.
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = {4096, saved.rlim_max};
        signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const std::string target = path(c.file);
        int result = 1;
        if (c.name[0] == 'a') {
            CVL_CreateAVI(target.c_str(), 40);
            for (int k = 0; k < 3; ++k) CVL_WriteAVI_RGB24(noise.data(), 64, 64);
            result = CVL_CloseAVI();
        } else if (c.name[0] == 'g') {
            CVL_CreateGIF(target.c_str(), 40, nullptr);
            for (int k = 0; k < 3; ++k) CVL_WriteGIF_RGB24(noise.data(), 64, 64);
            result = CVL_CloseGIF();
        } else {
            CVL_I2PDF_AddImage(path("n.png").c_str());
            result = CVL_I2PDF_MakePDF(target.c_str());
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, SIG_DFL);
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(CVL_GetLastError(), c.message);
        EXPECT_EQ(readFile(path(c.file)), old);
        EXPECT_EQ(folder(dir), before);  // no temporary file left, the added image kept
    }
}

// SANE's test backend, enabled by a configuration folder of the test's own.
class Scanner : public DesktopPeers {
protected:
    // SANE keeps the first configuration folder it is given for the life of
    // the process, so every scanner test in a process uses the same one.
    static std::string confDir() { return "/tmp/cvl_sane_" + std::to_string(getpid()); }
    void configure(const std::string& options) {
        const std::string conf = confDir();
        ASSERT_EQ(mkdir(conf.c_str(), 0755), 0);
        writeFile(conf + "/dll.conf", Bytes{'t', 'e', 's', 't', '\n'});
        const std::string text = "number_of_devices 1\nresolution_min 1.0\nresolution 10.0\ndepth 8\n"
                                 "br_x 25.4\nbr_y 12.7\ntest-picture \"Solid white\"\n" + options;
        writeFile(conf + "/test.conf", Bytes(text.begin(), text.end()));
        setenv("SANE_CONFIG_DIR", conf.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SANE_CONFIG_DIR");
        if (std::system(("rm -rf '" + confDir() + "'").c_str()) != 0) ADD_FAILURE() << "cleanup";
        DesktopPeers::TearDown();
    }
};

bool haveSaneTestBackend() {
    for (const char* lib : {"/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", "/usr/lib/sane/libsane-test.so.1"}) {
        if (access(lib, F_OK) != 0) continue;
        // The test backend's reader thread, cancelled as every scan ends, can
        // leave its buffer behind; kept loaded, the leak checker sees whose
        // block it is (and is told it is not the engine's, in support.cpp).
        if (void* h = dlopen(lib, RTLD_NOW | RTLD_NODELETE)) dlclose(h);
        return true;
    }
    return false;
}

TEST_F(Scanner, AcquiresFromTheTestDevice) {
    CVL_REQUIRE_PEER(haveSaneTestBackend(), "SANE's test backend (libsane1) is not installed");
    configure("");
    const struct {
        const char* mode;
        const char* threePass;
    } forms[] = {{"Color", "false"}, {"Color", "true"}, {"Gray", "false"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(std::string(f.mode) + " three-pass " + f.threePass);
        const std::string conf = confDir() + "/test.conf";
        Bytes text = readFile(conf);
        const std::string extra = std::string("mode ") + f.mode + "\nthree-pass " + f.threePass + "\n";
        text.insert(text.end(), extra.begin(), extra.end());
        writeFile(conf, text);
        ASSERT_EQ(CVL_IsTwain(), 1);
        ASSERT_EQ(CVL_TwainSelectSource(), 1);
        EXPECT_EQ(cvl::engine().exchange.desktop.scannerDevice.rfind("test:", 0), 0u);
        ASSERT_EQ(CVL_TwainAcquire(), 1) << CVL_GetLastError();
        // An inch by half an inch at 10 dots per inch (the device rounds down).
        EXPECT_NEAR(CVL_GetNewRGBAWidth(), 10, 1);
        EXPECT_NEAR(CVL_GetNewRGBAHeight(), 5, 1);
        const Bytes s = newRGBA();
        EXPECT_EQ(s[0], 255);
        EXPECT_EQ(s[s.size() - 2], 255);
        EXPECT_EQ(s[3], 255);
    }
}

// Scans that fail part of the way are the tests' own driver's (below): the
// test backend ends a failing scan by cancelling its reader thread, which can
// stop inside the C library's allocator and hang the process.
TEST_F(Scanner, NoScannerIsClear) {
    CVL_REQUIRE_PEER(haveSaneTestBackend(), "SANE's test backend (libsane1) is not installed");
    configure("mode Color\n");
    ASSERT_EQ(CVL_IsTwain(), 1);
    // No device at all.
    writeFile(confDir() + "/dll.conf", Bytes{'\n'});
    EXPECT_EQ(CVL_IsTwain(), 0);
    EXPECT_EQ(CVL_TwainSelectSource(), 0);
    cvl::engine().exchange.desktop.scannerDevice.clear();
    CVL_SetLastError("");
    EXPECT_EQ(CVL_TwainAcquire(), 0);
    EXPECT_STREQ(CVL_GetLastError(), "TwainAcquire Excpt");
}

// A scanner whose scans break off part of the way (a driver of the tests'
// own, loaded by SANE like any other): a clear failure, NewRGBA as it was.
TEST_F(Scanner, AScanThatFailsMidwayIsClear) {
    configure("");
    writeFile(confDir() + "/dll.conf", Bytes{'b', 'r', 'o', 'k', 'e', 'n', 's', 'c', 'a', 'n', '\n'});
    const char* saved = std::getenv("LD_LIBRARY_PATH");
    const std::string savedPath = saved ? saved : "";
    setenv("LD_LIBRARY_PATH", CVL_TEST_SANE_BACKENDS, 1);
    struct Restore {
        bool had;
        std::string path;
        ~Restore() {
            if (had) setenv("LD_LIBRARY_PATH", path.c_str(), 1);
            else unsetenv("LD_LIBRARY_PATH");
            unsetenv("BROKENSCAN_LINES");
            unsetenv("BROKENSCAN_STATUS");
        }
    } restore{saved != nullptr, savedPath};
    ASSERT_EQ(CVL_IsTwain(), 1);
    ASSERT_EQ(CVL_TwainSelectSource(), 1);
    ASSERT_EQ(cvl::engine().exchange.desktop.scannerDevice, "brokenscan:0");
    // Something in NewRGBA beforehand, to see that a failed scan leaves it.
    Bytes mark(2 * 2 * 4, 77);
    ASSERT_EQ(CVL_WriteToFileRGBA32(mark.data(), 2, 2, path("mark.png").c_str(), ".png", 96), 1);
    ASSERT_EQ(CVL_ReadFromFile(path("mark.png").c_str()), 1);
    const Bytes before = newRGBA();
    const struct {
        const char* name;
        const char* lines;
        const char* status;
    } failures[] = {
        {"input/output error after three lines", "3", "9"},
        {"paper jam after one line", "1", "6"},
        {"cancelled in the first line", "0", "2"},
        {"jammed before the first line", "-1", "9"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        setenv("BROKENSCAN_LINES", f.lines, 1);
        setenv("BROKENSCAN_STATUS", f.status, 1);
        CVL_SetLastError("");
        EXPECT_EQ(CVL_TwainAcquire(), 0);
        EXPECT_STREQ(CVL_GetLastError(), "TwainAcquire Excpt");
        EXPECT_EQ(CVL_GetNewRGBAWidth(), 2);
        EXPECT_EQ(newRGBA(), before);
    }
    // A scan that simply ends early (as a hand scanner's does) gives the lines it has.
    setenv("BROKENSCAN_LINES", "3", 1);
    setenv("BROKENSCAN_STATUS", "5", 1);
    ASSERT_EQ(CVL_TwainAcquire(), 1) << CVL_GetLastError();
    EXPECT_EQ(CVL_GetNewRGBAWidth(), 4);
    EXPECT_EQ(CVL_GetNewRGBAHeight(), 3);
    const Bytes s = newRGBA();
    EXPECT_EQ(s[0], 200);
    EXPECT_EQ(s[4 * 4 * 2 + 4 * 3 + 2], 200 + (2 * 12 + 3 * 3 + 2) % 50);  // the last pixel's blue
    EXPECT_EQ(s[3], 255);
}

}  // namespace
