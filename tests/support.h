// Test support: a fresh engine per test, canvas fixtures and an allocation
// seam that can be made to fail.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"

namespace cvltest {

// Whether the suite runs in continuous integration (CI set and not "0" or
// "false"), where every peer tool the tests use is installed.
inline bool inCI() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

}  // namespace cvltest

// A test that needs a peer tool or service: when `have` is false it is
// skipped with `message` on a developer's machine, and fails in CI, where a
// missing tool means the machine is set up wrongly.
#define CVL_REQUIRE_PEER(have, message)                                         \
    do {                                                                        \
        if (!(have)) {                                                          \
            if (::cvltest::inCI()) FAIL() << (message) << " (required in CI)"; \
            GTEST_SKIP() << (message);                                          \
        }                                                                       \
    } while (0)

namespace cvltest {

// Deletes any canvas and returns every field of the engine to its load value
// (the hidden window and the random tables excepted).
void freshEngine();

// Makes the system allocator refuse requests of at least `minBytes` bytes,
// or all requests after `allowCount` successful ones (negative: no limit).
void failAllocations(size_t minBytes, int allowCount = -1);
void restoreAllocations();
// How many requests the seam has refused since the last failAllocations.
int refusedAllocations();

// A fixture with a created canvas, a white background in slot 1 and the
// given extra layers, each made visible with "Normal" at 100 %.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void makeCanvas(int w, int h, int maxBrush = 64);
    void addLayer(int slot, const char* mode = "Normal", int opacity = 100);
    cvl::LayerSlot& slot(int i) { return cvl::engine().layers.layers[i]; }
    uint16_t* px(int layer, int x, int y) {
        cvl::LayerSlot& s = slot(layer);
        return s.pixels + static_cast<int64_t>(y) * s.stride + x * 4;
    }
    int W = 0, H = 0;
};

}  // namespace cvltest
