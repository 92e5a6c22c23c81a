/* A host built against the installed library: paints one dab and checks it. */
#include <stdio.h>

#include "corvlib.h"

int main(void) {
    uint8_t px[4 * 32 * 32];
    CVL_CreateImage(NULL, 32, 32, 64, 0);
    CVL_CreateLayer(2, 32, 32);
    CVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    CVL_SetLayer(2);
    CVL_SetSize(9);
    CVL_SetTool(1.0f, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, "", "", 0);
    CVL_SetAlpha(100);
    CVL_SetDensity(256);
    CVL_DrawDabGrit(16, 16, 65535, 0, 0);
    CVL_GetRGBA32Layer(px, 32 * 4, 2);
    CVL_DeleteImage();
    const uint8_t *c = px + (16 * 32 + 16) * 4;
    printf("corvlib %s: centre %u %u %u %u\n", CORVLIB_VERSION_STRING, c[0], c[1], c[2], c[3]);
    return c[0] > 200 && c[3] > 200 && px[3] == 0 ? 0 : 1;
}
