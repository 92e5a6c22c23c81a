// The history group of the engine state: the back buffer (record 0) and the
// undo steps (records 1..500).
#pragma once
#include <cstdint>

namespace cvl {

constexpr int kUndoRecords = 501;

struct UndoRecord {
    uint16_t* pixels = nullptr;
    uint16_t* mask = nullptr;
    uint8_t maskEnabled = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct HistoryState {
    UndoRecord undoRecords[kUndoRecords];
    int32_t undoLayerIndex[kUndoRecords] = {};
    int32_t undoMemoryKB = 0;
    int32_t undoLevels = 0;
    int32_t redoCount = 0;
    int32_t undoBudgetKB = 0;
    uint8_t undoBudgetAuto = 0;
    uint8_t undoPaused = 0;
    // Rectangle touched by the dabs since the last save point.
    int32_t strokeLeft = 0, strokeTop = 0, strokeRight = 0, strokeBottom = 0;
};

}  // namespace cvl
