// The Lua filter run: a fresh state per run with the standard libraries, the
// engine's globals and functions, the script loaded and called in protected
// mode, and the write image loaded into the layer when it ends normally.
//
// A run is bounded: the state's allocator counts what it holds and refuses
// past the memory limit, and an instruction-count hook looks for Escape (the
// display's key or the flag a host or an interrupt raises) and for memory
// near the limit, and ends the script with an error naming its line.
#include "scripting/lua_host.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "core/engine.h"
#include "corvlib.h"
#include "imaging/work_buffers.h"
#include "platform/interaction.h"
#include "scripting/script_api.h"

namespace cvl {

namespace {

constexpr const char* kErrorCaption = "Lua Script Error";
constexpr size_t kMessageLimit = 2000;  // the loader's message is cut to this
constexpr auto kKeyPollInterval = std::chrono::milliseconds(30);

const char* const kMergeNames[] = {
    "MERGE_NORMAL", "MERGE_MULTIPLY", "MERGE_SCREEN", "MERGE_DARKEN", "MERGE_LIGHTEN", "MERGE_DIFFERENCE",
    "MERGE_NEGATION", "MERGE_EXCLUSION", "MERGE_AND", "MERGE_OR", "MERGE_XOR", "MERGE_OVERLAY",
    "MERGE_HARD_LIGHT", "MERGE_SOFT_LIGHT", "MERGE_DODGE", "MERGE_BURN", "MERGE_REFLECT", "MERGE_GLOW",
    "MERGE_ADD", "MERGE_SUBTRACT", "MERGE_COLOR", "MERGE_HARD_COLOR", "MERGE_COLORIZE", "MERGE_HSL_HUE",
    "MERGE_HSL_SAT", "MERGE_HSL_LUM", "MERGE_HSL_COLOR", "MERGE_TEXTURIZE", "MERGE_TEXTURIZE2",
    "MERGE_TEXTURIZE3", "MERGE_SILHOUETTE"};

// What one run keeps beside its Lua state.
struct Run {
    int64_t used = 0;
    int64_t limit = 0;
    int64_t softLimit = 0;  // past this the next hook ends the script
    platform::EscapeWatch* watch = nullptr;
    std::chrono::steady_clock::time_point nextKeyPoll;
    bool escapeSeen = false;  // Escape was pending at the previous hook
    bool stopping = false;    // the script has been told to stop; every hook repeats it
    const char* stopReason = nullptr;
};

// The state's allocator: counts the bytes it holds, refuses past the limit.
void* countingAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    Run& run = *static_cast<Run*>(ud);
    if (newSize == 0) {
        std::free(block);
        run.used -= static_cast<int64_t>(block ? oldSize : 0);
        return nullptr;
    }
    const int64_t before = block ? static_cast<int64_t>(oldSize) : 0;
    const int64_t after = run.used - before + static_cast<int64_t>(newSize);
    if (after > run.limit && static_cast<int64_t>(newSize) > before) return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown) run.used = after;
    return grown;
}

Run& runOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<Run*>(ud);
}

// Raises "script:line: reason" at the instruction the script is at.
[[noreturn]] void stopScript(lua_State* L, const char* reason) {
    lua_sethook(L, lua_gethook(L), lua_gethookmask(L), 1);  // a caught stop is raised again at once
    luaL_where(L, 0);
    lua_pushstring(L, reason);
    lua_concat(L, 2);
    lua_error(L);
    std::abort();  // not reached: lua_error does not return
}

void countHook(lua_State* L, lua_Debug*) {
    Run& run = runOf(L);
    if (run.stopping) stopScript(L, run.stopReason);
    if (run.used > run.softLimit) {
        run.stopping = true;
        run.stopReason = "not enough memory";
        stopScript(L, run.stopReason);
    }
    const auto now = std::chrono::steady_clock::now();
    if (run.watch && now >= run.nextKeyPoll) {
        run.watch->poll();
        run.nextKeyPoll = now + kKeyPollInterval;
    }
    // A script that asks is_escape itself gets one interval to see the key.
    if (platform::escapePending()) {
        if (run.escapeSeen) {
            platform::clearEscape();
            run.stopping = true;
            run.stopReason = "script stopped by Escape";
            stopScript(L, run.stopReason);
        }
        run.escapeSeen = true;
    } else {
        run.escapeSeen = false;
    }
}

// Loads the script file as a Lua text chunk named after the file (so that
// messages read "name.lua:12: ..."). A first line starting with '#' is
// skipped; precompiled chunks are refused, since Lua 5.1 does not check them.
int loadScript(lua_State* L, const char* path) {
    std::FILE* f = path && *path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        lua_pushfstring(L, "cannot open %s", path ? path : "(no path)");
        return LUA_ERRFILE;
    }
    std::string text;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        lua_pushfstring(L, "cannot read %s", path);
        return LUA_ERRFILE;
    }
    if (!text.empty() && text[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: precompiled chunks are not accepted", path);
        return LUA_ERRSYNTAX;
    }
    size_t start = 0;
    if (!text.empty() && text[0] == '#') {
        start = text.find('\n');
        if (start == std::string::npos) start = text.size();  // keep the newline: line numbers stay right
    }
    const char* slash = std::strrchr(path, '/');
    const std::string chunkName = std::string("@") + (slash ? slash + 1 : path);
    return luaL_loadbuffer(L, text.data() + start, text.size() - start, chunkName.c_str());
}

