// Paint-script recording: the recording functions a filter script calls and
// the text file they write under the start directory for the host to replay.
//
// The file is written beside its destination under a temporary name and
// renamed over it when it is closed, so a reader never sees half a file and a
// run that cannot write leaves the previous script as it was.
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "core/engine.h"
#include "scripting/script_api.h"

namespace cvl {

namespace {

constexpr const char* kPaintScriptName = "scripts/luapaint.srp";

std::FILE* paintFile() { return engine().scripting.luaPaintFile.get(); }

void writeLine(std::FILE* f, const char* text, size_t length) {
    std::fwrite(text, 1, length, f);
    std::fwrite("\r\n", 1, 2, f);
}
void writeLine(std::FILE* f, const char* text) { writeLine(f, text, std::strlen(text)); }

// Argument `index` as its line: a string as it is, a number as Lua prints
// it; anything else writes no line.
void writeArgument(lua_State* L, std::FILE* f, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TNUMBER && type != LUA_TSTRING) return;
    lua_pushvalue(L, index);  // converting a copy leaves the argument a number
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    writeLine(f, text, length);
    lua_pop(L, 1);
}

// A fraction as the decimal integer int(v x 255); a missing number is 0.
void writeScaled(lua_State* L, std::FILE* f, int index) {
    const double v = lua_tonumber(L, index) * 255.0;
    const long long i = !(v == v) ? 0 : v <= -9.2e18 ? INT64_MIN : v >= 9.2e18 ? INT64_MAX : static_cast<long long>(v);
    char text[32];
    std::snprintf(text, sizeof text, "%lld", i);
    writeLine(f, text);
}

// Opens a fresh temporary file beside the destination (none when it
// cannot); an earlier file still open is dropped.
std::FILE* openPaintFile() {
    platform::AtomicFile& file = engine().scripting.luaPaintFile;
    file.abandon();
    const std::string path = std::string(engine().core.startDir) + kPaintScriptName;
    file = platform::AtomicFile(path.c_str());
    return file.get();
}

int paint_open(lua_State* L) {
    // No C++ object is alive across the Lua calls below (a Lua error unwinds
    // past this frame).
    std::FILE* f = openPaintFile();
    if (!f) return 0;
    for (const char* line : {"1554", "Description", "1", " ", "RandomSeed"}) writeLine(f, line);
    writeArgument(L, f, 1);
    return 0;
}

int paint_close(lua_State* L) {
    if (std::FILE* f = paintFile()) {
        writeLine(f, "ScriptEnd");
        // A script whose file could not be written (a full disk) stops with
        // an error, so the host hears of it; the earlier file stays.
        if (!engine().scripting.luaPaintFile.commit())
            return luaL_error(L, "the paint script could not be written");
    }
    return 0;
}

enum class Shape { Arguments, Colour, ColourBanks };

struct Recording {
    const char* name;
    const char* keyword;
    int arguments;              // argument lines a1 .. an
    const char* const* fixed;   // fixed lines after them, null-terminated
    Shape shape = Shape::Arguments;
};

constexpr const char* kStrokeStart[] = {"-1", "SmoothPlot2", "0", "0", "0", "1", "0", nullptr};
constexpr const char* kStrokePos[] = {"0", "0", nullptr};
constexpr const char* kStrokeStop[] = {"0", "0", "0", "0", "1", "DrawStop", "1", nullptr};

const Recording kRecordings[] = {
    {"paint_stroke_start", "DrawStart", 2, kStrokeStart},
    {"paint_stroke_pos", "SmoothPlot2", 3, kStrokePos},
    {"paint_stroke_stop", "SmoothPlot2", 0, kStrokeStop},
    {"paint_select_brush", "SelectBrush", 3, nullptr},
    {"paint_brush_size", "SetBrushSize", 1, nullptr},
    {"paint_brush_density", "SetBrushDensity", 1, nullptr},
    {"paint_brush_opacity", "SetBrushOpacity", 1, nullptr},
    {"paint_brush_color", "SetColor", 0, nullptr, Shape::Colour},
    {"paint_set_color_banks", "SetColorBanks", 1, nullptr, Shape::ColourBanks},
    {"paint_line", "Line2", 4, nullptr},
    {"paint_spline", "Spline", 8, nullptr},
    {"paint_dab", "Dab", 3, nullptr},
    {"paint_filter", "Filter", 20, nullptr},
    {"paint_buffer_from_layer", "BufferFromLayer", 1, nullptr},
    {"paint_buffer_to_layer", "BufferToLayer", 1, nullptr},
    {"paint_buffer_copy", "BufferCopy", 2, nullptr},
    {"paint_buffer_clear", "BufferClear", 1, nullptr},
    {"paint_buffer_merge_layer", "BufferMergeLayer", 3, nullptr},
    {"paint_buffer_from_mask", "BufferFromMask", 1, nullptr},
    {"paint_buffer_to_mask", "BufferToMask", 1, nullptr},
    {"paint_flip_horizontal", "ImageFlipHorizontal", 0, nullptr},
    {"paint_flip_vertical", "ImageFlipVertical", 0, nullptr},
    {"paint_clear_page", "ClearPage", 0, nullptr},
    {"paint_fill_page", "FillPage", 0, nullptr},
    {"paint_set_page", "SetPage", 4, nullptr},
    {"paint_mask_on", "MaskOn", 1, nullptr},
    {"paint_mask_clear", "MaskClear", 0, nullptr},
    {"paint_mask_invert", "MaskInvert", 0, nullptr},
    {"paint_create_from_mask", "ImageCreateFromMask", 0, nullptr},
    {"paint_alpha_create_from_mask", "AlphaCreateFromMask", 0, nullptr},
    {"paint_mask_create_from_image", "MaskCreateFromImage", 0, nullptr},
    {"paint_mask_create_from_image_luma", "MaskCreateFromImageLuma", 0, nullptr},
    {"paint_mask_create_from_alpha", "MaskCreateFromAlpha", 0, nullptr},
    {"paint_flood_fill", "Flood Fill", 7, nullptr},
    {"paint_rectangle", "Rectangle", 8, nullptr},
    {"paint_ellipse", "Ellipse", 8, nullptr},
    {"paint_text", "Text", 10, nullptr},
    {"paint_gradient", "Gradient", 18, nullptr},
    {"paint_mask_ellipse", "MaskEllipse", 5, nullptr},
    {"paint_mask_rectangle", "MaskRectangle", 5, nullptr},
    {"paint_mask_wand", "MaskWand", 5, nullptr},
    {"paint_copy", "CopyTool", 4, nullptr},
    {"paint_paste", "PasteTool2", 5, nullptr},
    {"paint_warp", "Warp", 6, nullptr},
    {"paint_rotate_brush", "RotateBrush", 4, nullptr},
};
static_assert(sizeof kRecordings / sizeof kRecordings[0] == 45, "45 recordings besides open and close");

int record(lua_State* L) {
    std::FILE* f = paintFile();
    if (!f) return 0;
    const Recording& r = kRecordings[lua_tointeger(L, lua_upvalueindex(1))];
    writeLine(f, r.keyword);
    for (int i = 1; i <= r.arguments; ++i) writeArgument(L, f, i);
    if (r.shape == Shape::Colour)
        for (int i = 1; i <= 3; ++i) writeScaled(L, f, i);
    if (r.shape == Shape::ColourBanks)
        for (int i = 2; i <= 13; ++i) writeScaled(L, f, i);
    for (const char* const* line = r.fixed; line && *line; ++line) writeLine(f, *line);
    return 0;
}

}  // namespace

void registerRecordingFunctions(lua_State* L) {
    lua_register(L, "paint_open", paint_open);
    lua_register(L, "paint_close", paint_close);
    for (size_t i = 0; i < sizeof kRecordings / sizeof kRecordings[0]; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_pushcclosure(L, record, 1);
        lua_setglobal(L, kRecordings[i].name);
    }
}

void closePaintScript() {
    if (paintFile() && !engine().scripting.luaPaintFile.commit())
        setLastError("the paint script could not be written");
}

}  // namespace cvl
