// The core group of the engine state: canvas geometry, host, view defaults,
// errors, random tables and the small engine services.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cvl {

// A table of random bytes built from the engine's generator.
struct RandomTable {
    uint8_t* bytes = nullptr;
    int32_t modulus = 0;
    int32_t seed = 0;
    int32_t length = 0;
};

// The system allocator seam: tests replace it to prove that allocation
// failure shrinks the history and then gives up instead of failing loudly.
using SystemAllocFn = void* (*)(size_t);

// What a floor calls when the system refuses a block: the subsystem that can
// give memory back (the undo history) registers it at start-up. It is asked for
// about `bytes` and answers true when it released something; `redoByCount`
// picks how its redo steps are counted as something to give.
using GiveBackFn = bool (*)(int64_t bytes, bool redoByCount);

struct CoreState {
    void* hostWindow = nullptr;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    int32_t rowStride = 0;
    int32_t maxBrushSize = 0;
    int32_t brushRowStride = 0;

    // View transform defaults (meaning owned by the renderer and brush settings).
    int32_t viewScale = 1;
    float viewScaleF = 1.0f;
    int32_t viewOffsetX = 0, viewOffsetY = 0;
    int32_t viewWidth = 0, viewHeight = 0;
    int32_t aoiLeft = 0, aoiTop = 0, aoiRight = 0, aoiBottom = 0;

    char lastError[512] = {};
    char startDir[1024] = {};
    int32_t randomSeed = 0;
    RandomTable randomTableA, randomTableB;

    uint8_t displayChanged = 0;
    void* mouseHook = nullptr;
    void* mouseHookCanvas = nullptr;
    int32_t mouseDownX = 0, mouseDownY = 0;
    void* moduleInstance = nullptr;
    void* hiddenWindow = nullptr;
    char dirInfo[260] = {};

    SystemAllocFn systemAlloc = nullptr;  // none: the C library's malloc
    GiveBackFn giveBackMemory = nullptr;  // none: nothing to give back
};

}  // namespace cvl
