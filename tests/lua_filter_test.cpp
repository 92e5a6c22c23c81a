// Filter scripts: the run, the globals, the pixel and colour functions, flush
// and merge, and scripts that fail, run away or misuse the functions.
#include <signal.h>

#include <atomic>
#include <thread>

#include "scripting/lua_host.h"
#include "scripting_support.h"

namespace {

using cvl::engine;

class LuaFilter : public cvltest::ScriptCanvas {};

TEST_F(LuaFilter, EmptyScriptLoadsTheUnchangedCopyThroughTheSelection) {
    const auto before = layer();
    run("");
    // Even an empty script ends with the load of the write image into the layer, so any loss on
    // the way to the buffers and back would show here.
    EXPECT_EQ(layer(), before);
    EXPECT_EQ(debug(), "");
    // With a selection that protects everything, the same load changes nothing either.
    engine().mask.maskEnabled = 1;
    // A mask value of 0 protects a pixel and 65535 leaves it open. The script then paints every
    // pixel black, so a load that ignored the mask would be plain to see.
    std::fill(engine().mask.maskPlane, engine().mask.maskPlane + W * H, 0);
    run("for y = 0, height - 1 do for x = 0, width - 1 do set_rgb(x, y, 0, 0, 0) end end");
    EXPECT_EQ(layer(), before);
}

TEST_F(LuaFilter, WithoutBothBuffersNothingRunsAndNothingIsShown) {
    // Freeing one of the two buffers is enough to stop the run before the script starts. That is
    // why the error('x') in the script doesn't bring up a box either.
    CVL_IPLFreeDstBuffer32();
    const int shown = boxes();
    const auto before = layer();
    run("output_debug_string('ran') set_rgb(0, 0, 0, 0, 0) error('x')");
    EXPECT_EQ(debug(), "");
    EXPECT_EQ(boxes(), shown);
    EXPECT_EQ(layer(), before);
}

TEST_F(LuaFilter, GlobalsAreSetFromTheArguments) {
    const std::string path = script(R"(
        local t = {width, height, bound_x0, bound_y0, bound_x1, bound_y1, variantVal,
                   styleVal1, styleVal2, MERGE_NORMAL, MERGE_HARD_LIGHT, MERGE_SILHOUETTE}
        for i = 1, #t do output_debug_string(tostring(t[i]) .. " ") end
        for i = 1, 6 do output_debug_string(string.format("%.4f ", _G["sliderVal" .. i])) end
        for i = 1, 6 do output_debug_string(tostring(_G["flagVal" .. i]) .. " ") end
        output_debug_string(type(string.format) .. type(math.floor) .. type(table.insert) .. type(io.open))
    )");
    // The arguments are the variant, six sliders, two styles and six flags, in that order. The
    // values are picked to show the conversions, including flags whose low byte is zero.
    CVL_LuaFilterRun(path.c_str(), 77, 0, 1000, 500, 1, -20, 2000, 0, 4, 1, 0, 0x100, 0x1FF, -1, 2);
    // Sliders are divided by 1000, so -20 reads as -0.0200 and 2000 as 2.0000 with no limit
    // applied. Styles gain one, since Lua counts from 1: 0 and 4 become 1 and 5. Only the low byte
    // of a flag counts, so 0x100 is false and 0x1FF is true. The upper bounds are the last pixel,
    // 7 and 5 on a canvas of 8 by 6.
    EXPECT_EQ(debug(),
              "8 6 0 0 7 5 77 1 5 0 12 30 "
              "0.0000 1.0000 0.5000 0.0010 -0.0200 2.0000 "
              "true false false true true true "
              "functionfunctionfunctionfunction");
}

TEST_F(LuaFilter, PixelsReadFromTheSourceAndWriteTheDestination) {
    // Reads outside are zeros, writes outside are ignored; values are clamped
    // and truncated; coordinates truncate; huge, infinite and NaN coordinates are outside.
    run(R"(
        local function out(...) for _, v in ipairs({...}) do output_debug_string(string.format("%d ", v * 255 + 0.5)) end end
        out(get_rgb(-1, 0)) out(get_rgba(8, 0)) out(get_rgb(0, 6)) out(get_value(1e300, 0)) out(get_alpha(0/0, 0))
        set_rgb(-1, 0, 1, 1, 1) set_rgb(1e300, -1e300, 1, 1, 1) set_rgb(0/0, 0, 1, 1, 1) set_rgb(8, 0, 1, 1, 1)
        out(get_rgba(2.9, 1.9))
        set_rgb(1, 0, 1.5, -1, 0.5)
        set_value(2, 0, 0.2)
        set_alpha(3, 0, 0.25)
        set_rgba(4, 0, 0, 1, 0, 1)
        out(get_rgb(1, 0))                  -- still the source
        out(get_value(3, 3))
    )");
    // The first twelve zeros are the reads outside the image: 3 + 4 + 3 + 1 + 1 values. Then (2.9,
    // 1.9) reads pixel (2, 1). The pixel (1, 0) still shows 30 0 200 after being written, because
    // reads come from the other buffer. The last number, 137, is the rounded mean of the three
    // colours at (3, 3).
    EXPECT_EQ(debug(), "0 0 0 0 0 0 0 0 0 0 0 0 60 40 200 255 30 0 200 137 ");
    // Layers hold 16 bits per channel and the script buffers 8, so the high byte is what can be
    // compared.
    auto at = [&](int x, int y, int c) { return px(1, x, y)[c] >> 8; };
    EXPECT_EQ(at(1, 0, 0), 255);
    EXPECT_EQ(at(1, 0, 1), 0);
    // Fractions are cut, not rounded: 0.5 * 255 is 127.5 and gives 127, and the alpha of 0.25
    // gives 63 from 63.75.
    EXPECT_EQ(at(1, 0, 2), 127);
    EXPECT_EQ(at(2, 0, 0), 51);
    EXPECT_EQ(at(2, 0, 2), 51);
    EXPECT_EQ(at(3, 0, 3), 63);
    EXPECT_EQ(at(4, 0, 1), 255);
    EXPECT_EQ(at(0, 0, 0), 0);  // nothing wrote (0, 0)
    // This would be 255 if the write at x = 8 had been held at the last column instead of dropped.
    // The check of (0, 0) does the same for the write at x = -1.
    EXPECT_EQ(at(7, 0, 0), 210);
}

TEST_F(LuaFilter, SingleBufferReadsBackWhatWasWritten) {
    run(R"(
        set_rgb(1, 1, 1, 1, 1)
        output_debug_string(string.format("%d ", get_rgb(1, 1) * 255))
        single_buffer(0)   -- 0 is true in Lua
        output_debug_string(string.format("%d ", get_rgb(1, 1) * 255))
        single_buffer(false)
        output_debug_string(string.format("%d", get_rgb(1, 1) * 255))
        single_buffer(true)
    )");
    // The multiplication in the script keeps only the first result of get_rgb, so these are red
    // values. The written 255 is seen only while the single buffer is on; turning it off brings
    // back the source value, 30.
    EXPECT_EQ(debug(), "30 255 30");
    // The switch left on copies the write image into the read image.
    EXPECT_EQ(engine().imaging.srcBuffer32.bytes[(W + 1) * 4], 255);
}

TEST_F(LuaFilter, ColourModelsConvertBothWays) {
    run(R"(
        local function out(...) for _, v in ipairs({...}) do output_debug_string(string.format("%.3f ", v)) end end
        set_rgb(0, 0, 0.5, 0.5, 0.5) set_rgb(1, 0, 1, 0, 0) flush()
        out(get_hsv(0, 0)) out(get_hsv(1, 0)) out(get_hsl(1, 0)) out(get_cmyk(1, 0))
        local L, a, b = get_lab(1, 0) output_debug_string(string.format("%.0f %.0f %.0f ", L, a, b))
        set_hsv(0, 1, 400, 2, 1)        -- h 359, s 1, v 1
        set_hsv(1, 1, -5, 1, 1)         -- h 0: red
        set_hsl(2, 1, 120, 1, 0.5)      -- green
        set_lab(3, 1, get_lab(1, 0))    -- back to red
        set_cmyk(4, 1, 0, 1, 1, 0)      -- red
        set_cmyk(5, 1, 0/0, 0, 0, 0)    -- NaN counts as 0: white
    )");
    // The getters read the source image, so the script has to call flush() before it can read its
    // own colours back. Grey 0.5 is stored as 127 and returns as 127 / 255 = 0.498. A hue of -1
    // marks a colour without one.
    EXPECT_EQ(debug(),
              "-1.000 0.000 0.498 0.000 1.000 1.000 0.000 1.000 0.500 0.000 1.000 1.000 0.000 53 80 67 ");
    auto rgb = [&](int x, int y) {
        const uint16_t* p = px(1, x, y);
        return std::vector<int>{p[0] >> 8, p[1] >> 8, p[2] >> 8};
    };
    // A hue of 400 is held at 359 and does not wrap round to 40. One degree short of red leaves a
    // sixtieth of full blue, and 255 / 60 is 4.25, cut to 4.
    EXPECT_EQ(rgb(0, 1), (std::vector<int>{255, 0, 4}));
    EXPECT_EQ(rgb(1, 1), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(2, 1), (std::vector<int>{0, 255, 0}));
    // The way through Lab and back isn't exact, so one step of 255 is allowed on red and green.
    EXPECT_GE(rgb(3, 1)[0], 254);
    EXPECT_LE(rgb(3, 1)[1], 1);
    EXPECT_EQ(rgb(4, 1), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(5, 1), (std::vector<int>{255, 255, 255}));
}

TEST_F(LuaFilter, MaskValuesAreSixteenBitFractions) {
    CVL_ClearMask(0, 0, 0);
    run(R"(
        set_mask(0, 0, 1) set_mask(1, 0, 0.5) set_mask(2, 0, -0.5) set_mask(3, 0, 1e300) set_mask(-1, 0, 1)
        set_mask(9, 0, 1)
        output_debug_string(string.format("%.0f %.6f %.0f", get_mask(0, 0), get_mask(1, 0), get_mask(-1, 0)))
    )");
    // 0.5 * 65535 is 32767.5, cut to 32767, and dividing that by 65535 gives 0.499992. A read
    // outside the mask gives 0.
    EXPECT_EQ(debug(), "1 0.499992 0");
    const uint16_t* m = engine().mask.maskPlane;
    EXPECT_EQ(m[0], 65535);
    EXPECT_EQ(m[1], 32767);
    // Mask values are not limited to 0 and 1 as colours are. -0.5 becomes -32767, and the 16-bit
    // plane keeps that as 32769, a mask that is about half open.
    EXPECT_EQ(m[2], uint16_t(-32767));
    EXPECT_EQ(m[3], 65535);  // the product held at the 32-bit limit keeps its low 16 bits
}

TEST_F(LuaFilter, BrushColoursAreHighBytesAsFractions) {
    CVL_SetColor(255, 128, 0);
    CVL_SetColorBanks(1, 2, 3, 10, 20, 30, 100, 110, 120, 253, 254, 255);
    // %d cuts the fraction off, and a byte divided by 255 and multiplied back may land just below
    // the whole number. Adding 0.5 keeps such a value from printing one too low.
    run(R"(
        for _, f in ipairs({get_color, get_color1, get_color2, get_color3, get_color4}) do
            local r, g, b = f()
            output_debug_string(string.format("%d,%d,%d ", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5))
        end
    )");
    const auto& banks = engine().brush.settings.colorBanks;
    std::string want = "255,128,0 ";
    // Banks are indexed by channel first and then by bank, so get_color1 to get_color4 match the
    // second index, 0 to 3. Taking the expected text from the engine's own state keeps the test
    // free of the argument order of CVL_SetColorBanks.
    for (int i = 0; i < 4; ++i)
        want += std::to_string(banks[0][i] >> 8) + "," + std::to_string(banks[1][i] >> 8) + "," +
                std::to_string(banks[2][i] >> 8) + " ";
    EXPECT_EQ(debug(), want);
}

TEST_F(LuaFilter, MergeOpacityIsWholeNumbersTimes255) {
    const auto before = layer();
    const char* paintRed = "for y = 0, height - 1 do for x = 0, width - 1 do set_rgb(x, y, 1, 0, 0) end end ";
    // Opacity 0.5 merges at 0; the run then ends with an error so the final load is skipped.
    run(std::string(paintRed) + "merge(MERGE_NORMAL, 0.5) error('stop')");
    EXPECT_EQ(layer(), before);
    // Without the closing error, the final load would paint the same red by itself and hide
    // whether merge() had worked. Opacity 1 becomes 255, so the red replaces the layer completely.
    run(std::string(paintRed) + "merge(MERGE_NORMAL, 1) output_debug_string(string.format('%d', get_rgb(3, 3) * 255)) error('stop')");
    EXPECT_EQ(px(1, 3, 3)[0] >> 8, 255);
    EXPECT_EQ(px(1, 3, 3)[1], 0);
    EXPECT_EQ(debug(), "255");  // the read image is the merged layer
    // Out-of-range modes and opacities change nothing unsafely.
    run(std::string(paintRed) + "merge(1e300, 1e300) merge(-5, -1) merge('x', {})");
}

TEST_F(LuaFilter, MergeBlendsByItsModeWhereTheSelectionAllows) {
    const auto before = layer();
    // Multiply by mid grey roughly halves every channel; the run ends with an
    // error so that only the merge reaches the layer.
    run("for y = 0, height - 1 do for x = 0, width - 1 do set_rgb(x, y, 0.5, 0.5, 0.5) end end "
        "merge(MERGE_MULTIPLY, 1) error('stop')");
    // 0.5 is stored as 127 or a value next to it, depending on rounding, so one step of difference
    // is allowed. A channel at 200, for example, should come out near 200 * 128 / 255 = 100.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px(1, 3, 3)[c] >> 8, (before[(3 * W + 3) * 4 + c] >> 8) * 128 / 255, 1);
    EXPECT_EQ(px(1, 3, 3)[3] >> 8, 255);
    // Through a selection of column 0 only, a normal merge paints that column alone.
    cvl::LayerSlot& s = slot(1);
    // The multiply above has changed the layer, so its old pixels are put back. The comparison
    // with the untouched columns below depends on that.
    std::copy(before.begin(), before.end(), s.pixels);
    engine().mask.maskEnabled = 1;
    uint16_t* m = engine().mask.maskPlane;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) m[y * W + x] = x == 0 ? 65535 : 0;
    run("for y = 0, height - 1 do for x = 0, width - 1 do set_rgb(x, y, 1, 0, 0) end end "
        "merge(MERGE_NORMAL, 1) error('stop')");
    for (int y = 0; y < H; ++y) {
        EXPECT_EQ(px(1, 0, y)[0] >> 8, 255);
        EXPECT_EQ(px(1, 0, y)[1] >> 8, 0);
        // Protected pixels are compared as full 16-bit values, because a merge must not even
        // disturb their low bytes.
        for (int x = 1; x < W; ++x)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(px(1, x, y)[c], before[(y * W + x) * 4 + c]) << x << "," << y;
    }
}

