// A representative run of a host, shared by the allocation sweep and the
// soak: a canvas, layers in several modes, strokes with every brush kind
// (paint layer, mixing, erasing, grit, an image tip turned along the
// stroke, the mask maker), a merge, effects of each family and a filter
// script, undo and redo, a save of the page and a load of it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine.h"
#include "corvlib.h"

namespace cvltest {

constexpr int kRunW = 40, kRunH = 28;

// FNV-1a over the pixels of layers 1..3 (0 for a layer without pixels).
inline uint64_t layersDigest() {
    uint64_t h = 1469598103934665603ull;
    for (int i = 1; i <= 3; ++i) {
        const cvl::LayerSlot& s = cvl::engine().layers.layers[i];
        if (!s.pixels) continue;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(s.pixels);
        for (size_t k = 0, n = size_t(s.height) * s.stride * 2; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
    }
    return h;
}

inline void runTool(int size, int softness, int grit, int blend, int remix, const char* shape) {
    CVL_SetSize(size);
    CVL_SetTool(1.0f, grit, grit ? 190 : 0, grit ? 220 : 0, softness, 0, 12, blend, 0, remix, 0, 0, 0, "",
                shape, 0);
    CVL_SetDensity(grit ? 140 : 256);
    CVL_SetAlpha(100);
    CVL_SetRotateBrushMode(0, 0);
}

// Dabs along a line from (x0, y0) to (x1, y1).
template <class Dab>
void runLine(int x0, int y0, int x1, int y1, int steps, Dab&& dab) {
    for (int i = 0; i <= steps; ++i) dab(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, i);
}

// The run; `states` collects the layers' digest after every saved step
// (the states undo may bring back; the caller reserves room for 64 so that
// the host's own bookkeeping never asks the heap during the run). The tip
// image is written first. Only the engine allocates: an allocation sweep
// counts its requests.
inline void hostRun(const std::string& dir, std::vector<uint64_t>* states) {
    char tip[4096], page[4096], script[4096];
    std::snprintf(tip, sizeof tip, "%s/tip.png", dir.c_str());
    std::snprintf(page, sizeof page, "%s/page.png", dir.c_str());
    auto saved = [&] {
        CVL_SaveUndoBuffer(1, 1);
        if (states) states->push_back(layersDigest());
    };
    CVL_SetRandomSeed(7);
    CVL_CreateImage(nullptr, kRunW, kRunH, 16, 0);
    static const char* const kModes[] = {"Normal", "Normal", "Multiply", "Screen"};
    for (int slot = 0; slot <= 3; ++slot) {
        CVL_CreateLayer(slot, kRunW, kRunH);
        CVL_SetLayerOptions(slot, 1, 0, 100, kModes[slot]);
    }
    CVL_SetLayer(1);
    CVL_SetUndoLevels(6);
    CVL_SetUndoMB(64);
    if (states) states->push_back(layersDigest());

    // A soft stroke through the paint layer, merged as one step.
    runTool(6, 255, 0, 0, 0, "");
    CVL_CreatePaintLayer(100, 100, "Normal");
    CVL_ClearPaintLayer();
    runLine(3, 4, 36, 20, 12, [](int x, int y, int) { CVL_DrawDabGrit(x, y, 40 << 8, 90 << 8, 200 << 8); });
    CVL_MergePaintLayer(1);
    saved();
    CVL_DeletePaintLayer();

    // A mixing brush drags the colour along, straight into the layer.
    runTool(5, 200, 0, 220, 1, "");
    CVL_SelectBlendBuffer(0);
    CVL_ClearBlendBuffer();
    runLine(6, 20, 30, 6, 10, [](int x, int y, int i) {
        if (i == 0)
            CVL_CopyBlendBufferSurface(x, y, 0, 0);
        else
            CVL_MixBlendBufferSurface(x, y, 24);
        CVL_DrawDabGrit(x, y, 65280, 65280, 65280);
    });
    saved();

    // A gritty stroke on layer 2, then an eraser through it.
    CVL_SetLayer(2);
    runTool(7, 60, 3, 0, 0, "");
    runLine(2, 14, 38, 14, 9, [](int x, int y, int) { CVL_DrawDabGrit(x, y, 200 << 8, 150 << 8, 60 << 8); });
    saved();
    runTool(3, 180, 0, 0, 0, "");
    runLine(20, 2, 20, 26, 8, [](int x, int y, int) {
        CVL_SetEraseModeOn();
        CVL_DrawDabGrit(x, y, 0, 0, 0);
    });
    saved();

    // An image tip turned along a stroke on layer 3.
    {
        static uint8_t px[12 * 12 * 4];
        for (int i = 0; i < 12 * 12; ++i) px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = uint8_t(i % 12 < 6 ? 255 : 0);
        for (int i = 0; i < 12 * 12; ++i) px[i * 4 + 3] = 255;
        CVL_WriteToFileRGBA32(px, 12, 12, tip, ".png", 72);
    }
    CVL_SetLayer(3);
    runTool(8, 0, 0, 0, 0, tip);
    runLine(4, 24, 34, 10, 6, [](int x, int y, int i) {
        CVL_SetRotateBrushMode(1, i * 15);
        CVL_DrawDabGrit(x, y, 40 << 8, 150 << 8, 70 << 8);
    });
    saved();

    // The mask maker paints a selection, a stroke goes through it, and the
    // selection is cleared again.
    runTool(9, 255, 0, 0, 0, "");
    runLine(10, 10, 30, 18, 5, [](int x, int y, int) {
        CVL_SetMaskMakerOn();
        CVL_DrawDabGrit(x, y, 0, 0, 0);
    });
    runLine(2, 12, 38, 16, 8, [](int x, int y, int) { CVL_DrawDabGrit(x, y, 220 << 8, 40 << 8, 200 << 8); });
    saved();
    CVL_ClearMask(0, 0, 0);
    CVL_Undo();
    CVL_Redo();

    // A merge of layer 3 into 2, and own filters on layer 2.
    CVL_SetLayer(2);
    CVL_MergeLayer(3, 2);
    saved();
    // Effects of each family on layer 2 (blur, tone, own filter, artistic,
    // distortion, generator) and a filter script.
    std::snprintf(script, sizeof script, "%s/swap.lua", dir.c_str());
    if (FILE* f = std::fopen(script, "w")) {
        std::fputs("for y = 0, height - 1 do for x = 0, width - 1 do\n"
                   "  local r, g, b = get_rgb(x, y) set_rgb(x, y, b, g, r)\nend end\n", f);
        std::fclose(f);
    }
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    static const char* const kEffects[] = {"Gaussian Blur", "Brightness and Contrast", "Value Blur",
                                           "Oil Paint", "Offset", "Perlin Noise", "Lua Filter"};
    for (const char* name : kEffects)
        CVL_IPLImageProcess(0, name, 3, 500, 400, 300, 200, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 100, 50,
                            name[0] == 'L' ? script : "");
    CVL_IPLFreeSrcBuffer32();
    CVL_IPLFreeDstBuffer32();
    saved();

    // Undo twice, redo once.
    CVL_Undo();
    CVL_Undo();
    CVL_Redo();

    // The page saved and read back into layer 3.
    CVL_SavePageToFileRGB32(page, ".png", 72);
    if (CVL_ReadFromFile(page)) {
        CVL_SetLayer(3);
        CVL_SetInNewRGBA();
        saved();
    }
}

}  // namespace cvltest
