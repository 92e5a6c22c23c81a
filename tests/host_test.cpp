// Host conveniences, the hidden window, the mouse hook and the toolkit lifecycle.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "support.h"
#include "toolkit/toolkit.h"
#include <cmath>
#include <cstring>
#include "layers/blend_names.h"

using namespace cvl;
namespace pf = cvl::platform;

namespace {

// Checks the engine's host-facing calls against windows, messages and mouse input supplied by the
// platform layer. The fixture renews the engine before and after each test, so settings such as
// the host window or start directory do not carry over. Most tests set up a window or engine
// field, make a CVL_ call and read back the window's state or the engine's answer. The two Toolkit
// tests need no engine and pass small byte images straight to the tk functions.
class Host : public ::testing::Test {
protected:
    void SetUp() override { cvltest::freshEngine(); }
    void TearDown() override { cvltest::freshEngine(); }
};

TEST_F(Host, HiddenWindowExistsAtLoadAndRaisesTheDisplayFlag) {
    void* hidden = engine().core.hiddenWindow;
    ASSERT_TRUE(pf::isWindow(hidden));
    EXPECT_EQ(CVL_IsDisplayChanged(), 0);
    struct {
        uint32_t msg;
        uintptr_t wParam;
        int raised;
    } cases[] = {{pf::kMsgDisplayChange, 0, 1}, {pf::kMsgSettingChange, 0, 1},
                 {pf::kMsgUserChanged, 0, 1},   {pf::kMsgActivateApp, 1, 1},
                 {pf::kMsgActivateApp, 0, 0},   {pf::kMsgPowerBroadcast, 7, 1},
                 {pf::kMsgPowerBroadcast, 4, 0}, {0x0100, 0, 0}};
    for (auto c : cases) {
        pf::postMessage(hidden, c.msg, c.wParam, 0);
        // A posted message waits in the queue, so the flag can change only after this call.
        pf::dispatchMessages();
        EXPECT_EQ(CVL_IsDisplayChanged(), c.raised) << "message " << c.msg;
        // Reading the flag clears it, so the second read gives 0 and the next case starts fresh.
        EXPECT_EQ(CVL_IsDisplayChanged(), 0);
    }
}

TEST_F(Host, StartDirAcceptsUpTo1023Characters) {
    CVL_SetStartDir("/opt/app");
    EXPECT_STREQ(engine().core.startDir, "/opt/app");
    std::string tooLong(1024, 'd');
    CVL_SetStartDir(tooLong.c_str());
    // A path of 1024 characters is refused whole, not cut short, and the earlier directory stays.
    EXPECT_STREQ(engine().core.startDir, "/opt/app");
    std::string fits(1023, 'e');
    CVL_SetStartDir(fits.c_str());
    EXPECT_EQ(std::string(engine().core.startDir), fits);
    CVL_SetStartDir(nullptr);
}

TEST_F(Host, RenameFile) {
    const std::string a = ::testing::TempDir() + "cvl_rename_a.txt";
    const std::string b = ::testing::TempDir() + "cvl_rename_b.txt";
    // Removes a target left by an earlier run, so that it cannot affect the result.
    std::remove(b.c_str());
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is renamed.
    std::ofstream(a) << "x";
    EXPECT_EQ(CVL_RenameFile(a.c_str(), b.c_str()), 1);
    EXPECT_EQ(CVL_RenameFile(a.c_str(), b.c_str()), 0);  // the source is gone
    std::remove(b.c_str());
}

// Differs from std::floor for negative whole numbers: -2.0 gives -3.0. The results match cutting
// off the fraction and then taking one away from negative input.
TEST_F(Host, FloorRoundsNegativeWholeNumbersDown) {
    struct {
        float in, out;
    } cases[] = {{2.7f, 2.0f}, {-2.5f, -3.0f}, {-2.0f, -3.0f}, {0.0f, 0.0f}, {5.0f, 5.0f}};
    for (auto c : cases) EXPECT_EQ(CVL_Floor(c.in), c.out) << c.in;
}

TEST_F(Host, WindowPlacementRedrawAndMetrics) {
    void* w = pf::createWindow("host", "main", nullptr, {0, 0, 640, 480});
    engine().core.hostWindow = w;
    EXPECT_EQ(CVL_SetWindowBasePos(10, 20, 110, 220), 1);
    pf::WindowInfo info;
    ASSERT_TRUE(pf::windowInfo(w, &info));
    EXPECT_EQ(info.normal.left, 10);
    EXPECT_EQ(info.normal.top, 20);
    // The last two arguments are edges, not sizes, and are stored less one: 110 becomes 109 and
    // 220 becomes 219.
    EXPECT_EQ(info.normal.right, 109);
    EXPECT_EQ(info.normal.bottom, 219);

    CVL_SetWindowRedraw(w, 0x100);  // low byte 0: redraw off
    pf::windowInfo(w, &info);
    EXPECT_FALSE(info.redrawEnabled);
    CVL_SetWindowRedraw(w, 1);
    EXPECT_EQ(CVL_RedrawWindow(w), 1);
    pf::windowInfo(w, &info);
    EXPECT_TRUE(info.redrawEnabled);
    EXPECT_EQ(info.redrawRequests, 1);
    EXPECT_EQ(info.lastRedrawFlags, 0x485u);

    pf::destroyWindow(w);
    // hostWindow still holds the destroyed handle, so the call has to notice this and return 0.
    EXPECT_EQ(CVL_SetWindowBasePos(1, 2, 3, 4), 0);  // no placement to read
    EXPECT_EQ(CVL_RedrawWindow(w), 0);
    EXPECT_EQ(CVL_GetWindowBackgroundColor(), 0x00F0F0F0);
    EXPECT_EQ(CVL_GetWindowTextColor(), 0);
    EXPECT_EQ(CVL_GetWindowCaptionSize(), 27);  // 23 plus the padded border
    EXPECT_EQ(CVL_GetWindowSizedFrameSize(), 8);
    EXPECT_STREQ(CVL_GetDirInfo(), "/usr/share");
}

TEST_F(Host, MouseHookRecordsPressesInClientCoordinates) {
    void* w = pf::createWindow("host", "canvas", nullptr, {100, 50, 500, 450});
    // The client area starts 8 right of and 31 below the window's corner. Using the corner by
    // mistake would give 100 and 50 for the first press instead of 200 - 108 = 92 and 100 - 81 =
    // 19.
    pf::setClientOrigin(w, {108, 81});
    EXPECT_EQ(CVL_GetMouseDownX(), 0);
    ASSERT_NE(CVL_RegisterMouseHook(w), nullptr);
    EXPECT_EQ(CVL_SetMouseHookCanvas(w), w);
    pf::injectMouse(pf::kMsgLButtonDown, {200, 100}, w);
    EXPECT_EQ(CVL_GetMouseDownX(), 92);
    EXPECT_EQ(CVL_GetMouseDownY(), 19);
    pf::injectMouse(0x0200 /* move */, {300, 300}, w);
    // A move passes through the hook without replacing the recorded press.
    EXPECT_EQ(CVL_GetMouseDownX(), 92);
    pf::injectMouse(pf::kMsgRButtonDown, {110, 90}, w);
    EXPECT_EQ(CVL_GetMouseDownX(), 2);
    EXPECT_EQ(CVL_DeregisterMouseHook(), 1);
    pf::injectMouse(pf::kMsgLButtonDown, {500, 500}, w);
    // After removal the last recorded press, 110 - 108 = 2, remains readable.
    EXPECT_EQ(CVL_GetMouseDownX(), 2);
    EXPECT_EQ(CVL_DeregisterMouseHook(), 0);
    pf::destroyWindow(w);
}

TEST_F(Host, CompositionIsOffWithoutADisplay) {
    const char* d = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if ((d && *d) || (wl && *wl)) GTEST_SKIP() << "a display is present";
    EXPECT_EQ(CVL_IsCompositionEnabled(), 0);
}

TEST_F(Host, ToolkitStartsAndStopsMagickWand) {
    CVL_IPLInit();
    EXPECT_TRUE(tk::initialized());
    CVL_IPLExit();
    EXPECT_FALSE(tk::initialized());
    CVL_IPLInit();  // and again
    EXPECT_TRUE(tk::initialized());
}

TEST(Toolkit, BlurSmoothsAndRejectsUnusableArguments) {
    uint8_t src[5 * 5] = {};
    src[12] = 160;
    uint8_t dst[5 * 5];
    ASSERT_EQ(tk::blurImage(src, 5, 5, 1, 5, dst, 5, 100, 1), 1);
    EXPECT_EQ(dst[12], 40);  // 160 * 4 / 16
    // The weights are 1, 2, 1 in each direction: a side neighbour gets 160 * 2 / 16 = 20, a
    // diagonal one 160 / 16 = 10, and the corner lies out of reach.
    EXPECT_EQ(dst[11], 20);
    EXPECT_EQ(dst[6], 10);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(tk::blurImage(src, 5, 5, 1, 5, dst, 5, 0, 1), 1);
    EXPECT_EQ(dst[12], 160);  // amount 0 keeps the image
    EXPECT_EQ(tk::blurImage(nullptr, 5, 5, 1, 5, dst, 5, 100, 1), 0);
    EXPECT_EQ(tk::blurImage(src, 0, 5, 1, 5, dst, 5, 100, 1), 0);
    // A row of five one-byte pixels cannot fit a stride of 4.
    EXPECT_EQ(tk::blurImage(src, 5, 5, 1, 4, dst, 5, 100, 1), 0);
}

TEST(Toolkit, OverlayClipsToTheDestination) {
    uint8_t dst[4 * 4] = {};
    const uint8_t src[2 * 2] = {1, 2, 3, 4};
    ASSERT_EQ(tk::overlayImage(dst, 4, 4, 1, 4, src, 2, 2, 2, 3, -1, 1.0, 0), 1);
    // At (3, -1) the upper source row falls above the image and the right column past it. Only the
    // lower left value, 3, lands, at column 3 of row 0.
    EXPECT_EQ(dst[3], 3);
    EXPECT_EQ(dst[7], 0);
    // An overlay wholly outside the destination counts as success; a stride shorter than the row,
    // tried next, does not.
    ASSERT_EQ(tk::overlayImage(dst, 4, 4, 1, 4, src, 2, 2, 2, 10, 10, 1.0, 0), 1);
    EXPECT_EQ(tk::overlayImage(dst, 4, 4, 1, 3, src, 2, 2, 2, 0, 0, 1.0, 0), 0);
}

}  // namespace

namespace {

using namespace cvl;
using cvltest::Canvas;
TEST(AuditHost, FloorGivesWholeNumbers) {
    struct {
        float in, out;
    } cases[] = {{-0.5f, -1.0f}, {-0.0f, 0.0f}, {0.999f, 0.0f}, {-1.0f, -2.0f}, {3.0f, 3.0f}};
    for (auto c : cases) {
        const float got = CVL_Floor(c.in);
        EXPECT_EQ(got, c.out) << c.in;
        EXPECT_EQ(std::signbit(got), std::signbit(c.out)) << c.in;
    }
}

}  // namespace
