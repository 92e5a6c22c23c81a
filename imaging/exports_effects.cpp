// Exports of the distortion, texture and plug-in effects.
#include "core/engine.h"
#include "corvlib.h"
#include "imaging/effects/distort_steps.h"
#include "imaging/effects/generate_steps.h"
#include "imaging/plugins.h"

using namespace cvl;

CVL_EXPORT void CVL_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t applyMask) {
    guardedVoid("WarpPointToPoint Excpt", [&] {
        // A zero result from the warp skips the invalidation, so only a warp that reports success
        // marks the canvas as changed.
        if (fx::warpPointToPoint(x1, y1, x2, y2, applyMask)) CVL_InvalidateDirtyUndoCanvas();
    });
}

CVL_EXPORT void CVL_IPLDisplacementBumpRGBA(const uint8_t* bump, double strength, int32_t color) {
    // Strength is scaled by five here, so 0.5 arrives as 2.5; the cast keeps the colour's bit
    // pattern even when the host's signed value is negative.
    guardedVoid("IPLDisplacementBumpRGBA Excpt",
                [&] { fx::displaceByBump(bump, strength * 5, static_cast<uint32_t>(color)); });
}

CVL_EXPORT int32_t CVL_IPLDisplacementBumpISLFile(const char* path, double strength, int32_t randomOffset,
                                                  int32_t color) {
    guardedVoid("IPLDisplacementBumpISLFile Excpt", [&] {
        // Unlike the bump-buffer export, strength is passed on unscaled.
        fx::displacementBumpFromScript(path, strength, randomOffset, static_cast<uint32_t>(color));
    });
    // The script's outcome is not reported: 0 is the only value returned.
    return 0;
}

CVL_EXPORT int32_t CVL_PhotoshopPluginScan(const char* folder) {
    return guarded("PhotoshopPluginScan Excpt", int32_t{0}, [&] { return scanPlugins(folder); });
}

CVL_EXPORT const char* CVL_PhotoshopPluginNextName(void) {
    // Points at the engine's own name buffer, so its text is whatever that buffer holds when read,
    // and the host must not free it.
    const char* empty = engine().imaging.pluginNameBuffer;
    return guarded("CVL_PhotoshopPluginNextName Excpt", empty, [] { return nextPluginName(); });
}