TEST_F(LuaFilter, FlushLoadsTheWriteImageAndAnErrorKeepsIt) {
    run("set_rgb(0, 0, 1, 1, 1) flush() output_debug_string(string.format('%d', get_rgb(0, 0) * 255)) "
        "set_rgb(1, 0, 1, 1, 1) error('late')");
    EXPECT_EQ(debug(), "255");
    // An error skips only the final load. What flush() has already put into the layer stays, so a
    // script that fails after a flush leaves its work half applied.
    EXPECT_EQ(px(1, 0, 0)[1] >> 8, 255);
    EXPECT_EQ(px(1, 1, 0)[1] >> 8, 0);  // written after the flush: not loaded
}

TEST_F(LuaFilter, BitOperationsOnSigned32BitIntegers) {
    run(R"(
        local t = {bit_not(0), bit_not(5.9), bit_and(12, 10), bit_or(12, 10), bit_xor(12, 10),
                   bit_shfr(-8, 1), bit_shfr(256, 33), bit_shfl(1, 31), bit_shfl(3, 32), bit_shfl(1, -1),
                   bit_and(4294967295, 7), bit_or(0/0, 1), bit_not()}
        for i = 1, #t do output_debug_string(string.format("%d ", t[i])) end
    )");
    // Operands are cut to whole numbers, so 5.9 counts as 5 and gives -6. Shift counts use their
    // low five bits: 33 shifts by 1, 32 by 0 and -1 by 31. The right shift keeps the sign, so -8
    // becomes -4. 4294967295 wraps to -1, and NaN or a missing operand counts as 0.
    EXPECT_EQ(debug(), "-1 -6 8 14 6 -4 128 -2147483648 3 -2147483648 7 1 -1 ");
}

