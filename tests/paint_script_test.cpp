// Paint-script recording: the header, every recording function's lines, the
// argument rules, and the file's life within a run.
#include <sys/stat.h>

#include "scripting_support.h"

namespace {

// The empty fixture gives these tests their own suite name; helpers such as `run`, `paintScript`,
// `dir` and `px` are not defined here and come in through the base.
class PaintScript : public cvltest::ScriptCanvas {};

// The file's lines (each must end CR LF).
std::vector<std::string> lines(const std::string& text) {
    // A tail without CR LF is kept but marked, so "a\r\nb" gives {"a", "<no CR LF>b"} and fails a
    // comparison with {"a", "b"}. A lone LF does not split; it stays inside its line. Empty text
    // gives an empty list.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back("<no CR LF>" + text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}
using Lines = std::vector<std::string>;
// The seed is left out because it depends on the argument to paint_open; each test adds its own.
// The fourth line is a single space, not an empty line.
const Lines kHeader = {"1554", "Description", "1", " ", "RandomSeed"};

TEST_F(PaintScript, OpenAndCloseLeaveSevenLines) {
    run("paint_open(12345) paint_close()");
    // Compared as raw bytes, so the line ends are checked once without relying on `lines`.
    EXPECT_EQ(paintScript(), "1554\r\nDescription\r\n1\r\n \r\nRandomSeed\r\n12345\r\nScriptEnd\r\n");
    // With no argument the seed line is missing altogether rather than blank, so "ScriptEnd"
    // directly follows "RandomSeed".
    run("paint_open() paint_close()");
    Lines want = kHeader;
    want.push_back("ScriptEnd");
    EXPECT_EQ(lines(paintScript()), want);
}

TEST_F(PaintScript, ArgumentsAreLuaTextAndOthersWriteNoLine) {
    // Numbers and strings are written; nil, booleans, tables and functions are skipped without a
    // placeholder. So paint_dab(1, nil, 3) records Dab, 1, 3, and paint_dab(true, {}, print)
    // records the keyword alone, as does a call with no arguments.
    run("paint_open('seed') paint_dab(1, 2.5, 'x') paint_dab(1, nil, 3) paint_dab(true, {}, print) "
        "paint_dab() paint_brush_size(1e20) paint_brush_size(-0.125) paint_brush_size('12') paint_close()");
    Lines want = kHeader;
    want.insert(want.end(), {"seed", "Dab", "1", "2.5", "x", "Dab", "1", "3", "Dab", "Dab", "SetBrushSize", "1e+20",
                             "SetBrushSize", "-0.125", "SetBrushSize", "12", "ScriptEnd"});
    EXPECT_EQ(lines(paintScript()), want);
}

TEST_F(PaintScript, ColoursAreScaledTo255) {
    // Scaled values are cut, not rounded: 0.5 * 255 = 127.5 gives 127. Components left out become
    // 0, so paint_brush_color(0.2) gives 51, 0, 0. The first argument of paint_set_color_banks
    // passes through unscaled; the twelve after it are scaled.
    run("paint_open(1) paint_brush_color(1, 0.5, 0) paint_brush_color(0.2) "
        "paint_set_color_banks(7, 1, 0.5, 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9) paint_close()");
    Lines want = kHeader;
    want.insert(want.end(), {"1", "SetColor", "255", "127", "0", "SetColor", "51", "0", "0", "SetColorBanks", "7",
                             "255", "127", "0", "25", "51", "76", "102", "127", "153", "178", "204", "229",
                             "ScriptEnd"});
    EXPECT_EQ(lines(paintScript()), want);
}

TEST_F(PaintScript, StrokeRecordsAreFramedAsTheHostReadsThem) {
    run("paint_open(3) paint_stroke_start(10, 20) paint_stroke_pos(11, 21, 0.5) paint_stroke_stop() paint_close()");
    Lines want = kHeader;
    // One start call yields two records, DrawStart with a trailing -1 and a SmoothPlot2 whose
    // fourth value is 1. The stop call yields a SmoothPlot2 whose fifth value is 1, then DrawStop.
    // The position call between them leaves both of those values 0.
    want.insert(want.end(), {"3", "DrawStart", "10", "20", "-1", "SmoothPlot2", "0", "0", "0", "1", "0",
                             "SmoothPlot2", "11", "21", "0.5", "0", "0",
                             "SmoothPlot2", "0", "0", "0", "0", "1", "DrawStop", "1", "ScriptEnd"});
    EXPECT_EQ(lines(paintScript()), want);
}

// Every recording function called with 25 numbered arguments writes its
// keyword and exactly the arguments it takes.
TEST_F(PaintScript, EveryFunctionWritesItsKeywordAndArgumentCount) {
    struct Case {
        const char* name;
        const char* keyword;
        int arguments;
    };
    // Colour and stroke functions are absent because they change or add values, which this plain
    // pass-through check cannot express.
    const Case cases[] = {
        {"paint_select_brush", "SelectBrush", 3}, {"paint_brush_size", "SetBrushSize", 1},
        {"paint_brush_density", "SetBrushDensity", 1}, {"paint_brush_opacity", "SetBrushOpacity", 1},
        {"paint_line", "Line2", 4}, {"paint_spline", "Spline", 8}, {"paint_dab", "Dab", 3},
        {"paint_filter", "Filter", 20}, {"paint_buffer_from_layer", "BufferFromLayer", 1},
        {"paint_buffer_to_layer", "BufferToLayer", 1}, {"paint_buffer_copy", "BufferCopy", 2},
        {"paint_buffer_clear", "BufferClear", 1}, {"paint_buffer_merge_layer", "BufferMergeLayer", 3},
        {"paint_buffer_from_mask", "BufferFromMask", 1}, {"paint_buffer_to_mask", "BufferToMask", 1},
        {"paint_flip_horizontal", "ImageFlipHorizontal", 0}, {"paint_flip_vertical", "ImageFlipVertical", 0},
        {"paint_clear_page", "ClearPage", 0}, {"paint_fill_page", "FillPage", 0}, {"paint_set_page", "SetPage", 4},
        {"paint_mask_on", "MaskOn", 1}, {"paint_mask_clear", "MaskClear", 0}, {"paint_mask_invert", "MaskInvert", 0},
        {"paint_create_from_mask", "ImageCreateFromMask", 0},
        {"paint_alpha_create_from_mask", "AlphaCreateFromMask", 0},
        {"paint_mask_create_from_image", "MaskCreateFromImage", 0},
        {"paint_mask_create_from_image_luma", "MaskCreateFromImageLuma", 0},
        {"paint_mask_create_from_alpha", "MaskCreateFromAlpha", 0}, {"paint_flood_fill", "Flood Fill", 7},
        {"paint_rectangle", "Rectangle", 8}, {"paint_ellipse", "Ellipse", 8}, {"paint_text", "Text", 10},
        {"paint_gradient", "Gradient", 18}, {"paint_mask_ellipse", "MaskEllipse", 5},
        {"paint_mask_rectangle", "MaskRectangle", 5}, {"paint_mask_wand", "MaskWand", 5},
        {"paint_copy", "CopyTool", 4}, {"paint_paste", "PasteTool2", 5}, {"paint_warp", "Warp", 6},
        {"paint_rotate_brush", "RotateBrush", 4},
    };
    // 25 arguments exceed the largest count in the table, 20, so a function that wrote surplus
    // ones would be caught. The values are distinct, so a swapped or dropped argument shows too:
    // paint_line must give Line2, 101, 102, 103, 104.
    std::string text = "local a = {} for i = 1, 25 do a[i] = 100 + i end paint_open() ";
    Lines want = kHeader;
    for (const Case& c : cases) {
        text += std::string(c.name) + "(unpack(a)) ";
        want.push_back(c.keyword);
        for (int i = 1; i <= c.arguments; ++i) want.push_back(std::to_string(100 + i));
    }
    // All calls go into one recording, so a missing or extra line shifts everything after it.
    run(text + "paint_close()");
    want.push_back("ScriptEnd");
    EXPECT_EQ(lines(paintScript()), want);
}

TEST_F(PaintScript, RecordingWithoutAnOpenFileDoesNothing) {
    run("paint_dab(1, 2, 3) paint_close() paint_stroke_stop() paint_brush_color(1, 1, 1) set_rgb(0, 0, 1, 1, 1)");
    EXPECT_FALSE(std::filesystem::exists(dir / "scripts" / "luapaint.srp"));
    // A full-scale channel has 255 in its high byte. set_rgb comes last in the script, so this
    // holds only if none of the earlier calls raised an error.
    EXPECT_EQ(px(1, 0, 0)[1] >> 8, 255);  // the run itself went on
}

TEST_F(PaintScript, RunEndClosesTheFileWithoutItsEndLine) {
    // Without paint_close the recorded lines must still reach the file when the run ends, and the
    // missing "ScriptEnd" tells such a file from a closed one.
    run("paint_open(9) paint_mask_clear()");
    Lines want = kHeader;
    want.insert(want.end(), {"9", "MaskClear"});
    EXPECT_EQ(lines(paintScript()), want);
    // The same after an error; the next run's recording calls write nothing.
    run("paint_open(8) paint_mask_invert() error('x')");
    want = kHeader;
    want.insert(want.end(), {"8", "MaskInvert"});
    EXPECT_EQ(lines(paintScript()), want);
    // An open recording must not carry over into the next run; otherwise this dab would be added
    // to or replace the earlier file.
    run("paint_dab(1, 2, 3)");
    EXPECT_EQ(lines(paintScript()), want);
    EXPECT_FALSE(cvl::engine().scripting.luaPaintFile);
}

TEST_F(PaintScript, SecondOpenStartsAFreshFile) {
    // The first recording is dropped whole: neither its seed 1 nor its Dab lines may appear.
    run("paint_open(1) paint_dab(1, 2, 3) paint_open(2) paint_fill_page() paint_close()");
    Lines want = kHeader;
    want.insert(want.end(), {"2", "FillPage", "ScriptEnd"});
    EXPECT_EQ(lines(paintScript()), want);
    // No temporary file is left beside it.
    int files = 0;
    // The bool adds 1 for each regular file, so a leftover beside the script would make the count
    // 2.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "scripts")) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(PaintScript, UnwritableFolderRecordsNothingAndKeepsTheOldFile) {
    run("paint_open(1) paint_close()");
    // Held in memory because the folder is deleted next; the last check compares against it.
    const std::string old = paintScript();
    std::filesystem::remove_all(dir / "scripts");
    // Opening must fail quietly: the script runs on to set_rgb, and the missing folder is not
    // created.
    run("paint_open(2) paint_dab(1, 2, 3) paint_close() set_rgb(0, 0, 1, 1, 1)");
    EXPECT_EQ(px(1, 0, 0)[1] >> 8, 255);
    EXPECT_FALSE(std::filesystem::exists(dir / "scripts"));
    // While a script writes, the file it replaces stays whole.
    std::filesystem::create_directories(dir / "scripts");
    // Puts a file with the same content as `old` back in place, to be read while the next
    // recording is open.
    run("paint_open(1) paint_close()");
    const std::string file = (dir / "scripts" / "luapaint.srp").string();
    // The read happens before the run ends, while recording 5 is still open, so it must return the
    // finished script with seed 1. Mode 'rb' keeps CR LF unchanged for the exact comparison. The
    // path is pasted into a single-quoted Lua string, so it must contain no quote or backslash.
    run("paint_open(5) paint_dab(1, 2, 3) local f = io.open('" + file + "', 'rb') output_debug_string(f:read('*a')) f:close()");
    EXPECT_EQ(debug(), old);
}

}  // namespace
