// The soak: a random host calling the engine's exports in legal orders with
// random legal and illegal arguments for a bounded time, checking after each
// call what must always hold:
//  - after a saved step the back buffer equals the current layer;
//  - undo then redo gives the pixels back unchanged;
//  - the paint layer's extents hold every pixel painted into it;
//  - after CVL_DeleteImage the history holds nothing and no layer has pixels.
// The seed is printed first, so any run can be repeated:
//   corvlib_soak [--seconds N] [--seed S]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"

namespace {

using cvl::engine;

// Plays random sessions against the engine until the time is up, each one creating a canvas,
// taking up to 400 random steps and deleting everything again. Calls made through CALL leave their
// names in a ring, which fail prints before it aborts. The check functions read the engine's own
// state rather than the exports' results, and run straight after the steps whose promises they
// test. Random choices come from this one generator, so a seed repeats the same choices; only the
// clock decides where the last session stops.
std::mt19937_64 rng;
int64_t calls = 0;
const char* lastCall = "";

// Both ends are included, and lo must not exceed hi.
int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
// chance(5) holds for the draws 0 to 4, five in a hundred.
bool chance(int percent) { return pick(0, 99) < percent; }

// A coordinate: mostly on the canvas, sometimes far off it or extreme.
int coord(int extent) {
    // Four of the twenty equal draws go extreme or far off; the other sixteen (80 %) stay within 8
    // of the canvas, so for an extent of 50 they give -8 to 58.
    switch (pick(0, 19)) {
        case 0: return INT32_MIN;
        case 1: return INT32_MAX;
        case 2: return -pick(1, 5000);
        case 3: return extent + pick(0, 5000);
        default: return pick(-8, extent + 8);
    }
}

// The calls before a broken invariant, printed with it.
const char* recent[32] = {};

// Aborting keeps the engine's state as it was at the failure for a debugger or core dump, and lets
// the checks go on without an error path.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "soak: invariant broken after %s (call %" PRId64 "): %s\nsoak: the calls before it:", lastCall,
                 calls, what);
    // Oldest first, ending with lastCall itself. After 40 calls this prints numbers 8 to 39, from
    // entries 8 to 31 and then 0 to 7; with fewer than 32 calls it starts at 0, so an unfilled
    // entry is never printed.
    for (int64_t i = std::max<int64_t>(0, calls - 32); i < calls; ++i) std::fprintf(stderr, " %s", recent[i % 32]);
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    std::abort();
}

// The name is recorded before the call, so a crash inside the call can be traced too. The loop
// makes the macro a single statement, usable after an if without braces. The call's result is
// dropped; code that needs it must record the name by hand.
#define CALL(name, ...)               \
    do {                              \
        lastCall = #name;             \
        recent[calls % 32] = lastCall; \
        ++calls;                      \
        name(__VA_ARGS__);            \
    } while (0)

