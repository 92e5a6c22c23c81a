// Host conveniences and the mouse hook, over the platform layer.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "platform/platform.h"

using namespace cvl;
namespace pf = cvl::platform;

// Serves the host with small window, file and system services, mostly by forwarding to the
// platform layer. Paths, the display-change flag and the mouse hook data are kept in the engine's
// core state. For mouse tracking, the host sets the canvas window and registers the hook; the hook
// procedure then records button presses, which the two getters read.
CVL_EXPORT void CVL_SetStartDir(const char* startDir) {
    if (!startDir) return;
    const size_t n = std::strlen(startDir);
    // The length must leave room for the terminator, which n + 1 copies along. A path that is too
    // long is ignored and the earlier one stays.
    if (n < sizeof engine().core.startDir) std::memcpy(engine().core.startDir, startDir, n + 1);
}

CVL_EXPORT int32_t CVL_RenameFile(const char* oldName, const char* newName) {
    if (!oldName || !newName) return 0;
    return std::rename(oldName, newName) == 0 ? 1 : 0;
}

CVL_EXPORT int32_t CVL_SetWindowRedraw(void* window, int32_t flag) {
    // Only the low byte of the flag counts, so 256 acts as 0.
    return static_cast<int32_t>(pf::sendMessage(window, pf::kMsgSetRedraw, flag & 0xFF, 0));
}

CVL_EXPORT int32_t CVL_RedrawWindow(void* window) {
    return pf::redrawWindow(window, pf::kRedrawFlags) ? 1 : 0;
}

CVL_EXPORT int32_t CVL_GetWindowBackgroundColor(void) {
    return static_cast<int32_t>(pf::sysColor(pf::kColorBtnFace));
}
CVL_EXPORT int32_t CVL_GetWindowTextColor(void) {
    return static_cast<int32_t>(pf::sysColor(pf::kColorBtnText));
}

namespace {
// Frame and caption sizes grow by the padded border on version 6 and later.
int32_t frameMetric(int metric) {
    int32_t v = pf::systemMetric(metric);
    if (pf::osMajorVersion() >= 6) v += pf::systemMetric(pf::kMetricCxPaddedBorder);
    return v;
}
}  // namespace

CVL_EXPORT int32_t CVL_GetWindowCaptionSize(void) { return frameMetric(pf::kMetricCyCaption); }
CVL_EXPORT int32_t CVL_GetWindowSmallCaptionSize(void) { return frameMetric(pf::kMetricCySmCaption); }
CVL_EXPORT int32_t CVL_GetWindowFixedFrameSize(void) { return frameMetric(pf::kMetricCyDlgFrame); }
CVL_EXPORT int32_t CVL_GetWindowSizedFrameSize(void) { return frameMetric(pf::kMetricCxFrame); }

CVL_EXPORT int32_t CVL_SetWindowBasePos(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    pf::WindowPlacement wp;
    wp.length = sizeof wp;
    // Reading the current placement first preserves its other fields, such as the show state, when
    // it is written back.
    if (!pf::getWindowPlacement(engine().core.hostWindow, &wp)) return 0;
    // The stored right and bottom are one less than the arguments.
    wp.normalPosition = {left, top, right - 1, bottom - 1};
    return pf::setWindowPlacement(engine().core.hostWindow, &wp) ? 1 : 0;
}

CVL_EXPORT const char* CVL_GetDirInfo(void) {
    char* buf = engine().core.dirInfo;
    // The text is copied into an engine buffer and cut if too long; the next call rewrites that
    // same buffer.
    std::snprintf(buf, sizeof engine().core.dirInfo, "%s", pf::systemDirectory());
    return buf;
}

CVL_EXPORT int32_t CVL_IsCompositionEnabled(void) { return pf::compositionEnabled(); }

CVL_EXPORT int32_t CVL_IsDisplayChanged(void) {
    if (!engine().core.displayChanged) return 0;
    // Reading clears the flag, so a change is reported once and the next call returns 0 until
    // another one is noted.
    engine().core.displayChanged = 0;
    return 1;
}

CVL_EXPORT float CVL_Floor(float x) {
    // The result is a whole number, so a negative zero comes back as 0.
    return (x < 0 ? std::trunc(x - 1.0f) : std::trunc(x)) + 0.0f;
}

namespace {
intptr_t mouseHookProc(int code, uintptr_t wParam, intptr_t lParam) {
    CoreState& c = engine().core;
    // Hook codes below zero must be passed on without processing, and lParam is checked before it
    // is read as a record.
    if (code >= 0 && (wParam == pf::kMsgLButtonDown || wParam == pf::kMsgRButtonDown) && lParam) {
        const auto* rec = reinterpret_cast<const pf::MouseHookRecord*>(lParam);
        pf::Point p = rec->pt;
        // The hook reports screen coordinates; converting them makes the stored point relative to
        // the canvas window's client area.
        pf::screenToClient(c.mouseHookCanvas, &p);
        c.mouseDownX = p.x;
        c.mouseDownY = p.y;
    }
    // Runs for all events, recorded or not, so that other hooks in the chain still get them.
    return pf::callNextHook(c.mouseHook, code, wParam, lParam);
}
}  // namespace

CVL_EXPORT void* CVL_RegisterMouseHook(void* window) {
    // The hook covers only the thread that owns the window. The handle is kept because both
    // passing events on and deregistering need it.
    engine().core.mouseHook = pf::setWindowsHook(pf::kHookMouse, mouseHookProc, pf::windowThread(window));
    return engine().core.mouseHook;
}

CVL_EXPORT void* CVL_SetMouseHookCanvas(void* window) {
    engine().core.mouseHookCanvas = window;
    return window;
}

CVL_EXPORT int32_t CVL_DeregisterMouseHook(void) {
    return pf::unhookWindowsHook(engine().core.mouseHook) ? 1 : 0;
}

// Holds the position of the last recorded left or right press and does not follow later movement.
CVL_EXPORT int32_t CVL_GetMouseDownX(void) { return engine().core.mouseDownX; }
CVL_EXPORT int32_t CVL_GetMouseDownY(void) { return engine().core.mouseDownY; }
