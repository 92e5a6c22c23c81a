/*
 * read_write_files: pictures out to files and back in.
 *
 *   1. a host RGBA32 buffer written as PNG and TGA (CVL_WriteToFileRGBA32)
 *   2. the PNG read back into the incoming-image buffer (CVL_ReadFromFile),
 *      checked, and loaded into a layer (CVL_SetInNewRGBA)
 *   3. the page (all visible layers merged) saved as PNG, JPEG and BMP
 *
 * Writes tile.png, tile.tga, page.png, page.jpg, page.bmp.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvlib.h"

enum { W = 96, H = 64 };

int main(void) {
    static uint8_t tile[W * H * 4], back[W * H * 4];
    int x, y, w, h;

    CVL_IPLInit();
    CVL_CreateImage(NULL, W, H, 32, 0);
    CVL_CreateLayer(1, W, H);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_CreateLayer(2, W, H);
    CVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    CVL_SetLayer(2);

    /* 1. A tile: a teal disc, transparent around it. */
    for (y = 0; y < H; ++y)
        for (x = 0; x < W; ++x) {
            uint8_t *p = tile + (y * W + x) * 4;
            int dx = x - W / 2, dy = y - H / 2, in = dx * dx + dy * dy < 28 * 28;
            p[0] = 20, p[1] = 150, p[2] = 140, p[3] = (uint8_t)(in ? 255 : 0);
        }
    if (!CVL_WriteToFileRGBA32(tile, W, H, "tile.png", ".png", 72) ||
        !CVL_WriteToFileRGBA32(tile, W, H, "tile.tga", ".tga", 72)) {
        fprintf(stderr, "writing failed: %s\n", CVL_GetLastError());
        return 1;
    }

    /* 2. Back in: decoded into the incoming-image buffer first. */
    if (!CVL_ReadFromFile("tile.png")) {
        fprintf(stderr, "reading failed: %s\n", CVL_GetLastError());
        return 1;
    }
    w = CVL_GetNewRGBAWidth(), h = CVL_GetNewRGBAHeight();
    CVL_GetNewRGBA32(back);
    printf("tile.png: %d x %d, %s, %s\n", w, h, CVL_IsNewRGBA32Transparent() ? "with transparency" : "opaque",
           memcmp(back, tile, sizeof tile) == 0 ? "the same bytes as written" : "DIFFERENT bytes");
    CVL_SetInNewRGBA(); /* into the current layer at (0, 0) */
    CVL_DeleteNewRGBA();

    /* 3. The page: white background with the disc on top. */
    CVL_SavePageToFileRGB32("page.png", ".png", 300);
    CVL_SavePageToFileRGB24("page.jpg", ".jpg", 300);
    CVL_SavePageToFileRGB24("page.bmp", ".bmp", 300);
    printf("page.png: %d x %d at %d dpi\n", CVL_GetWidthFromPNG("page.png"), CVL_GetHeightFromPNG("page.png"),
           CVL_GetDPIFromFile("page.png"));

    CVL_DeleteImage();
    CVL_IPLExit();
    return memcmp(back, tile, sizeof tile) == 0 && w == W && h == H ? 0 : 1;
}