void setNumber(lua_State* L, const char* name, lua_Number v) {
    lua_pushnumber(L, v);
    lua_setglobal(L, name);
}
void setBoolean(lua_State* L, const char* name, bool v) {
    lua_pushboolean(L, v);
    lua_setglobal(L, name);
}

// Shows a load or run error: the message box, the last error.
void reportError(lua_State* L, const char* path) {
    const char* slash = std::strrchr(path, '/');
    const std::string scriptName = slash ? slash + 1 : path;
    std::string text;
    if (const char* m = lua_tostring(L, -1))
        text = m;
    else
        text = scriptName + ": error object is not a string";
    // A memory error raised by the allocator carries no position: name the script.
    if (text == "not enough memory") text = scriptName + ": not enough memory";
    if (text.size() > kMessageLimit) text.resize(kMessageLimit);
    lua_pop(L, 1);
    setLastError(text.c_str());
    platform::messageBox(text.c_str(), kErrorCaption);
}

}  // namespace

void runLuaFilter(const char* path, int32_t variantVal, int32_t sliderVal1, int32_t sliderVal2,
                  int32_t sliderVal3, int32_t sliderVal4, int32_t sliderVal5, int32_t sliderVal6,
                  int32_t styleVal1, int32_t styleVal2, int32_t flagVal1, int32_t flagVal2, int32_t flagVal3,
                  int32_t flagVal4, int32_t flagVal5, int32_t flagVal6) {
    EngineState& e = engine();
    // Both buffers must be there, and at the canvas's size: a block left from
    // an earlier canvas size counts as none.
    if (!isCurrent(e.imaging.srcBuffer32, 4) || !isCurrent(e.imaging.dstBuffer32, 4)) return;
    ScriptingState& s = e.scripting;

    ScriptImages images;
    images.src = e.imaging.srcBuffer32.bytes;
    images.dst = e.imaging.dstBuffer32.bytes;
    images.width = e.core.canvasWidth;
    images.height = e.core.canvasHeight;
    images.pixels = int64_t{images.width} * images.height;

    s.luaSingleBuffer = 0;
    std::memcpy(images.dst, images.src, static_cast<size_t>(images.pixels) * 4);

    const char* name = path ? path : "";
    Run run;
    run.limit = s.memoryLimitBytes;
    run.softLimit = run.limit - run.limit / 8;
    lua_State* L = lua_newstate(countingAlloc, &run);
    if (!L) {
        setLastError((std::string(name) + ": not enough memory").c_str());
        platform::messageBox(e.core.lastError, kErrorCaption);
        return;
    }
    platform::EscapeWatch watch;
    run.watch = &watch;
    platform::clearEscape();
    s.running = 1;

    luaL_openlibs(L);
    registerPixelFunctions(L, &images);
    registerRecordingFunctions(L);
    setNumber(L, "width", images.width);
    setNumber(L, "height", images.height);
    setNumber(L, "bound_x0", 0);
    setNumber(L, "bound_y0", 0);
    setNumber(L, "bound_x1", images.width - 1);
    setNumber(L, "bound_y1", images.height - 1);
    setNumber(L, "variantVal", variantVal);
    const int32_t sliders[6] = {sliderVal1, sliderVal2, sliderVal3, sliderVal4, sliderVal5, sliderVal6};
    const int32_t flags[6] = {flagVal1, flagVal2, flagVal3, flagVal4, flagVal5, flagVal6};
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        setNumber(L, ("sliderVal" + n).c_str(), sliders[i] * 0.001);
        setBoolean(L, ("flagVal" + n).c_str(), (flags[i] & 0xFF) != 0);
    }
    setNumber(L, "styleVal1", int64_t{styleVal1} + 1);
    setNumber(L, "styleVal2", int64_t{styleVal2} + 1);
    for (int code = 0; code <= 30; ++code) setNumber(L, kMergeNames[code], code);

    lua_sethook(L, countHook, LUA_MASKCOUNT, std::max(1, s.escapeCheckInstructions));
    if (loadScript(L, name) != 0) {
        reportError(L, name);
    } else if (lua_pcall(L, 0, 0, 0) != 0) {
        reportError(L, name);
    } else {
        CVL_LoadRGBA32(images.dst, images.width * 4, 1);
    }
    if (s.luaSingleBuffer == 1) std::memcpy(images.src, images.dst, static_cast<size_t>(images.pixels) * 4);
    closePaintScript();
    lua_close(L);
    s.running = 0;
}

}  // namespace cvl
