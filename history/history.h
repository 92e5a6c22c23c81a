// The undo history: steps, the back buffer and the memory budget.
#pragma once
#include <cstdint>

namespace cvl {

bool canUndo();
bool canRedo();
// Number of records among all 500 that hold a block.
int32_t historyStepCount();
// Drops redo steps, then the oldest undo steps, until `kilobytes` are released.
void reduceUndo(int32_t kilobytes);
// Empties the history and refills the back buffer from the current layer.
void clearUndo();
// Copies a slot and the mask into the back buffer (unless paused).
void saveUndoBackBuffer(int32_t layer);
// Recomputes the budget from free memory when it is automatic.
void recomputeAutoBudget();
// Empties strokeExtents.
void emptyStrokeExtents();

}  // namespace cvl
