// The one process-wide engine state and the helpers every subsystem uses to
// reach it, report failures and allocate canvas-sized memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>

#include "brush/state.h"
#include "core/state.h"
#include "core/types.h"
#include "exchange/state.h"
#include "history/state.h"
#include "imaging/state.h"
#include "layers/state.h"
#include "mask/state.h"
#include "scripting/state.h"

#define CVL_EXPORT extern "C" __attribute__((visibility("default")))

namespace cvl {

struct EngineState {
    CoreState core;
    LayersState layers;
    BrushState brush;
    MaskState mask;
    HistoryState history;
    ImagingState imaging;
    ScriptingState scripting;
    ExchangeState exchange;
};

// The engine's single state, alive from load to process end.
EngineState& engine();

// Failure reporting.
void setLastError(const char* message);

// Runs `body`, catching every failure: the message is recorded and `fail`
// returned. This is the frame of every export that guards its own body.
template <class R, class F>
R guarded(const char* message, R fail, F&& body) {
    try {
        return body();
    } catch (...) {
        setLastError(message);
        return fail;
    }
}
template <class F>
void guardedVoid(const char* message, F&& body) {
    try {
        body();
    } catch (...) {
        setLastError(message);
    }
}

// The frame of the exports that record no message: a failure (memory that
// ran out) stops the call at the C boundary instead of unwinding into the
// host, and `fail` is returned.
template <class R, class F>
R contained(R fail, F&& body) {
    try {
        return body();
    } catch (...) {
        return fail;
    }
}
template <class F>
void containedVoid(F&& body) {
    try {
        body();
    } catch (...) {
    }
}

// Memory: the system allocation seam and the reducing allocators. Blocks from
// all of these are released with freeBlock (the C library's free).
void* systemAlloc(size_t bytes);
uint8_t* newCharUndoReduce(int64_t count);
uint16_t* newShortUndoReduce(int64_t count);
void* allocReduce(int64_t bytes);
void freeBlock(void* block);
template <class T>
void release(T*& block) {
    freeBlock(block);
    block = nullptr;
}

// The engine's random generator (per thread) and random tables.
void randSeed(uint32_t seed);
int32_t randNext();
void makeRandArrayByte(RandomTable& table, int32_t modulus, int32_t length);

// True when a slot index names one of the 272 layer slots.
inline bool validSlot(int32_t index) { return index >= 0 && index < kLayerSlots; }

}  // namespace cvl
