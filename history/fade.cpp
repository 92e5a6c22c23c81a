// Fading the last step: its pixels are exchanged with the layer, as an undo
// would, while the history keeps its position.
#include "core/engine.h"
#include "history/history.h"

namespace cvl {

namespace {

int32_t startFade() {
    const HistoryState& h = engine().history;
    if (h.redoCount == 0) return 0;
    const int32_t r = h.redoCount + 1;
    if (r < 1 || r >= kUndoRecords) return 0;
    if (!selectStepLayer(r)) return 1;
    exchangeStepPixels(r);
    return 1;
}

}  // namespace

}  // namespace cvl

using namespace cvl;

CVL_EXPORT int32_t CVL_StartFade(void) { return startFade(); }
// The fade's amount and end are accepted and change nothing.
CVL_EXPORT void CVL_UpdateFade(int32_t /*amount*/) {}
CVL_EXPORT void CVL_EndFade(void) {}
