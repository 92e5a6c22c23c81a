// The scripting group of the engine state: what lives across one filter run
// (the single-buffer switch, the paint-script file) and the limits every run
// works within.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/atomic_file.h"

namespace cvl {

struct ScriptingState {
    // Reads come from the write image while this is 1; reset by every run.
    uint8_t luaSingleBuffer = 0;
    // The paint-script file being written: a temporary file beside the
    // destination, renamed over it when closed.
    platform::AtomicFile luaPaintFile;

    // Limits of one run: the memory the script's Lua state may hold, and how
    // many virtual-machine instructions pass between checks for Escape.
    int64_t memoryLimitBytes = int64_t{1} << 30;
    int32_t escapeCheckInstructions = 1 << 16;
    // 1 while a script runs (another thread may look, e.g. to raise Escape).
    struct Flag {
        std::atomic<int32_t> value{0};
        Flag() = default;
        Flag(const Flag& o) : value(o.value.load()) {}
        Flag& operator=(const Flag& o) {
            value = o.value.load();
            return *this;
        }
        Flag& operator=(int32_t v) {
            value = v;
            return *this;
        }
        operator int32_t() const { return value.load(); }
    } running;
};

}  // namespace cvl
