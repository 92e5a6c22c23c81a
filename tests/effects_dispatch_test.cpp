// The effects dispatcher: the call's frame, the name table, the buffer
// commands and the effects handed to the own filters.
#include <cstring>
#include <set>
#include <string>

#include "effects_support.h"
#include "imaging/effects/table.h"
#include "imaging/own_filters.h"

namespace {

using cvltest::FxArgs;

// Runs effects by name through run() on a small canvas and checks the return code, the last error,
// the engine's buffers and the layer in slot 1. A test builds its canvas with makeEffectCanvas,
// takes a snapshot, runs effects and compares. layer() gives the 16-bit samples and layer32() the
// 8-bit RGBA form, so a restore by memcpy from layer() counts two bytes a sample. The engine keeps
// its work buffers between runs, which the buffer tests depend on.
class Dispatch : public cvltest::EffectCanvas {};

// Result 0 means a missing 32-bit buffer, whichever of the two it is; an unknown name still
// returns 1. The lookup is exact in case, so "blur" and "Gaussian blur" find nothing and must
// leave the layer as it was.
TEST_F(Dispatch, NeedsBothBuffersAndReturnsOneOtherwise) {
    makeEffectCanvas(8, 6);
    const auto before = layer();
    CVL_IPLFreeDstBuffer32();
    EXPECT_EQ(run("Copy to Buffer"), 0);
    CVL_IPLAllocDstBuffer32();
    CVL_IPLFreeSrcBuffer32();
    EXPECT_EQ(run("Blur"), 0);
    CVL_IPLAllocSrcBuffer32();
    for (const char* name : {"", "blur", "No Such Effect", "Gaussian blur"}) {
        EXPECT_EQ(run(name), 1) << name;
        EXPECT_EQ(layer(), before) << name;
    }
    // Null pointers here must end like an unknown name: result 1 and an untouched layer.
    EXPECT_EQ(CVL_IPLImageProcess(0, nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(layer(), before);
}

TEST_F(Dispatch, TableHoldsEveryNameOnceInOrder) {
    using cvl::fx::effectAt;
    // An ASSERT, because the loop below reads indices 0 to 217 and must not run past a shorter
    // table.
    ASSERT_EQ(cvl::fx::effectCount(), 218);
    EXPECT_STREQ(effectAt(0).name, "Copy to Buffer");
    EXPECT_STREQ(effectAt(17).name, "Gaussian Blur");
    EXPECT_STREQ(effectAt(217).name, "Adobe Compatible Plug-ins");
    std::set<std::string> seen;
    // insert() returns second == false for a name already in the set, which is how a duplicate
    // shows up.
    for (int i = 0; i < 218; ++i) EXPECT_TRUE(seen.insert(effectAt(i).name).second) << effectAt(i).name;
    // The five names of a texture group share one body.
    const auto* a = cvl::fx::findEffect("Texturize Bump Material");
    const auto* b = cvl::fx::findEffect("Texturize Bump Utility");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->body, b->body);
    EXPECT_EQ(cvl::fx::findEffect("blur"), nullptr);
}

// Walks the whole table. An effect that reports itself as not built must give its own name in the
// message and leave the layer alone; for the other effects only the return value 1 is checked.
TEST_F(Dispatch, NotBuiltEffectsSayWhichAndChangeNothing) {
    makeEffectCanvas(4, 4);
    const auto before = layer();
    for (int i = 0; i < cvl::fx::effectCount(); ++i) {
        const char* name = cvl::fx::effectAt(i).name;
        // Cleared for each name, so that a message left by an earlier effect is not taken for this
        // one's.
        CVL_SetLastError("");
        EXPECT_EQ(run(name), 1);
        const std::string err = CVL_GetLastError();
        if (err.rfind("Effect not built: ", 0) == 0) {
            EXPECT_EQ(err, std::string("Effect not built: ") + name);
            EXPECT_EQ(layer(), before) << name;
        }
        // Put the pattern back for the next name.
        std::memcpy(slot(1).pixels, before.data(), before.size() * 2);
    }
}

TEST_F(Dispatch, VariantZeroDrawsAFreshSeed) {
    makeEffectCanvas(4, 4);
    // The dispatcher draws from the engine's generator only when the variant is 0.
    cvl::randSeed(7);
    // An unknown name runs no effect body, so any draw from the generator is the dispatcher's own.
    // With variant 5 nothing is drawn and the next number is the first after seed 7; with variant
    // 0 that number has already been used up.
    run("No Such Effect", FxArgs{.variant = 5});
    const int32_t next = cvl::randNext();
    cvl::randSeed(7);
    run("No Such Effect", FxArgs{.variant = 0});
    EXPECT_NE(cvl::randNext(), next);
}

// The 24-bit buffers are released even when the name is unknown, so a caller has to allocate them
// again before each call that needs them.
TEST_F(Dispatch, FrameFreesTheRgb24Buffers) {
    makeEffectCanvas(6, 5);
    CVL_IPLAllocSrcBuffer24();
    CVL_IPLAllocDstBuffer24();
    EXPECT_EQ(run("No Such Effect"), 1);
    EXPECT_EQ(cvl::engine().imaging.srcBuffer24.bytes, nullptr);
    EXPECT_EQ(cvl::engine().imaging.dstBuffer24.bytes, nullptr);
}

// ---- Buffer commands ----

TEST_F(Dispatch, SwapTwiceRestoresLayerAndBuffer) {
    // Traced through work buffer 2: it holds the pattern after the copy, the cleared colour after
    // the first swap and the pattern again after the second, so the final load brings the pattern
    // back.
    makeEffectCanvas(7, 5);
    const auto original = layer32();
    FxArgs a;
    a.style1 = 2;
    run("Copy to Buffer", a);
    // Change the layer, then swap twice.
    CVL_ClearLayer(1, 10, 20, 30, 255);
    const auto cleared = layer32();
    run("Swap with Buffer", a);
    EXPECT_EQ(layer32(), original);
    run("Swap with Buffer", a);
    EXPECT_EQ(layer32(), cleared);
    run("Load from Buffer", a);
    EXPECT_EQ(layer32(), original);
}

TEST_F(Dispatch, BufferIndexOutsideZeroToThreeDoesNothing) {
    makeEffectCanvas(5, 5);
    const auto before = layer();
    for (int index : {4, -1, 100}) {
        FxArgs a;
        a.style1 = index;
        for (const char* name : {"Copy to Buffer", "Swap with Buffer", "Load from Buffer", "Merge from Buffer"})
            run(name, a);
        EXPECT_EQ(layer(), before);
    }
    // Null slots show that a bad index is rejected and not clamped to a neighbour: clamping 4 to 3
    // would have created buffer 3.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cvl::engine().imaging.wrkBuffers[i], nullptr);
}

TEST_F(Dispatch, NewWorkBufferStartsTransparent) {
    makeEffectCanvas(4, 3, true);
    FxArgs a;
    a.style1 = 1;
    run("Load from Buffer", a);  // a buffer created here is transparent
    for (uint8_t v : layer32()) EXPECT_EQ(v, 0);
}

TEST_F(Dispatch, MergeFromBufferOpacityFollowsTheFirstSlider) {
    makeEffectCanvas(4, 4, true);
    const auto original = layer32();
    FxArgs a;
    run("Copy to Buffer", a);
    // The black layer differs from the buffered pattern, so opacity 0 has to leave black and full
    // opacity has to bring the pattern back, to within one step of blend rounding.
    CVL_ClearLayer(1, 0, 0, 0, 255);
    const auto black = layer32();
    a.slider[0] = 0;
    run("Merge from Buffer", a);  // opacity 0
    EXPECT_EQ(layer32(), black);
    a.slider[0] = 1000;
    run("Merge from Buffer", a);  // "Normal" at 255
    const auto merged = layer32();
    for (size_t i = 0; i < merged.size(); ++i) EXPECT_NEAR(merged[i], original[i], 1) << i;
}

// ---- Effects handed to the own filters ----

TEST_F(Dispatch, PassThroughsMatchTheOwnFiltersByteForByte) {
    // The filter name differs from the effect name in one case, "Smart Blur", which runs "Noise
    // Reduction". The premultiplied flag says whether the pre and post steps must surround the
    // filter.
    struct Case {
        const char* name;
        const char* filter;
        bool premultiplied;
    };
    const Case cases[] = {
        {"Anti Alias", "Anti Alias", true},       {"Box Blur", "Box Blur", true},
        {"Value Blur", "Value Blur", true},       {"Smart Blur", "Noise Reduction", true},
        {"Noise Reduction RGB", "Noise Reduction RGB", true},
        {"Hyper Contrast", "Hyper Contrast", false}, {"Channel", "Channel", false},
        {"Adjust RGBA", "Adjust RGBA", false},    {"Vignette", "Vignette", false},
        {"Bas Relief", "Bas Relief", false},      {"Clamp", "Clamp", false},
    };
    makeEffectCanvas(9, 7);
    const auto start = layer();
    FxArgs a;
    // The six slider values all differ, so two sliders passed in the wrong order would change the
    // arguments the filter gets.
    a.slider = {300, 700, 450, 200, 900, 100};
    a.style1 = 1;
    a.flag = {1, 0, 1, 0, 0, 1};
    a.red = 40;
    a.green = 90;
    a.blue = 200;
    for (const Case& c : cases) {
        std::memcpy(slot(1).pixels, start.data(), start.size() * 2);
        run(c.name, a);
        const auto viaEffect = layer32();
        // The same by hand.
        std::memcpy(slot(1).pixels, start.data(), start.size() * 2);
        std::vector<uint8_t> s(size_t(W) * H * 4), d(s.size());
        CVL_GetRGBA32(s.data(), W * 4);
        if (c.premultiplied) CVL_AdjustRGBA32PreFilter(s.data(), W, H);
        // After the sliders come the two styles (1, 0), the six flags (1, 0, 1, 0, 0, 1) and the
        // colour, in the order the dispatcher has to hand them on.
        cvl::RunOwnFilterOnBlock(s.data(), d.data(), W, H, c.filter, 0, 0, 300, 700, 450, 200, 900, 100, 1, 0, 1,
                                 0, 1, 0, 0, 1, 40, 90, 200);
        if (c.premultiplied) CVL_AdjustRGBA32PostFilter(d.data(), W, H);
        CVL_LoadRGBA32(d.data(), W * 4, 1);
        EXPECT_EQ(layer32(), viaEffect) << c.name;
    }
}

}  // namespace
