// The Lua filter run: a fresh state per run with the standard libraries, the
// engine's globals and functions, the script loaded and called in protected
// mode, and the write image loaded into the layer when it ends normally.
//
// A run is bounded: the state's allocator counts what it holds and refuses
// past the memory limit, and an instruction-count hook looks for Escape (the
// display's key or the flag a host or an interrupt raises) and for memory
// near the limit, and ends the script with an error naming its line.
#include "scripting/lua_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
#ifdef CORVLIB_LUAJIT
#include <luajit.h>
#endif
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

// The script file's text in a block of its own (freed by the run), so that
// nothing needs unwinding when a Lua error passes.
struct ScriptText {
    char* bytes = nullptr;
    size_t size = 0;
    ~ScriptText() { std::free(bytes); }
};

// Reads the script; false with a message when it cannot.
bool readScript(const char* path, ScriptText& text, char* message, size_t messageSize) {
    std::FILE* f = path && *path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        std::snprintf(message, messageSize, "cannot open %s", path && *path ? path : "(no path)");
        return false;
    }
    size_t capacity = 0;
    bool failed = false;
    for (;;) {
        if (text.size == capacity) {
            capacity = capacity ? capacity * 2 : 65536;
            char* grown = static_cast<char*>(std::realloc(text.bytes, capacity));
            if (!grown) {
                failed = true;
                break;
            }
            text.bytes = grown;
        }
        const size_t n = std::fread(text.bytes + text.size, 1, capacity - text.size, f);
        text.size += n;
        if (n == 0) break;
    }
    failed = failed || std::ferror(f) != 0;
    std::fclose(f);
    if (failed) std::snprintf(message, messageSize, "cannot read %s", path);
    return !failed;
}

// The chunk name of a script: its file name, so messages read "name.lua:12: ...".
const char* scriptName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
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
    const std::string script = scriptName(path);
    std::string text;
    if (const char* m = lua_tostring(L, -1))
        text = m;
    else
        text = script + ": error object is not a string";
    // A memory error raised by the allocator carries no position: name the script.
    if (text == "not enough memory") text = script + ": not enough memory";
    if (text.size() > kMessageLimit) text.resize(kMessageLimit);
    lua_pop(L, 1);
    setLastError(text.c_str());
    platform::messageBox(text.c_str(), kErrorCaption);
}

// What the protected part of a run needs.
struct RunSetup {
    const char* path;
    ScriptImages* images;
    int32_t variantVal;
    int32_t sliders[6];
    int32_t styles[2];
    int32_t flags[6];
    int32_t escapeCheckInstructions;
    ScriptText text;
    bool ended = false;  // the script ran to its end
};

// Functions of the standard libraries a filter script cannot have: one would
// end the host program, the other could take away the hook that stops a
// runaway script.
int refuseExit(lua_State* L) { return luaL_error(L, "os.exit is not available to filter scripts"); }
int refuseSethook(lua_State* L) { return luaL_error(L, "debug.sethook is not available to filter scripts"); }

void setField(lua_State* L, const char* table, const char* name, lua_CFunction f) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, f);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

int protectedBody(lua_State* L);

// Everything between the fresh state and its closing, in protected mode: a
// Lua error anywhere (memory included) returns to the run with its message.
// A C++ failure on the way (memory the engine could not get) becomes a Lua
// error here, so the state unwinds as for any other error.
int protectedRun(lua_State* L) {
    try {
        return protectedBody(L);
    } catch (...) {
    }
    lua_pushliteral(L, "not enough memory");
    return lua_error(L);
}

int protectedBody(lua_State* L) {
    RunSetup& r = *static_cast<RunSetup*>(lua_touserdata(L, 1));
    luaL_openlibs(L);
#ifdef CORVLIB_LUAJIT
    // Compiled traces never reach the instruction hook, so a runaway loop
    // could not be stopped: scripts run in the interpreter only.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
#endif
    setField(L, "os", "exit", refuseExit);
    setField(L, "debug", "sethook", refuseSethook);
    registerPixelFunctions(L, r.images);
    registerRecordingFunctions(L);
    setNumber(L, "width", r.images->width);
    setNumber(L, "height", r.images->height);
    setNumber(L, "bound_x0", 0);
    setNumber(L, "bound_y0", 0);
    setNumber(L, "bound_x1", r.images->width - 1);
    setNumber(L, "bound_y1", r.images->height - 1);
    setNumber(L, "variantVal", r.variantVal);
    char name[16];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "sliderVal%d", i + 1);
        setNumber(L, name, r.sliders[i] * 0.001);
        std::snprintf(name, sizeof name, "flagVal%d", i + 1);
        setBoolean(L, name, (r.flags[i] & 0xFF) != 0);
    }
    setNumber(L, "styleVal1", int64_t{r.styles[0]} + 1);
    setNumber(L, "styleVal2", int64_t{r.styles[1]} + 1);
    for (int code = 0; code <= 30; ++code) setNumber(L, kMergeNames[code], code);

    char message[4200];
    if (!readScript(r.path, r.text, message, sizeof message)) {
        lua_pushstring(L, message);
        return lua_error(L);
    }
    // Precompiled chunks are refused: Lua 5.1 does not check them.
    if (r.text.size > 0 && r.text.bytes[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "%s: precompiled chunks are not accepted", scriptName(r.path));
        return lua_error(L);
    }
    // A first line starting with '#' is skipped (its newline kept, so line numbers hold).
    size_t start = 0;
    if (r.text.size > 0 && r.text.bytes[0] == '#')
        while (start < r.text.size && r.text.bytes[start] != '\n') ++start;
    std::snprintf(message, sizeof message, "@%s", scriptName(r.path));
    if (luaL_loadbuffer(L, r.text.bytes + start, r.text.size - start, message) != 0) return lua_error(L);
    lua_sethook(L, countHook, LUA_MASKCOUNT, r.escapeCheckInstructions);
    lua_call(L, 0, 0);
    r.ended = true;
    return 0;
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
    // The watch outlives the state: closing it may still run the count hook.
    platform::EscapeWatch watch;
    run.watch = &watch;
    lua_State* L = lua_newstate(countingAlloc, &run);
    if (!L) {
        char text[1200];
        std::snprintf(text, sizeof text, "%s: not enough memory", scriptName(name));
        setLastError(text);
        platform::messageBox(text, kErrorCaption);
        return;
    }
    // The paint script and the state are closed and the run ends however the
    // rest goes (a C++ failure included).
    struct Closer {
        lua_State* L;
        ScriptingState& s;
        ~Closer() {
            closePaintScript();
            lua_close(L);
            s.running = 0;
        }
    } closer{L, s};
    platform::clearEscape();
    s.running = 1;

    RunSetup setup{name, &images, variantVal, {sliderVal1, sliderVal2, sliderVal3, sliderVal4, sliderVal5, sliderVal6},
                   {styleVal1, styleVal2}, {flagVal1, flagVal2, flagVal3, flagVal4, flagVal5, flagVal6},
                   std::max(1, s.escapeCheckInstructions), {}};
    if (lua_cpcall(L, protectedRun, &setup) != 0)
        reportError(L, name);
    else if (setup.ended)
        CVL_LoadRGBA32(images.dst, images.width * 4, 1);
    if (s.luaSingleBuffer == 1) std::memcpy(images.src, images.dst, static_cast<size_t>(images.pixels) * 4);
}

}  // namespace cvl
