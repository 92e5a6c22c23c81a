// The undo history: steps, the back buffer and the memory budget.
#pragma once
#include <cstdint>

namespace cvl {

constexpr int32_t kMaxUndoLevels = 500;

bool canUndo();
bool canRedo();
// Number of records among all 500 that hold a block.
int32_t historyStepCount();
// Drops redo steps, then the oldest undo steps, until `kilobytes` are released.
void reduceUndo(int32_t kilobytes);
// The memory give-back the allocators call when the system refuses a block:
// reduces the history by about `bytes` and answers whether anything changed.
// With `redoByCount` a nonzero redo count counts as steps to give, otherwise a
// redo step that can be taken.
bool giveBackHistory(int64_t bytes, bool redoByCount);
// Empties the history and refills the back buffer from the current layer.
void clearUndo();
// Copies a slot and the mask into the back buffer (unless paused).
void saveUndoBackBuffer(int32_t layer);
// Makes a layer current and takes it into the back buffer.
void selectLayer(int32_t layer);
// Recomputes the budget from free memory when it is automatic.
void recomputeAutoBudget();
// Empties strokeExtents.
void emptyStrokeExtents();
// Marks the whole canvas as changed since the last save.
void invalidateWholeCanvas();

// Records the rectangle changed since the last save as a new step and
// refreshes the back buffer from the layer and the mask.
void saveUndoBuffer(bool savePixels, bool saveMask);
void undo();
void redo();
// Clears the history and sets the level count (capped at 500); returns it.
int32_t setUndoLevels(int32_t levels);
// A fixed budget of mb megabytes, or with 0 the automatic budget.
int32_t setUndoBudgetMB(int32_t mb);

// Selects the layer a step was saved from when it is not the current one.
// False when that layer no longer has pixels (the step's pixels are then
// left alone, so they are never exchanged with an unrelated layer).
bool selectStepLayer(int32_t record);
// Exchanges record `record`'s content with the current layer (and the mask):
// the record's blocks go into the layer at its rectangle, the back buffer's
// rectangle goes into the record, and the layer's rectangle into the back buffer.
void exchangeStepPixels(int32_t record);
void exchangeStepMask(int32_t record);

}  // namespace cvl
