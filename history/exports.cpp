// C exports of the undo history.
#include "core/engine.h"
#include "corvlib.h"
#include "history/history.h"

using namespace cvl;

// Thin C entry points that pass the host's calls to the history functions or read and set fields
// of the shared history state directly. Figures kept in kilobytes are handed out in whole
// megabytes, and truth values as 1 or 0.
CVL_EXPORT int32_t CVL_SetUndoLevels(int32_t levels) { return setUndoLevels(levels); }
CVL_EXPORT int32_t CVL_SetUndoMB(int32_t mb) { return setUndoBudgetMB(mb); }
CVL_EXPORT int32_t CVL_GetTotalUndoMemory(void) {
    // An automatic budget depends on the memory free at the moment, so it is worked out again
    // before it is reported.
    recomputeAutoBudget();
    return engine().history.undoBudgetKB / 1024;
}
CVL_EXPORT int32_t CVL_GetCurrentUndoMemory(void) { return engine().history.undoMemoryKB / 1024; }
CVL_EXPORT void CVL_PauseUndo(void) { engine().history.undoPaused = 1; }
CVL_EXPORT void CVL_ResumeUndo(void) { engine().history.undoPaused = 0; }
CVL_EXPORT int32_t CVL_InvalidateDirtyUndoCanvas(void) {
    invalidateWholeCanvas();
    return 1;
}
CVL_EXPORT void CVL_SaveUndoBackBuffer(int32_t layer) { saveUndoBackBuffer(layer); }
CVL_EXPORT void CVL_SetLayer(int32_t layer) { selectLayer(layer); }
// The back buffer's colour at (x, y) while there is a step to undo, else 0.
CVL_EXPORT int32_t CVL_GetColorAtHistory(int32_t x, int32_t y) {
    if (!canUndo()) return 0;
    return CVL_GetColorAtUnderLayer(x, y);
}CVL_EXPORT void CVL_SaveUndoBuffer(int32_t savePixels, int32_t saveMask) {
    // Just the low byte of each flag counts, so 1 or 255 means yes while 256 means no.
    saveUndoBuffer((savePixels & 0xFF) != 0, (saveMask & 0xFF) != 0);
}
CVL_EXPORT void CVL_Undo(void) { undo(); }
CVL_EXPORT void CVL_Redo(void) { redo(); }
CVL_EXPORT int32_t CVL_CanUndo(void) { return canUndo() ? 1 : 0; }
CVL_EXPORT int32_t CVL_CanRedo(void) { return canRedo() ? 1 : 0; }
CVL_EXPORT int32_t CVL_GetUndoCount(void) { return historyStepCount(); }
CVL_EXPORT int32_t CVL_GetRedoCount(void) { return engine().history.redoCount; }
CVL_EXPORT void CVL_ReduceUndo(int32_t kilobytes) { reduceUndo(kilobytes); }
CVL_EXPORT void CVL_ClearUndo(void) { clearUndo(); }
