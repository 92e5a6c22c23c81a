// Tablet input through the in-process device (always), and through a
// virtual kernel tablet made with uinput where the kernel allows it.
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/desktop.h"
#include "platform/platform.h"
#include "support.h"

using namespace cvltest;
namespace pf = cvl::platform;

namespace {

class Tablet : public ::testing::Test {
protected:
    void SetUp() override { freshEngine(); }
    void TearDown() override {
        CVL_CloseTablet();
        pf::virtualTabletUnplug();
        freshEngine();
    }
    static void push(uint32_t status, int x, int y, uint32_t pressure) { pf::virtualTabletPush({status, x, y, pressure}); }
};

TEST_F(Tablet, WithoutADeviceEveryReadIsEmpty) {
    pf::virtualTabletUnplug();
    if (access("/dev/input", F_OK) == 0) GTEST_SKIP() << "this machine has input devices; a pen may be among them";
    EXPECT_EQ(CVL_InitTablet(nullptr), 0);
    EXPECT_EQ(CVL_ReadTabletPackets(), 0);
    EXPECT_EQ(CVL_ReadRawTabletPressure(0), 0);
    EXPECT_EQ(CVL_PacketStatus(0), 0);
    EXPECT_EQ(CVL_ReadTabletX(0), 0);
    // Without a context the last pressure comes back unchanged: 100 at load.
    EXPECT_EQ(CVL_ReadTabletPressure(0), 100);
    EXPECT_EQ(CVL_ReadTabletPressure(0), 100);
    CVL_ResetTabletPressure();
    EXPECT_EQ(CVL_ReadTabletPressure(0), 10);
}

TEST_F(Tablet, PressureIsScaledAndRampsWithoutPackets) {
    pf::virtualTabletPlug(0, 1023);
    ASSERT_NE(CVL_InitTablet(nullptr), 0);
    EXPECT_FLOAT_EQ(cvl::engine().brush.tablet.pressureScale, 100.0f / 1023.0f);
    // Queued before a reset: discarded by it.
    push(0, 1, 1, 1023);
    CVL_ResetTabletPressure();
    EXPECT_EQ(CVL_ReadTabletPackets(), 0);
    // After a reset, calls without packets give 10, 35, 60, 85, 100, 100.
    for (int expected : {10, 35, 60, 85, 100, 100}) EXPECT_EQ(CVL_ReadTabletPressure(0), expected);
    push(0, 10, 20, 1023);
    push(pf::kPacketInvert, 11, 21, 5);
    push(pf::kPacketOutOfProximity, 12, 22, 0);
    ASSERT_EQ(CVL_ReadTabletPackets(), 3);
    EXPECT_EQ(CVL_ReadTabletPressure(0), 100);
    EXPECT_EQ(CVL_ReadRawTabletPressure(0), 100);
    // Raw 5 is 0 raw, but 1 as a pressure.
    EXPECT_EQ(CVL_ReadRawTabletPressure(1), 0);
    EXPECT_EQ(CVL_ReadTabletPressure(1), 1);
    EXPECT_EQ(CVL_IsPacketInvert(0), 0);
    EXPECT_EQ(CVL_IsPacketInvert(1), 1);
    EXPECT_EQ(CVL_PacketStatus(2), 1);
    // An index past the packets (or negative, taken as unsigned) is not valid:
    // pressure returns the last value and ramps it.
    for (int bad : {3, 255, 256, -1}) {
        EXPECT_EQ(CVL_PacketStatus(bad), 0);
        EXPECT_EQ(CVL_ReadTabletX(bad), 0);
        EXPECT_EQ(CVL_ReadRawTabletPressure(bad), 0);
    }
    EXPECT_EQ(CVL_ReadTabletPressure(-1), 1);
    EXPECT_EQ(CVL_ReadTabletPressure(-1), 26);
}

TEST_F(Tablet, PositionsAreRelativeToTheWindowOrigin) {
    void* window = pf::createWindow("cvl", "canvas", nullptr, {0, 0, 300, 200});
    pf::setClientOrigin(window, {100, 50});
    pf::virtualTabletPlug(0, 255);
    ASSERT_NE(CVL_InitTablet(window), 0);
    push(0, 130, 70, 0);
    ASSERT_EQ(CVL_ReadTabletPackets(), 1);
    EXPECT_EQ(CVL_ReadTabletX(0), 130);  // origin (0, 0) until it is set
    CVL_SetTabletOrigin();
    EXPECT_EQ(CVL_ReadTabletX(0), 30);
    EXPECT_EQ(CVL_ReadTabletY(0), 20);
    pf::destroyWindow(window);
}

TEST_F(Tablet, QueueHoldsAtMost256AndUnplugEndsTheStroke) {
    pf::virtualTabletPlug(0, 100);
    ASSERT_NE(CVL_InitTablet(nullptr), 0);
    for (int i = 0; i < 300; ++i) push(0, i, 0, 50);
    ASSERT_EQ(CVL_ReadTabletPackets(), 256);
    EXPECT_EQ(CVL_ReadTabletX(255), 255);  // the later packets were dropped
    EXPECT_EQ(CVL_ReadTabletPressure(255), 50);
    EXPECT_EQ(CVL_ReadTabletPackets(), 0);
    // Unplugged mid-stroke: no packets, a clear message, and the pressure ramp goes on.
    push(0, 1, 1, 50);
    pf::virtualTabletUnplug();
    CVL_SetLastError("");
    EXPECT_EQ(CVL_ReadTabletPackets(), 0);
    EXPECT_STREQ(CVL_GetLastError(), "ReadTabletPackets Excpt");
    EXPECT_EQ(CVL_ReadTabletPressure(0), 50);
    CVL_CloseTablet();
    EXPECT_EQ(CVL_ReadTabletPressure(0), 75);  // closed: the last value, no ramp
    EXPECT_EQ(CVL_ReadTabletPressure(0), 75);
    EXPECT_EQ(CVL_InitTablet(nullptr), 0);
}

// A pen made with uinput: packets come from the kernel's event device.
TEST_F(Tablet, KernelTabletThroughUinput) {
    pf::virtualTabletUnplug();
    const int ufd = open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (ufd < 0) GTEST_SKIP() << "no /dev/uinput here: the kernel tablet path is not exercised";
    libevdev* dev = libevdev_new();
    libevdev_set_name(dev, "corvlib test pen");
    input_absinfo xy = {0, 0, 1000, 0, 0, 10}, pressure = {0, 0, 2047, 0, 0, 0};
    libevdev_enable_event_code(dev, EV_ABS, ABS_X, &xy);
    libevdev_enable_event_code(dev, EV_ABS, ABS_Y, &xy);
    libevdev_enable_event_code(dev, EV_ABS, ABS_PRESSURE, &pressure);
    for (int key : {BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOUCH}) libevdev_enable_event_code(dev, EV_KEY, key, nullptr);
    libevdev_uinput* ui = nullptr;
    if (libevdev_uinput_create_from_device(dev, ufd, &ui) != 0) {
        libevdev_free(dev);
        close(ufd);
        GTEST_SKIP() << "uinput refused to make a device";
    }
    // The device node appears (and gets its permissions) a moment later.
    bool opened = false;
    for (int i = 0; i < 200 && !(opened = CVL_InitTablet(nullptr) != 0); ++i) usleep(10000);
    if (!opened) {
        const char* node = libevdev_uinput_get_devnode(ui);
        const std::string where = node ? node : "no device node";
        libevdev_uinput_destroy(ui);
        libevdev_free(dev);
        close(ufd);
        GTEST_SKIP() << "the virtual pen's event device cannot be opened here (" << where
                     << "): the kernel tablet path is not exercised";
    }
    CVL_ResetTabletPressure();
    auto report = [&](int tool, int x, int pressure) {
        libevdev_uinput_write_event(ui, EV_KEY, tool, 1);
        libevdev_uinput_write_event(ui, EV_ABS, ABS_X, x);
        libevdev_uinput_write_event(ui, EV_ABS, ABS_PRESSURE, pressure);
        libevdev_uinput_write_event(ui, EV_SYN, SYN_REPORT, 0);
    };
    // Waits for `want` packets to arrive (the kernel hands them on asynchronously).
    auto readPackets = [](int want) {
        int n = 0;
        for (int i = 0; i < 200 && (n = CVL_ReadTabletPackets()) < want; ++i) usleep(10000);
        return n;
    };
    report(BTN_TOOL_RUBBER, 500, 2047);
    ASSERT_GE(readPackets(1), 1);
    EXPECT_EQ(CVL_IsPacketInvert(0), 1);
    EXPECT_EQ(CVL_ReadTabletPressure(0), 100);
    // Mid-stroke the pen is unplugged: no packets, a clear message, the pressure ramp goes on.
    report(BTN_TOOL_PEN, 600, 1024);
    libevdev_uinput_destroy(ui);
    CVL_SetLastError("");
    for (int i = 0; i < 200 && std::string(CVL_GetLastError()).empty(); ++i) {
        CVL_ReadTabletPackets();
        usleep(10000);
    }
    EXPECT_STREQ(CVL_GetLastError(), "ReadTabletPackets Excpt");
    EXPECT_EQ(CVL_ReadTabletPackets(), 0);
    const int last = CVL_ReadTabletPressure(0);
    EXPECT_EQ(CVL_ReadTabletPressure(0), std::min(100, last + 25));
    libevdev_free(dev);
    close(ufd);
}

}  // namespace
