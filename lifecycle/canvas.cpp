// Canvas lifecycle: building, resizing and releasing the canvas-sized and
// brush-sized working memory of every subsystem, and the library attach.
#include "lifecycle/canvas.h"

#include <algorithm>
#include <cstring>

#include "brush/blend_buffers.h"
#include "brush/image_brush.h"
#include "core/engine.h"
#include "corvlib.h"
#include "history/history.h"
#include "imaging/work_buffers.h"
#include "layers/layer_table.h"
#include "layers/texture.h"
#include "platform/platform.h"

namespace cvl {

namespace {

constexpr int32_t kRandomTableLength = 1000000;

int32_t clampSide(int32_t v) { return (v < 0 || v > kMaxCanvasSide) ? 100 : v; }

// The largest brush diameter whose blocks (blend buffers of side squared
// 64-bit pixels) can be had at all. A size beyond it, or a negative one, would
// overflow every brush-sized extent: it is refused and the brush memory stays
// empty, as when its blocks cannot be had.
constexpr int32_t kMaxBrushSide = 2 * kMaxCanvasSide;
int32_t brushSide(int32_t v) { return (v < 0 || v > kMaxBrushSide) ? 0 : v; }

int64_t canvasPixels() {
    const CoreState& c = engine().core;
    return static_cast<int64_t>(c.canvasWidth) * c.canvasHeight;
}

// Releases the mask, the texture, the history and the blend buffers, the paint
// layer, the brush blocks and the dab buffers (the resize's release steps).
void releaseCanvasBlocks() {
    EngineState& e = engine();
    release(e.mask.maskPlane);
    deleteTexture();
    for (int i = 0; i < kUndoRecords; ++i) {
        UndoRecord& r = e.history.undoRecords[i];
        release(r.pixels);
        release(r.mask);
        r.maskEnabled = e.mask.maskEnabled;
        r.left = r.top = r.right = r.bottom = 0;
    }
    clearUndo();
    e.history.undoMemoryKB = 0;
    setBlendBufferCount(0);
    release(e.layers.paintLayer.pixels);
    release(e.brush.brushBuffer);
    release(e.brush.brushShapeBuffer);
    releaseImageBrushBlocks();
    for (auto& d : e.brush.dabBuffers) release(d);
}

// Steps shared by create and resize: brush memory, blend buffer, mask,
// history, random tables.
void buildCanvasBlocks(bool setTraceLayer) {
    EngineState& e = engine();
    const int64_t mb = e.core.maxBrushSize;
    const int64_t dabBytes = (mb + 25) * (mb + 25);
    for (auto& d : e.brush.dabBuffers) d = newCharUndoReduce(dabBytes);
    e.brush.brushBuffer = newShortUndoReduce(mb * mb);
    setBlendBufferCount(1);
    e.mask.maskPlane = newShortUndoReduce(canvasPixels());
    if (e.mask.maskPlane)
        std::fill(e.mask.maskPlane, e.mask.maskPlane + canvasPixels(), uint16_t{65535});
    e.mask.maskEnabled = 1;
    e.layers.tracingMode = 0;
    if (setTraceLayer) e.layers.traceLayer = &e.layers.layers[0];
    e.history.undoRecords[0].pixels = newShortUndoReduce(canvasPixels() * 4);
    e.history.undoRecords[0].mask = newShortUndoReduce(canvasPixels());
    clearUndo();
    e.history.undoMemoryKB = static_cast<int32_t>(canvasPixels() * 10 / 1024);
    makeRandArrayByte(e.core.randomTableA, 255, kRandomTableLength);
    makeRandArrayByte(e.core.randomTableB, 254, kRandomTableLength);
}

void setGeometry(void* hostWindow, int32_t width, int32_t height, int32_t maxBrushSize) {
    CoreState& c = engine().core;
    c.canvasWidth = width;
    c.viewScaleF = 1.0f;
    c.rowStride = width * 4;
    c.hostWindow = hostWindow;
    c.canvasHeight = height;
    c.brushRowStride = maxBrushSize * 4;
    c.maxBrushSize = maxBrushSize;
    c.viewScale = 1;
    c.viewOffsetX = c.viewOffsetY = 0;
}

}  // namespace

void createImage(void* hostWindow, int32_t width, int32_t height, int32_t maxBrushSize) {
    guardedVoid("CreateImage Excpt", [&] {
        EngineState& e = engine();
        width = clampSide(width);
        height = clampSide(height);
        maxBrushSize = brushSide(maxBrushSize);
        // A second create without a delete would otherwise abandon the previous
        // canvas's blocks and keep a blend buffer sized for the old brush.
        releaseCanvasBlocks();
        freeWorkBuffers();
        setGeometry(hostWindow, width, height, maxBrushSize);
        for (auto& slot : e.layers.layers) release(slot.pixels);
        e.layers.currentLayer = nullptr;
        buildCanvasBlocks(true);
        forgetWorkBuffers();
    });
}

void newSize(void* hostWindow, int32_t width, int32_t height, int32_t maxBrushSize) {
    guardedVoid("NewSize Excpt", [&] {
        CoreState& c = engine().core;
        width = clampSide(width);
        height = clampSide(height);
        maxBrushSize = brushSide(maxBrushSize);
        c.canvasHeight = height;
        c.hostWindow = hostWindow;
        c.canvasWidth = width;
        releaseCanvasBlocks();
        freeWorkBuffers();
        setGeometry(hostWindow, width, height, maxBrushSize);
        buildCanvasBlocks(false);
    });
}

void deleteImage() {
    guardedVoid("DeleteImage Excpt", [&] {
        releaseCanvasBlocks();
        for (int32_t i = 0; i < kLayerSlots; ++i) deleteLayer(i);
        freeWorkBuffers();
    });
}

intptr_t hiddenWindowProc(void* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    switch (msg) {
        case kMsgDestroy:
            postMessage(nullptr, kMsgQuit, 0, 0);
            return 0;
        case kMsgClose:
            destroyWindow(window);
            return 0;
        case kMsgSettingChange:
        case kMsgUserChanged:
        case kMsgDisplayChange:
            engine().core.displayChanged = 1;
            break;
        case kMsgActivateApp:
            if (wParam == 1) engine().core.displayChanged = 1;
            break;
        case kMsgPowerBroadcast:
            if (wParam == kPowerResumeSuspend) engine().core.displayChanged = 1;
            break;
        default:
            break;
    }
    return defaultWindowProc(window, msg, wParam, lParam);
}

namespace {
// Library attach: the hidden window that notices display and settings
// changes, the history's memory give-back registered with the allocators,
// and the Lua host registered with the effects. Nothing else happens at load.
__attribute__((constructor)) void attachLibrary() {
    EngineState& e = engine();
    e.core.moduleInstance = reinterpret_cast<void*>(&attachLibrary);
    e.core.giveBackMemory = giveBackHistory;
    e.imaging.luaFilter = &CVL_LuaFilterRun;
    e.core.hiddenWindow =
        platform::createWindow("Corvella DLL window", "CV Internal WND", hiddenWindowProc, {});
}
}  // namespace

}  // namespace cvl
