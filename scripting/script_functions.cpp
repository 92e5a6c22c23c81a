// The script functions of a filter run other than the recording functions:
// pixels of the read and write images in several colour models, the mask,
// the brush colours, flush and merge into the current layer, and the small
// utilities (message box, Escape, bit operations, debugger output).
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "core/colour.h"
#include "core/engine.h"
#include "corvlib.h"
#include "layers/layer_table.h"
#include "layers/merge.h"
#include "platform/interaction.h"
#include "scripting/script_api.h"

namespace cvl {

namespace {

ScriptImages& images(lua_State* L) { return *static_cast<ScriptImages*>(lua_touserdata(L, lua_upvalueindex(1))); }

// The byte offset of pixel (x, y) from arguments 1 and 2, or -1 outside.
int64_t pixelOffset(lua_State* L, const ScriptImages& im) {
    const int64_t x = scriptCoord(lua_tonumber(L, 1)), y = scriptCoord(lua_tonumber(L, 2));
    if (x < 0 || y < 0 || x >= im.width || y >= im.height) return -1;
    const int64_t i = y * im.width + x;
    return i < im.pixels ? i * 4 : -1;
}

const uint8_t* readImage(const ScriptImages& im) { return engine().scripting.luaSingleBuffer ? im.dst : im.src; }

// The read pixel's bytes, zeros outside.
void readPixel(lua_State* L, uint8_t px[4]) {
    const ScriptImages& im = images(L);
    const int64_t at = pixelOffset(L, im);
    if (at < 0)
        std::memset(px, 0, 4);
    else
        std::memcpy(px, readImage(im) + at, 4);
}

// The write pixel, or none outside.
uint8_t* writePixel(lua_State* L) {
    const ScriptImages& im = images(L);
    const int64_t at = pixelOffset(L, im);
    return at < 0 ? nullptr : im.dst + at;
}

// A number argument for a colour model; NaN and infinities count as 0 so
// that no conversion meets them.
double finiteArg(lua_State* L, int index) {
    const double v = lua_tonumber(L, index);
    return std::isfinite(v) ? v : 0.0;
}
double clampArg(lua_State* L, int index, double lo, double hi) {
    const double v = lua_tonumber(L, index);
    if (!(v > lo)) return lo;
    return v > hi ? hi : v;
}

int pushFractions(lua_State* L, const uint8_t* px, int n) {
    for (int i = 0; i < n; ++i) lua_pushnumber(L, px[i] / 255.0);
    return n;
}

void writeRgb(lua_State* L, int r, int g, int b) {
    if (uint8_t* p = writePixel(L)) {
        p[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    }
}

int get_value(lua_State* L) {
    uint8_t px[4];
    readPixel(L, px);
    lua_pushnumber(L, (px[0] + px[1] + px[2]) / 765.0);
    return 1;
}
int set_value(lua_State* L) {
    if (uint8_t* p = writePixel(L)) p[0] = p[1] = p[2] = channelByte(lua_tonumber(L, 3));
    return 0;
}
int get_rgb(lua_State* L) {
    uint8_t px[4];
    readPixel(L, px);
    return pushFractions(L, px, 3);
}
int set_rgb(lua_State* L) {
    if (uint8_t* p = writePixel(L)) {
        p[0] = channelByte(lua_tonumber(L, 3));
        p[1] = channelByte(lua_tonumber(L, 4));
        p[2] = channelByte(lua_tonumber(L, 5));
    }
    return 0;
}
int get_alpha(lua_State* L) {
    uint8_t px[4];
    readPixel(L, px);
    lua_pushnumber(L, px[3] / 255.0);
    return 1;
}
int set_alpha(lua_State* L) {
    if (uint8_t* p = writePixel(L)) p[3] = channelByte(lua_tonumber(L, 3));
    return 0;
}
int get_rgba(lua_State* L) {
    uint8_t px[4];
    readPixel(L, px);
    return pushFractions(L, px, 4);
}
int set_rgba(lua_State* L) {
    if (uint8_t* p = writePixel(L))
        for (int c = 0; c < 4; ++c) p[c] = channelByte(lua_tonumber(L, 3 + c));
    return 0;
}

// The pixel at the script's (x, y) in a colour model: three numbers.
template <class Convert>
int pushConverted(lua_State* L, Convert convert) {
    uint8_t px[4];
    readPixel(L, px);
    double x, y, z;
    convert(px[0], px[1], px[2], x, y, z);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    lua_pushnumber(L, z);
    return 3;
}
// Hue 0..359 and two fractions written back as the pixel's colour.
template <class Convert>
int writeConverted(lua_State* L, Convert convert) {
    int r, g, b;
    convert(clampArg(L, 3, 0, 359), clampArg(L, 4, 0, 1), clampArg(L, 5, 0, 1), r, g, b);
    writeRgb(L, r, g, b);
    return 0;
}

int get_hsv(lua_State* L) {
    return pushConverted(L, [](uint8_t r, uint8_t g, uint8_t b, double& x, double& y, double& z) { rgbToHsv(r, g, b, x, y, z); });
}
int set_hsv(lua_State* L) {
    return writeConverted(L, [](double x, double y, double z, int& r, int& g, int& b) { hsvToRgb(x, y, z, r, g, b); });
}
int get_hsl(lua_State* L) {
    return pushConverted(L, [](uint8_t r, uint8_t g, uint8_t b, double& x, double& y, double& z) { rgbToHsl(r, g, b, x, y, z); });
}
int set_hsl(lua_State* L) {
    return writeConverted(L, [](double x, double y, double z, int& r, int& g, int& b) { hslToRgb(x, y, z, r, g, b); });
}
int get_lab(lua_State* L) {
    return pushConverted(L, [](uint8_t r, uint8_t g, uint8_t b, double& x, double& y, double& z) { rgbToLab(r, g, b, x, y, z); });
}
int set_lab(lua_State* L) {
    int r, g, b;
    labToRgb(finiteArg(L, 3), finiteArg(L, 4), finiteArg(L, 5), r, g, b);
    writeRgb(L, r, g, b);
    return 0;
}
int get_cmyk(lua_State* L) {
    uint8_t px[4];
    readPixel(L, px);
    double c, m, y, k;
    rgbToCmyk(px[0], px[1], px[2], c, m, y, k);
    lua_pushnumber(L, c);
    lua_pushnumber(L, m);
    lua_pushnumber(L, y);
    lua_pushnumber(L, k);
    return 4;
}
int set_cmyk(lua_State* L) {
    int r, g, b;
    cmykToRgb(finiteArg(L, 3), finiteArg(L, 4), finiteArg(L, 5), finiteArg(L, 6), r, g, b);
    writeRgb(L, r, g, b);
    return 0;
}

// The mask element of (x, y), or none outside the canvas or without a mask.
uint16_t* maskElement(lua_State* L) {
    const EngineState& e = engine();
    uint16_t* plane = e.mask.maskPlane;
    const int64_t x = scriptCoord(lua_tonumber(L, 1)), y = scriptCoord(lua_tonumber(L, 2));
    if (!plane || x < 0 || y < 0 || x >= e.core.canvasWidth || y >= e.core.canvasHeight) return nullptr;
    return plane + y * e.core.canvasWidth + x;
}
int get_mask(lua_State* L) {
    const uint16_t* m = maskElement(L);
    lua_pushnumber(L, m ? *m / 65535.0 : 0.0);
    return 1;
}
int set_mask(lua_State* L) {
    if (uint16_t* m = maskElement(L)) {
        // The low 16 bits of the truncated product; out-of-range products
        // saturate at the 32-bit limits first.
        const double v = lua_tonumber(L, 3) * 65535.0;
        const int64_t i = !(v == v) ? 0 : v <= -2147483648.0 ? INT32_MIN : v >= 2147483647.0 ? INT32_MAX
                                                                                              : static_cast<int64_t>(v);
        *m = static_cast<uint16_t>(static_cast<uint64_t>(i) & 0xFFFF);
    }
    return 0;
}

int pushColour(lua_State* L, uint16_t r, uint16_t g, uint16_t b) {
    lua_pushnumber(L, (r >> 8) / 255.0);
    lua_pushnumber(L, (g >> 8) / 255.0);
    lua_pushnumber(L, (b >> 8) / 255.0);
    return 3;
}
int get_color(lua_State* L) {
    const RGBA64& c = engine().brush.settings.brushColor;
    return pushColour(L, c.r, c.g, c.b);
}
template <int Bank>
int get_color_bank(lua_State* L) {
    const auto& banks = engine().brush.settings.colorBanks;
    return pushColour(L, banks[0][Bank], banks[1][Bank], banks[2][Bank]);
}

int flush(lua_State* L) {
    const ScriptImages& im = images(L);
    CVL_LoadRGBA32(im.dst, im.width * 4, 1);
    std::memcpy(im.src, im.dst, static_cast<size_t>(im.pixels) * 4);
    return 0;
}

// An integer from a script number: truncated, held within the 32-bit range.
int32_t scriptInt(lua_Number v) {
    if (!(v == v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

int merge(lua_State* L) {
    const ScriptImages& im = images(L);
    const int32_t mode = scriptInt(lua_tonumber(L, 1));
    // 1 is full strength; the product is held at 0..255 (an opacity of 2 or
    // more would otherwise pass the merge more than full strength).
    const int64_t opacity = std::clamp<int64_t>(int64_t{scriptInt(lua_tonumber(L, 2))} * 255, 0, 255);
    CVL_AdjustRGBA32ByMaskAndTexture(im.dst, im.width, im.height);
    // Nothing is merged at zero strength (the merge loop's rounding could
    // otherwise move a channel by one step).
    LayerSlot* s = currentLayerWithPixels();
    if (s && opacity > 0)
        mergeImageRGBA32(im.dst, planeOf(*s), mode, 0, static_cast<int32_t>(opacity), s->alphaLocked != 0);
    CVL_GetRGBA32(im.src, im.width * 4);
    return 0;
}

int single_buffer(lua_State* L) {
    engine().scripting.luaSingleBuffer = lua_toboolean(L, 1) ? 1 : 0;
    return 0;
}

int progress(lua_State*) { return 0; }

int message_box(lua_State* L) {
    platform::messageBox(lua_tostring(L, 1), lua_tostring(L, 2));
    return 0;
}

int is_escape(lua_State* L) {
    lua_pushinteger(L, platform::takeEscape() ? 1 : 0);
    return 1;
}

// Bit operations on truncated 32-bit integers, results signed.
// Numbers past the 32-bit range wrap (4294967295 is -1), as integer
// conversion does; NaN and values beyond 2^63 count as 0.
uint32_t bits(lua_State* L, int index) {
    const double v = lua_tonumber(L, index);
    if (!(v > -9.2e18 && v < 9.2e18)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}
int pushBits(lua_State* L, uint32_t v) {
    lua_pushnumber(L, static_cast<int32_t>(v));
    return 1;
}
int bit_not(lua_State* L) { return pushBits(L, ~bits(L, 1)); }
int bit_and(lua_State* L) { return pushBits(L, bits(L, 1) & bits(L, 2)); }
int bit_or(lua_State* L) { return pushBits(L, bits(L, 1) | bits(L, 2)); }
int bit_xor(lua_State* L) { return pushBits(L, bits(L, 1) ^ bits(L, 2)); }
// Shift counts are taken mod 32 (a negative count too: -1 shifts by 31).
int shiftCount(lua_State* L) { return static_cast<int>(bits(L, 2) & 31u); }
int bit_shfr(lua_State* L) { return pushBits(L, static_cast<uint32_t>(static_cast<int32_t>(bits(L, 1)) >> shiftCount(L))); }
int bit_shfl(lua_State* L) { return pushBits(L, bits(L, 1) << shiftCount(L)); }

int output_debug_string(lua_State* L) {
    platform::debugOutput(lua_tostring(L, 1));
    return 0;
}

const luaL_Reg kPixelFunctions[] = {
    {"get_value", get_value},   {"set_value", set_value},
    {"get_rgb", get_rgb},       {"set_rgb", set_rgb},
    {"get_alpha", get_alpha},   {"set_alpha", set_alpha},
    {"get_rgba", get_rgba},     {"set_rgba", set_rgba},
    {"get_hsv", get_hsv},       {"set_hsv", set_hsv},
    {"get_hsl", get_hsl},       {"set_hsl", set_hsl},
    {"get_lab", get_lab},       {"set_lab", set_lab},
    {"get_cmyk", get_cmyk},     {"set_cmyk", set_cmyk},
    {"get_mask", get_mask},     {"set_mask", set_mask},
    {"get_color", get_color},   {"get_color1", get_color_bank<0>},
    {"get_color2", get_color_bank<1>}, {"get_color3", get_color_bank<2>},
    {"get_color4", get_color_bank<3>}, {"flush", flush},
    {"merge", merge},           {"single_buffer", single_buffer},
    {"progress", progress},     {"message_box", message_box},
    {"is_escape", is_escape},   {"bit_not", bit_not},
    {"bit_and", bit_and},       {"bit_or", bit_or},
    {"bit_xor", bit_xor},       {"bit_shfr", bit_shfr},
    {"bit_shfl", bit_shfl},     {"output_debug_string", output_debug_string},
};
static_assert(sizeof kPixelFunctions / sizeof kPixelFunctions[0] == 36, "36 script functions");

}  // namespace

void registerPixelFunctions(lua_State* L, ScriptImages* im) {
    for (const luaL_Reg& f : kPixelFunctions) {
        lua_pushlightuserdata(L, im);
        lua_pushcclosure(L, f.func, 1);
        lua_setglobal(L, f.name);
    }
}

}  // namespace cvl
