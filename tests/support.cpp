#include "support.h"

#include <cstdlib>

#include "lifecycle/canvas.h"

namespace cvltest {

namespace {
size_t gMinBytes = SIZE_MAX;
int gAllow = -1;
int gRefused = 0;

void* seamAlloc(size_t bytes) {
    // The size test comes first, so a request refused for its size does not use up the allowance.
    if (bytes >= gMinBytes) {
        ++gRefused;
        return nullptr;
    }
    if (gAllow == 0) {
        ++gRefused;
        return nullptr;
    }
    if (gAllow > 0) --gAllow;
    // malloc(0) may return null, which a caller would take for a refusal.
    return std::malloc(bytes ? bytes : 1);
}
}  // namespace

void failAllocations(size_t minBytes, int allowCount) {
    gMinBytes = minBytes;
    gAllow = allowCount;
    gRefused = 0;
    cvl::engine().core.systemAlloc = seamAlloc;
}

void restoreAllocations() {
    cvl::engine().core.systemAlloc = nullptr;
    gMinBytes = SIZE_MAX;
    gAllow = -1;
}

int refusedAllocations() { return gRefused; }

void freshEngine() {
    restoreAllocations();
    cvl::EngineState& e = cvl::engine();
    CVL_DeleteImage();
    CVL_DeleteNewRGBA();
    // The work and tool buffers outlive the canvas until the host frees them.
    CVL_IPLFreeAllWrkBuffer32();
    CVL_ToolFreeSrcBuffer32();
    CVL_ToolFreeDstBuffer32();
    void* hidden = e.core.hiddenWindow;
    void* instance = e.core.moduleInstance;
    cvl::GiveBackFn giveBack = e.core.giveBackMemory;
    cvl::LuaFilterFn luaFilter = e.imaging.luaFilter;
    cvl::release(e.core.randomTableA.bytes);
    cvl::release(e.core.randomTableB.bytes);
    cvl::release(e.history.undoRecords[0].pixels);
    cvl::release(e.history.undoRecords[0].mask);
    cvl::release(e.brush.settings.pixLumVaryTable.bytes);
    cvl::release(e.brush.settings.pixColorVaryTable.bytes);
    // The work buffers and the tool pair stay until the host frees them.
    CVL_IPLFreeAllWrkBuffer32();
    CVL_ToolFreeSrcBuffer32();
    CVL_ToolFreeDstBuffer32();
    e = cvl::EngineState{};
    e.core.hiddenWindow = hidden;
    e.core.moduleInstance = instance;
    e.core.giveBackMemory = giveBack;
    e.imaging.luaFilter = luaFilter;
}

void Canvas::SetUp() { freshEngine(); }

void Canvas::TearDown() { freshEngine(); }

void Canvas::makeCanvas(int w, int h, int maxBrush) {
    W = w;
    H = h;
    CVL_CreateImage(nullptr, w, h, maxBrush, 0);
    CVL_CreateLayer(0, w, h);
    CVL_CreateLayer(1, w, h);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
}

// W and H come from makeCanvas, which must run first.
void Canvas::addLayer(int s, const char* mode, int opacity) {
    CVL_CreateLayer(s, W, H);
    CVL_SetLayerOptions(s, 1, 0, opacity, mode);
}

}  // namespace cvltest

// Blocks that libraries outside the engine leave behind, which the leak
// checker is not to report: the reader thread of SANE's test scanner, which
// is cancelled (with its buffer) when a scan ends.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libsane-test.so\n";
}
