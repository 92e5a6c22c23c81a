// C exports of the undo history.
#include "core/engine.h"
#include "history/history.h"

using namespace cvl;

CVL_EXPORT int32_t CVL_CanUndo(void) { return canUndo() ? 1 : 0; }
CVL_EXPORT int32_t CVL_CanRedo(void) { return canRedo() ? 1 : 0; }
CVL_EXPORT void CVL_ReduceUndo(int32_t kilobytes) { reduceUndo(kilobytes); }
CVL_EXPORT void CVL_ClearUndo(void) { clearUndo(); }
CVL_EXPORT void CVL_SaveUndoBackBuffer(int32_t layer) { saveUndoBackBuffer(layer); }

CVL_EXPORT int32_t CVL_GetTotalUndoMemory(void) {
    recomputeAutoBudget();
    return engine().history.undoBudgetKB / 1024;
}
CVL_EXPORT int32_t CVL_GetCurrentUndoMemory(void) { return engine().history.undoMemoryKB / 1024; }