// Xor then multiply, byte by byte, so the order of the bytes counts as well as their values. The
// count is in 16-bit units, hence twice as many bytes.
uint64_t digest(const uint16_t* p, size_t count) {
    uint64_t h = 1469598103934665603ull;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
    for (size_t i = 0; i < count * 2; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// Every slot's pixels and the mask.
uint64_t pixelsDigest() {
    // Multiplying by 31 before each addition makes the order count, so two slots that swapped
    // their pixels would be noticed. The paint layer is not part of the digest.
    uint64_t h = 0;
    for (const cvl::LayerSlot& s : engine().layers.layers)
        if (s.pixels) h = h * 31 + digest(s.pixels, size_t(s.stride) * s.height);
    const cvl::MaskState& m = engine().mask;
    // The product is taken in 64 bits, and a canvas without a positive size leaves the mask out.
    const int64_t n = int64_t{engine().core.canvasWidth} * engine().core.canvasHeight;
    if (m.maskPlane && n > 0) h = h * 31 + digest(m.maskPlane, size_t(n));
    return h;
}

// Record 0 of the history is the back buffer. Its rows are W pixels long with no gap, while the
// layer's rows follow its stride; each comparison takes 8 bytes, one pixel of four 16-bit
// channels.
void checkBackBuffer() {
    const cvl::LayerSlot* cur = engine().layers.currentLayer;
    const uint16_t* back = engine().history.undoRecords[0].pixels;
    const int W = engine().core.canvasWidth, H = engine().core.canvasHeight;
    if (!cur || !cur->pixels || !back || engine().history.undoPaused) return;
    // A layer may be larger or smaller than the canvas, so only the area they share is compared.
    const int w = std::min(W, cur->width), h = std::min(H, cur->height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::memcmp(back + (size_t(y) * W + x) * 4, cur->pixels + size_t(y) * cur->stride + size_t(x) * 4, 8)) {
                char what[200];
                std::snprintf(what, sizeof what,
                              "the back buffer differs from the current layer (slot %d, %dx%d, canvas %dx%d) at (%d, %d)",
                              engine().layers.currentLayerIndex, cur->width, cur->height, W, H, x, y);
                fail(what);
            }
}

void checkPaintExtents() {
    const cvl::PaintLayer& p = engine().layers.paintLayer;
    if (!p.pixels) return;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint16_t* q = p.pixels + size_t(y) * p.stride + size_t(x) * 4;
            // One channel above 0 is enough to count as painted, even where the fourth is 0.
            if ((q[0] | q[1] | q[2] | q[3]) == 0) continue;
            // Right and bottom are exclusive: extents of 10 to 20 hold x from 10 to 19.
            if (x < p.extentLeft || x >= p.extentRight || y < p.extentTop || y >= p.extentBottom)
                fail("a painted pixel of the paint layer lies outside its extents");
        }
}

// Record 0 is included, so the back buffer must be gone as well as the saved steps.
void checkDeleted() {
    const cvl::HistoryState& h = engine().history;
    for (const cvl::UndoRecord& r : h.undoRecords)
        if (r.pixels || r.mask) fail("the history holds a block after CVL_DeleteImage");
    if (h.undoMemoryKB != 0 || CVL_GetCurrentUndoMemory() != 0) fail("the history's counter is not back at 0");
    for (const cvl::LayerSlot& s : engine().layers.layers)
        if (s.pixels) fail("a layer keeps pixels after CVL_DeleteImage");
    if (engine().layers.paintLayer.pixels) fail("the paint layer is kept after CVL_DeleteImage");
}

// Eleven entries, matched by pick(0, 10) where they are used; a change of length must be made
// there too.
const char* const kModes[] = {"Normal", "Multiply", "Screen", "Overlay", "Hard Light", "Soft Light", "Darken",
                              "Color", "Luminosity", "nonsense", ""};
// Nine entries, matched by pick(0, 8) in the effect step.
const char* const kEffects[] = {"Gaussian Blur", "Brightness and Contrast", "Value Blur", "Oil Paint", "Offset",
                                "Perlin Noise", "Invert", "Box Blur", "No Such Effect"};

// Set by main before the first session; the saved page lives here and stays from one session to
// the next.
std::string folder;

void session(std::chrono::steady_clock::time_point end) {
    // One size in ten falls between -3 and 2, to try empty, negative and tiny canvases.
    const int W = chance(10) ? pick(-3, 2) : pick(8, 72), H = chance(10) ? pick(-3, 2) : pick(8, 56);
    CALL(CVL_CreateImage, nullptr, W, H, chance(5) ? pick(-5, 2000) : 32, 0);
    // Read back from the engine, since it need not have taken the size asked for.
    int cw = engine().core.canvasWidth, ch = engine().core.canvasHeight;
    for (int s = 0; s < 4; ++s) {
        // Layers can differ from the canvas in size or miss their slot. 200 is the widest one
        // asked for, and the line buffer below is sized by it (200 * 16 + 64 = 3264 bytes), so the
        // two must grow together.
        CALL(CVL_CreateLayer, chance(5) ? pick(-3, 400) : s, chance(5) ? pick(-3, 200) : cw,
             chance(5) ? pick(-3, 200) : ch);
        CALL(CVL_SetLayerOptions, s, 1, 0, pick(0, 100), kModes[pick(0, 10)]);
    }
    CALL(CVL_SetLayer, 1);
    CALL(CVL_SetUndoLevels, pick(-1, 12));
    CALL(CVL_SetUndoMB, pick(0, 64));
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    // Room for a run-length line of the widest canvas a session makes.
    std::vector<uint8_t> line(200 * 16 + 64);
    for (int step = 0; step < 400 && std::chrono::steady_clock::now() < end; ++step) {
        // A step may have changed the canvas size, and the coordinates drawn below must follow it.
        cw = engine().core.canvasWidth, ch = engine().core.canvasHeight;
        // Sixteen equal draws; saving owns two of them, and 15 goes to the default.
        switch (pick(0, 15)) {
            case 0:
                CALL(CVL_SetLayer, chance(10) ? pick(-5, 400) : pick(0, 3));
                break;
            case 1: {  // a stroke into the layer
                CALL(CVL_SetSize, chance(5) ? pick(-10, 3000) : pick(1, 20));
                CALL(CVL_SetTool, 1.0f, pick(0, 4), pick(0, 255), pick(0, 255), pick(0, 255), 0, pick(0, 30),
                     pick(0, 255), 0, pick(0, 1), 0, 0, 0, "", "", 0);
                CALL(CVL_SetDensity, pick(0, 300));
                CALL(CVL_SetAlpha, pick(0, 100));
                if (chance(20)) CALL(CVL_SetEraseModeOn);
                const int n = pick(1, 12);
                for (int i = 0; i < n; ++i)
                    CALL(CVL_DrawDabGrit, coord(cw), coord(ch), pick(0, 65535), pick(0, 65535), pick(0, 65535));
                break;
            }
            case 2: {  // a stroke through the paint layer, merged
                CALL(CVL_CreatePaintLayer, pick(0, 100), pick(0, 100), kModes[pick(0, 10)]);
                CALL(CVL_ClearPaintLayer);
                CALL(CVL_SetSize, pick(1, 16));
                CALL(CVL_SetTool, 1.0f, 0, 0, 0, pick(0, 255), 0, 12, 0, 0, 0, 0, 0, 0, "", "", 0);
                const int n = pick(1, 10);
                for (int i = 0; i < n; ++i) {
                    CALL(CVL_DrawDabGrit, coord(cw), coord(ch), pick(0, 65535), pick(0, 65535), pick(0, 65535));
                    // Checked after each dab, so a failure points at the dab that caused it.
                    checkPaintExtents();
                }
                if (chance(80)) CALL(CVL_MergePaintLayer, chance(10) ? pick(-3, 400) : pick(0, 3));
                checkPaintExtents();
                // Half the time the paint layer stays, so later steps also run with one in place,
                // including its creation again.
                if (chance(50)) CALL(CVL_DeletePaintLayer);
                break;
            }
            case 3:
            case 4:
                CALL(CVL_SaveUndoBuffer, 1, pick(0, 1));
                checkBackBuffer();
                break;
            case 5:
                if (CVL_GetUndoCount() > 0 && !engine().history.undoPaused) {
                    // Nothing may change between: the back buffer is in step.
                    CALL(CVL_SaveUndoBuffer, 1, 1);
                    const uint64_t before = pixelsDigest();
                    CALL(CVL_Undo);
                    CALL(CVL_Redo);
                    if (pixelsDigest() != before) fail("undo then redo changed the pixels");
                } else {
                    // Here undo runs with nothing to take back or while paused, so there are no
                    // pixels to compare.
                    CALL(CVL_Undo);
                }
                break;
            case 6:
                CALL(CVL_Redo);
                break;
            case 7:
                CALL(CVL_IPLImageProcess, 0, kEffects[pick(0, 8)], pick(-2, 5), pick(-100, 1100), pick(0, 1000),
                     pick(0, 1000), 0, 0, 0, pick(0, 3), 0, pick(0, 1), 0, 0, 0, 0, 0, pick(0, 255), pick(0, 255),
                     pick(0, 255), "");
                // The effect may change pixels outside a saved step; unmarked, the next save could
                // leave the back buffer behind the layer.
                CALL(CVL_InvalidateDirtyUndoCanvas);
                break;
            case 8: {  // run-length lines in and out, rows in and out of range
                // Row ch is one past the last, so the nearest illegal row comes up often.
                const int slot = chance(10) ? pick(-3, 400) : pick(0, 3), row = chance(20) ? coord(ch) : pick(0, ch);
                lastCall = "CVL_GetRGBA32LayerLineRLE";
                recent[calls++ % 32] = lastCall;
                const int32_t n = CVL_GetRGBA32LayerLineRLE(line.data(), slot, row);
                // Only a line that was really read is written back, often to another row than its
                // own.
                if (n > 0 && chance(50)) CALL(CVL_PutRGBA32LayerLineRLE, line.data(), slot, pick(0, ch));
                CALL(CVL_GetMaskLineRLE, line.data(), coord(ch));
                CALL(CVL_InvalidateDirtyUndoCanvas);
                break;
            }
            case 9:
                CALL(CVL_ClearMask, 0, 0, 0);
                if (chance(30)) CALL(CVL_SetMaskMakerOn);
                break;
            case 10:
                CALL(CVL_MergeLayer, pick(-1, 4), pick(-1, 4));
                CALL(CVL_InvalidateDirtyUndoCanvas);
                break;
            case 11: {  // the page saved and read back
                const std::string page = folder + "/page.png";
                CALL(CVL_SavePageToFileRGB32, page.c_str(), chance(10) ? ".xyz" : ".png", 72);
                // Tried whatever the save did: after ".xyz" the file may come from an earlier step
                // or session, or not exist.
                if (CVL_ReadFromFile(page.c_str())) {
                    CALL(CVL_SetInNewRGBA);
                    CALL(CVL_InvalidateDirtyUndoCanvas);
                }
                break;
            }
            case 12:
                // While paused the back buffer is left alone (a layer chosen
                // then is not copied into it), so a host that resumes marks
                // the canvas as changed, and the next save starts afresh.
                if (chance(50)) {
                    CALL(CVL_PauseUndo);
                } else {
                    CALL(CVL_ResumeUndo);
                    CALL(CVL_InvalidateDirtyUndoCanvas);
                }
                break;
            case 13:
                if (chance(15)) {
                    // A new size; the layers stay as they were until recreated.
                    CALL(CVL_NewSize, nullptr, pick(4, 80), pick(4, 60), 32, 0);
                    // These buffers are allocated without a size argument, so they are made anew
                    // once the canvas has changed.
                    CALL(CVL_IPLFreeSrcBuffer32);
                    CALL(CVL_IPLFreeDstBuffer32);
                    CVL_IPLAllocSrcBuffer32();
                    CVL_IPLAllocDstBuffer32();
                }
                break;
            case 14: {
                int32_t l = 0, t = 0, r = 0, b = 0;
                CALL(CVL_FindDataExtentsLayer, pick(-2, 5), &l, &t, &r, &b);
                break;
            }
            default:
                CALL(CVL_SetUndoLevels, pick(-1, 8));
                break;
        }
    }
    // Reached also when time runs out mid-session, so the deletion is checked every time.
    CALL(CVL_IPLFreeSrcBuffer32);
    CALL(CVL_IPLFreeDstBuffer32);
    CALL(CVL_DeleteImage);
    checkDeleted();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 120;
    // The process id keeps runs started at the same moment apart.
    uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ uint64_t(getpid());
    // Options are read in pairs; a last one without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed")) seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    std::printf("soak: seed %" PRIu64 " (repeat with --seed %" PRIu64 "), %.0f s\n", seed, seed, seconds);
    // Flushed now, because abort may drop buffered output and the seed with it.
    std::fflush(stdout);
    rng.seed(seed);
    // mkdtemp writes the final name into this array, so it cannot be a literal.
    char dir[] = "/tmp/cvl-soak-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    folder = dir;
    CVL_IPLInit();
    CVL_SetStartDir((folder + "/").c_str());
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(int64_t(seconds * 1000));
    int64_t sessions = 0;
    while (std::chrono::steady_clock::now() < end) {
        session(end);
        ++sessions;
    }
    CVL_IPLExit();
    // rmdir removes only an empty folder, so the page goes first.
    unlink((folder + "/page.png").c_str());
    rmdir(dir);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Reached only when no check failed, since fail does not return.
    std::printf("soak: seed %" PRIu64 ", %" PRId64 " calls in %" PRId64 " canvases over %.0f s, every invariant held\n",
                seed, calls, sessions, took);
    return 0;
}