TEST_F(LuaFilter, UtilitiesShowWithoutBlocking) {
    const int shown = boxes();
    run("message_box('Done', 'Info') progress(0.5) progress() output_debug_string('a') output_debug_string('b')");
    // Exactly one box more: message_box() adds it, while progress(), with or without a value, and
    // the debug output add none.
    EXPECT_EQ(boxes(), shown + 1);
    EXPECT_EQ(cvl::platform::messageBoxRecord().lastCaption, "Info");
    EXPECT_EQ(cvl::platform::messageBoxRecord().lastText, "Done");
    EXPECT_EQ(debug(), "ab");
}

// Every failing script: one "Lua Script Error" box whose text names the
// script and the line, the layer as it was, and the engine fit for the next run.
TEST_F(LuaFilter, FailingScriptsLeaveTheLayerAndNameTheLine) {
    // The limit of 8 MB lets the script with the growing table fail quickly, and puts the string
    // of 64 MB out of reach at once.
    engine().scripting.memoryLimitBytes = 8 << 20;
    struct Case {
        const char* text;
        const char* where;  // in the message after the script's name
    };
    const Case cases[] = {
        {"set_rgb(0, 0, 1, 1, 1)\nlocal x = = 1", ":2:"},
        {"set_rgb(0, 0, 1, 1, 1)\n\nerror('broken')", ":3: broken"},
        {"set_rgb(0, 0, 1, 1, 1)\nlocal t = nil\nt.x = 1", ":3: attempt to index"},
        {"set_rgb(0, 0, 1, 1, 1)\nlocal function f(n) return 1 + f(n + 1) end\nf(1)", ":2: stack overflow"},
        {"set_rgb(0, 0, 1, 1, 1)\nlocal t = {}\nwhile true do t[#t + 1] = {1, 2, 3, 4} end", ":3: not enough memory"},
        {"set_rgb(0, 0, 1, 1, 1)\nlocal s = string.rep('x', 64 * 1024 * 1024)", ": not enough memory"},
        {"set_rgb(0, 0, 1, 1, 1)\nstring.gsub(string.rep('(', 300), '.', function(c) return string.rep(c, 10) end)\n"
         "local f = loadstring(string.rep('(', 500) .. '1' .. string.rep(')', 500))\nf()", ":4: attempt to call"},
        {"set_rgb(0, 0, 1, 1, 1)\nerror({})", ": error object is not a string"},
        {"set_rgb(0, 0, 1, 1, 1)\nos.exit(0)", ":2: os.exit is not available"},
        {"set_rgb(0, 0, 1, 1, 1)\ndebug.sethook()\nwhile true do end", ":2: debug.sethook is not available"},
        {"\x1bLua\x51\x00 not really bytecode", ": precompiled chunks are not accepted"},
        {"set_rgb(0, 0, 1, 1, 1)\nlocal t = setmetatable({}, {__index = function(t, k) return t[k] end}) local v = t.x",
         ":2: C stack overflow"},
        {"set_rgb(0, 0, 1, 1, 1)\nlocal co = coroutine.wrap(function() local function f() return 1 + f() end f() end)\nco()",
         ":2: stack overflow"},
        {"set_rgb(0, 0, 1, 1, 1)\nset_rgb('a', {}, nil, true)\nget_rgb()\nset_hsv()\nset_mask()\nmerge()\n"
         "paint_dab({}) bit_and() error('args')", ":7: args"},
    };
    const auto before = layer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = script(c.text);
        const int shown = boxes();
        CVL_LuaFilterRun(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(boxes(), shown + 1);
        EXPECT_EQ(cvl::platform::messageBoxRecord().lastCaption, "Lua Script Error");
        const std::string text = cvl::platform::messageBoxRecord().lastText;
        // rfind with position 0 can match only at the start, so the message has to begin with the
        // script's name.
        EXPECT_EQ(text.rfind("test.lua", 0), 0u) << text;
        // The search starts at 8, the length of "test.lua", so the expected text must come after
        // the name.
        EXPECT_NE(text.find(c.where, 8), std::string::npos) << text;
        // The box may show more than the last error can hold, so only the first 511 characters are
        // compared.
        EXPECT_EQ(std::string(CVL_GetLastError()), text.substr(0, 511));
        EXPECT_EQ(layer(), before);
    }
    // A missing file, a folder and no path at all are named too, and the
    // engine still runs the next script.
    const std::string missing = (dir / "none.lua").string();
    CVL_LuaFilterRun(missing.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(cvl::platform::messageBoxRecord().lastText.find("none.lua"), std::string::npos);
    // A folder is reported as unreadable, in other words than a path that is null. In both cases
    // the box still says which path was meant.
    const std::string folder = (dir / "scripts").string();
    CVL_LuaFilterRun(folder.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(cvl::platform::messageBoxRecord().lastText, "cannot read " + folder);
    CVL_LuaFilterRun(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(cvl::platform::messageBoxRecord().lastText, "cannot open (no path)");
    EXPECT_EQ(layer(), before);
    CVL_ClearMask(0, 0, 0);  // set_mask() above protected (0, 0)
    run("set_rgb(0, 0, 1, 1, 1)");
    EXPECT_EQ(px(1, 0, 0)[1] >> 8, 255);
}

TEST_F(LuaFilter, LongMessagesAreCut) {
    run("error(string.rep('x', 5000))");
    // The limit of 2000 covers the whole text, including the script name and line in front of the
    // x's.
    EXPECT_EQ(cvl::platform::messageBoxRecord().lastText.size(), 2000u);
}

// A runaway script is stopped by the Escape flag raised from another thread,
// whether or not it asks is_escape itself, and even when it catches errors.
TEST_F(LuaFilter, RunawayScriptsStopOnEscape) {
    // The Escape flag is looked at between batches of instructions. A small batch of 1000 makes
    // the endless loops notice it soon.
    engine().scripting.escapeCheckInstructions = 1000;
    // The second and third scripts catch errors, one with pcall and one with a coroutine whose
    // failure resume just returns. A stop raised as a single ordinary error would be swallowed
    // there and the outer loop would go on.
    const char* scripts[] = {
        "set_rgb(0, 0, 1, 1, 1)\nwhile true do end",
        "set_rgb(0, 0, 1, 1, 1)\nwhile true do pcall(function() while true do end end) end",
        "set_rgb(0, 0, 1, 1, 1)\nwhile true do coroutine.resume(coroutine.create(function() while true do end end)) end",
    };
    const auto before = layer();
    for (const char* text : scripts) {
        SCOPED_TRACE(text);
        std::atomic<bool> done{false};
        std::thread host([&] {
            while (!done) {
                // The key is raised only while a script runs, and again and again, so the test
                // doesn't depend on hitting one particular moment.
                if (engine().scripting.running) cvl::platform::raiseEscape();
                std::this_thread::yield();
            }
        });
        run(text);
        // The flag has to be set before join(), because the host thread loops until it sees it.
        done = true;
        host.join();
        EXPECT_NE(cvl::platform::messageBoxRecord().lastText.find("stopped by Escape"), std::string::npos);
        EXPECT_EQ(layer(), before);
    }
    // A script that polls is_escape sees the key and ends normally.
    std::atomic<bool> done{false};
    std::thread host([&] {
        while (!done) {
            if (engine().scripting.running) cvl::platform::raiseEscape();
            std::this_thread::yield();
        }
    });
    const int shown = boxes();
    // Here the script itself sees the key and leaves its loop. That counts as a normal end: no box
    // is shown, and the pixel written afterwards reaches the layer.
    run("while is_escape() == 0 do end set_rgb(0, 0, 1, 1, 1)");
    done = true;
    host.join();
    EXPECT_EQ(boxes(), shown);
    EXPECT_EQ(px(1, 0, 0)[1] >> 8, 255);
}

// The counter is atomic because a signal sent to the process can be handled on either thread,
// while the test reads it on this one.
std::atomic<int> hostInterrupts{0};
void hostHandler(int) { hostInterrupts++; }

TEST_F(LuaFilter, InterruptDuringARunStopsTheScriptAndTheHostHandlerReturns) {
    engine().scripting.escapeCheckInstructions = 1000;
    // The previous SIGINT action is kept in old and put back at the end, so that later tests don't
    // inherit this handler.
    struct sigaction act = {}, old = {};
    act.sa_handler = hostHandler;
    sigaction(SIGINT, &act, &old);
    std::atomic<bool> done{false};
    std::thread host([&] {
        while (!done && !engine().scripting.running) std::this_thread::yield();
        // Signals are sent only once the script is running. Until then the test's own handler
        // would take them and the script would not be stopped.
        while (!done) {
            kill(getpid(), SIGINT);
            std::this_thread::yield();
        }
    });
    run("while true do end");
    done = true;
    host.join();
    EXPECT_NE(cvl::platform::messageBoxRecord().lastText.find(":1: script stopped by Escape"), std::string::npos);
    // Signals sent just after the run may already have been counted, so the test compares with a
    // snapshot and not with zero. It is taken after join(), when no more signals come from the
    // host thread.
    const int seen = hostInterrupts;
    kill(getpid(), SIGINT);  // after the run the host's own handler is back
    EXPECT_EQ(hostInterrupts, seen + 1);
    sigaction(SIGINT, &old, nullptr);
}

TEST_F(LuaFilter, RunsAfterTheCanvasOrLayerIsGone) {
    CVL_DeleteLayer(1);
    // The buffers still exist without the layer, so the script runs to its end; flush() and
    // merge() have no layer to write to and must simply return.
    run("set_rgb(0, 0, 1, 1, 1) flush() merge(MERGE_NORMAL, 1) output_debug_string('ran')");
    EXPECT_EQ(debug(), "ran");
    CVL_DeleteImage();
    const int shown = boxes();
    run("output_debug_string('again')");
    // Once the canvas is gone the script isn't started at all: the debug text stays as it was and
    // no error box appears.
    EXPECT_EQ(debug(), "ran");
    EXPECT_EQ(boxes(), shown);
}

TEST_F(LuaFilter, StaleBuffersFromAnotherSizeCountAsNone) {
    CVL_NewSize(nullptr, 16, 16, 64, 0);
    CVL_CreateLayer(1, 16, 16);
    CVL_SetLayer(1);
    // The resize releases the old buffers, so stale ones have to be put in by hand. They hold 8 *
    // 6 * 4 = 192 bytes, while a canvas of 16 by 16 needs 1024. Running on them would read and
    // write past their end, which is why a wrong size must count as no buffer.
    engine().imaging.srcBuffer32.bytes = static_cast<uint8_t*>(std::malloc(8 * 6 * 4));
    engine().imaging.srcBuffer32.size = 8 * 6 * 4;
    engine().imaging.dstBuffer32.bytes = static_cast<uint8_t*>(std::malloc(8 * 6 * 4));
    engine().imaging.dstBuffer32.size = 8 * 6 * 4;
    run("output_debug_string('ran')");
    EXPECT_EQ(debug(), "");
}

TEST_F(LuaFilter, CppEntryIsTheExport) {
    const std::string path = script("set_rgb(0, 0, sliderVal1, styleVal1 / 10, 0)");
    // The C++ function takes the same arguments in the same order and converts them alike: slider
    // 1000 reads as 1, and style 4 reads as 5, so green is 5 / 10 of 255, cut to 127.
    cvl::runLuaFilter(path.c_str(), 1, 1000, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(px(1, 0, 0)[0] >> 8, 255);
    EXPECT_EQ(px(1, 0, 0)[1] >> 8, 127);
}

}  // namespace
