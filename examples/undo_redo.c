/*
 * undo_redo: two strokes recorded as two undo steps, undone and redone.
 *
 * Writes both.png (two strokes), undone.png (the second stroke undone) and
 * redone.png (it is back), and prints the history's counts at each step.
 */
#include <stdio.h>

#include "corvlib.h"

enum { W = 160, H = 120 };

/* A straight stroke of round dabs from (x0, y) to (x1, y), through the paint
   layer, committed and recorded as one step. */
static void stroke(int x0, int x1, int y, int r, int g, int b) {
    int x;
    CVL_CreatePaintLayer(100, 100, "Normal");
    for (x = x0; x <= x1; x += 3) CVL_DrawDabGrit(x, y, r << 8, g << 8, b << 8);
    CVL_MergePaintLayer(CVL_GetLayerNum());
    CVL_SaveUndoBuffer(1, 1); /* the rectangle the dabs touched, as it was before */
}

static void report(const char *when) {
    printf("%-12s undo %d, redo %d, steps %d\n", when, CVL_CanUndo(), CVL_CanRedo(), CVL_GetUndoCount());
}

int main(void) {
    CVL_IPLInit();
    CVL_CreateImage(NULL, W, H, 64, 0);
    CVL_CreateLayer(1, W, H);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_CreateLayer(2, W, H);
    CVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    CVL_SetLayer(2);       /* also snapshots the layer for the history */
    CVL_SetUndoLevels(8);  /* at most 8 steps ... */
    CVL_SetUndoMB(16);     /* ... within 16 MB */

    CVL_SetSize(16);
    CVL_SetTool(1.0f, 0, 0, 0, 40, 0, 12, 0, 0, 0, 0, 0, 0, "", "", 0);
    CVL_SetDensity(256);
    CVL_SetAlpha(100);

    report("start");
    stroke(20, 140, 40, 200, 30, 30); /* red, the first step */
    stroke(20, 140, 80, 30, 60, 200); /* blue, the second step */
    report("two strokes");
    CVL_SavePageToFileRGB32("both.png", ".png", 72);

    CVL_Undo();
    report("undone");
    CVL_SavePageToFileRGB32("undone.png", ".png", 72);

    CVL_Redo();
    report("redone");
    CVL_SavePageToFileRGB32("redone.png", ".png", 72);

    CVL_DeletePaintLayer();
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}
