/*
 * compose_modes: three images composed as layers with blend modes, one of
 * them loaded through a round selection mask.
 *
 *   slot 1  a grey-to-white gradient (the background, always opaque)
 *   slot 2  a red band in "Multiply": it darkens what lies below
 *   slot 3  a blue square in "Screen": it lightens, and a round mask lets it
 *           in only inside a circle
 *
 * Writes composed.png.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvlib.h"

enum { W = 240, H = 160 };

static void fill(uint8_t *px, int x0, int y0, int x1, int y1, int r, int g, int b, int a) {
    int x, y;
    for (y = y0; y < y1; ++y)
        for (x = x0; x < x1; ++x) {
            uint8_t *p = px + ((size_t)y * W + x) * 4; /* RGBA32: bytes red, green, blue, alpha */
            p[0] = (uint8_t)r, p[1] = (uint8_t)g, p[2] = (uint8_t)b, p[3] = (uint8_t)a;
        }
}

int main(void) {
    uint8_t *image = calloc((size_t)W * H, 4);
    uint8_t *mask = malloc((size_t)W * H * 3);
    int x, y;
    if (!image || !mask) return 1;

    CVL_IPLInit();
    CVL_CreateImage(NULL, W, H, 64, 0);
    CVL_CreateLayer(1, W, H);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_CreateLayer(2, W, H);
    CVL_SetLayerOptions(2, 1, 0, 100, "Multiply");
    CVL_CreateLayer(3, W, H);
    CVL_SetLayerOptions(3, 1, 0, 100, "Screen");

    /* Slot 1: a gradient from grey (128) on the left to white on the right. */
    for (x = 0; x < W; ++x) {
        int v = 128 + 127 * x / (W - 1);
        fill(image, x, 0, x + 1, H, v, v, v, 255);
    }
    CVL_LoadRGBA32Layer(image, W * 4, 1, 0, 0, W, H, 0);

    /* Slot 2: a red band across the middle; the rest stays transparent. */
    memset(image, 0, (size_t)W * H * 4);
    fill(image, 0, 60, W, 100, 220, 60, 60, 255);
    CVL_LoadRGBA32Layer(image, W * 4, 2, 0, 0, W, H, 0);

    /* Slot 3, through the mask: black selects, white protects (RGB24 grey). */
    for (y = 0; y < H; ++y)
        for (x = 0; x < W; ++x) {
            int dx = x - 160, dy = y - 80;
            memset(mask + ((size_t)y * W + x) * 3, dx * dx + dy * dy <= 40 * 40 ? 0 : 255, 3);
        }
    CVL_LoadMask(mask, W * 3, W, H);
    memset(image, 0, (size_t)W * H * 4);
    fill(image, 100, 20, 220, 140, 0, 0, 200, 255);
    CVL_SetLayer(3);
    CVL_LoadRGBA32(image, W * 4, 1); /* apply-mask 1: only the circle takes the square */
    CVL_ClearMask(0, 0, 0);          /* everything selected again */

    CVL_SavePageToFileRGB32("composed.png", ".png", 72);
    printf("composed.png: %d x %d; Multiply band, Screen square inside a round mask\n", W, H);
    printf("merged colour at (160, 80): 0x%08X (0xAARRGGBB)\n", (unsigned)CVL_GetColorAtMerged(160, 80));

    free(image);
    free(mask);
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}
