// The platform layer: what the engine needs of a windowing system and an
// operating system, on Linux.
//
// Windows are host handles. The engine never owns a real on-screen window;
// it keeps an in-process window model (placement, redraw state, messages,
// hooks) that the host conveniences act on and that hosts and tests drive.
// Memory figures come from /proc/meminfo and the process limits. The
// composition query asks the display server. System colours and metrics come
// from the fixed table in window.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cvl::platform {

// Message numbers of the window model (the classic values).
enum : uint32_t {
    kMsgDestroy = 0x0002,
    kMsgSetRedraw = 0x000B,
    kMsgClose = 0x0010,
    kMsgQuit = 0x0012,
    kMsgSettingChange = 0x001A,
    kMsgActivateApp = 0x001C,
    kMsgUserChanged = 0x0054,
    kMsgDisplayChange = 0x007E,
    kMsgLButtonDown = 0x0201,
    kMsgRButtonDown = 0x0204,
    kMsgPowerBroadcast = 0x0218,
};
constexpr uintptr_t kPowerResumeSuspend = 7;
constexpr int kHookMouse = 7;
constexpr uint32_t kRedrawFlags = 0x485;  // invalidate | erase | all children | frame

struct Point {
    int32_t x = 0, y = 0;
};
struct WinRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The placement record, 44 bytes as the classic structure.
struct WindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 1;
    Point minPosition, maxPosition;
    WinRect normalPosition;
};
static_assert(sizeof(WindowPlacement) == 44, "placement record is 44 bytes");

using WindowProc = intptr_t (*)(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
using HookProc = intptr_t (*)(int code, uintptr_t wParam, intptr_t lParam);

// The mouse record a mouse hook receives through lParam.
struct MouseHookRecord {
    Point pt;  // screen coordinates
    void* window = nullptr;
    uint32_t hitTest = 0;
    uintptr_t extraInfo = 0;
};

// What a host or test can read back of a model window.
struct WindowInfo {
    WinRect normal;
    Point clientOrigin;  // screen position of the client area's top-left corner
    bool redrawEnabled = true;
    int32_t redrawRequests = 0;
    uint32_t lastRedrawFlags = 0;
    int32_t messagesHandled = 0;
    bool visible = false;
    uint64_t thread = 0;
};

// Windows. createWindow makes a window owned by the calling thread; a null
// procedure means the default procedure.
void* createWindow(const char* className, const char* title, WindowProc proc, WinRect normal);
bool destroyWindow(void* window);
bool isWindow(void* window);
bool windowInfo(void* window, WindowInfo* out);
void setClientOrigin(void* window, Point origin);
uint64_t windowThread(void* window);
uint64_t currentThread();
intptr_t defaultWindowProc(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
intptr_t sendMessage(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
bool postMessage(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Delivers the calling thread's queued messages; returns how many. A quit
// message ends the pass and is counted in quitPosted().
int dispatchMessages();
int32_t quitPosted();
bool getWindowPlacement(void* window, WindowPlacement* placement);
bool setWindowPlacement(void* window, const WindowPlacement* placement);
bool redrawWindow(void* window, uint32_t flags);
bool screenToClient(void* window, Point* point);

// Hooks: a mouse hook on a thread sees every mouse press delivered there.
void* setWindowsHook(int kind, HookProc proc, uint64_t thread);
bool unhookWindowsHook(void* hook);
intptr_t callNextHook(void* hook, int code, uintptr_t wParam, intptr_t lParam);
// Delivers a mouse message at a screen point to the calling thread's hooks
// (what the input system does for a press); returns how many hooks ran.
int injectMouse(uint32_t msg, Point screen, void* window);

// System colours (0x00BBGGRR) and metrics.
enum SysColor { kColorBtnFace = 15, kColorBtnText = 18 };
enum SysMetric {
    kMetricCyCaption = 4,
    kMetricCyDlgFrame = 8,
    kMetricCxFrame = 32,
    kMetricCySmCaption = 51,
    kMetricCxPaddedBorder = 92
};
uint32_t sysColor(int index);
int32_t systemMetric(int index);
int32_t osMajorVersion();
// The system folder (the one that holds the shared fonts folder).
const char* systemDirectory();

// Memory, in bytes.
struct MemoryStatus {
    uint64_t totalPhys = 0, availPhys = 0;
    uint64_t totalPageFile = 0, availPageFile = 0;
    uint64_t totalVirtual = 0, availVirtual = 0;
};
MemoryStatus memoryStatus();

// 1 when a compositing display is there, 0 otherwise (and without a display).
int32_t compositionEnabled();

}  // namespace cvl::platform
