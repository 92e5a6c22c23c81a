/*
 * zoom_views: one canvas rendered three ways by CVL_Render.
 *
 *   view-1x.png     the whole canvas at 1:1           (CVL_SetScale(1, 1.0))
 *   view-4x.png     a 40 x 30 area magnified 4 times   (CVL_SetScale(4, 1.0))
 *   view-small.png  the whole canvas at a quarter      (CVL_SetScale(1, 4.0))
 *
 * The canvas holds four coloured quadrants and a transparent hole, so the
 * views show where every canvas pixel lands and the renderer's checkerboard.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvlib.h"

enum { W = 160, H = 120 };

/* Renders (x, y, w, h) of the canvas into a view of outW x outH and writes it
   as a PNG. The view is BGR24 (blue first), so it is turned into RGB24. */
static int writeView(const char *path, int scale, float scaleF, int x, int y, int w, int h, int outW, int outH) {
    size_t bytes = (size_t)outW * outH * 3, i;
    uint8_t *view = calloc(1, bytes);
    int ok = 0;
    if (!view) return 0;
    CVL_SetScale(scale, scaleF);
    CVL_SetViewSize(outW, outH); /* the most columns and rows one render may write */
    CVL_Render(view, outW * 3, x, y, w, h);
    for (i = 0; i < bytes; i += 3) { /* BGR to RGB */
        uint8_t t = view[i];
        view[i] = view[i + 2];
        view[i + 2] = t;
    }
    ok = CVL_WriteToFileRGB24(view, outW, outH, path, ".png", 72) != 0;
    free(view);
    return ok;
}

int main(void) {
    static uint8_t image[W * H * 4];
    int x, y, ok = 1;

    CVL_IPLInit();
    CVL_CreateImage(NULL, W, H, 64, 0);
    CVL_CreateLayer(2, W, H); /* no background: the hole shows the checkerboard */
    CVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    for (y = 0; y < H; ++y)
        for (x = 0; x < W; ++x) {
            uint8_t *p = image + (y * W + x) * 4;
            int right = x >= W / 2, bottom = y >= H / 2;
            p[0] = (uint8_t)(right ? 240 : 20);   /* red on the right */
            p[1] = (uint8_t)(bottom ? 200 : 40);  /* green below */
            p[2] = (uint8_t)(!right && !bottom ? 220 : 30);
            p[3] = (uint8_t)((x >= 60 && x < 100 && y >= 45 && y < 75) ? 0 : 255); /* a transparent hole */
        }
    CVL_LoadRGBA32Layer(image, W * 4, 2, 0, 0, W, H, 0);
    CVL_SetLayer(2); /* nothing renders without a current layer */

    ok &= writeView("view-1x.png", 1, 1.0f, 0, 0, W, H, W, H);
    ok &= writeView("view-4x.png", 4, 1.0f, 50, 35, 40, 30, 160, 120); /* around the hole's corner */
    ok &= writeView("view-small.png", 1, 4.0f, 0, 0, W, H, W / 4, H / 4);
    printf("view-1x.png %dx%d, view-4x.png 160x120 (canvas 50,35 .. 90,65), view-small.png %dx%d\n", W, H,
           W / 4, H / 4);

    CVL_DeleteImage();
    CVL_IPLExit();
    return ok ? 0 : 1;
}
