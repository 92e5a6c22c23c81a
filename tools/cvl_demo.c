/* cvl demo: paints the demo picture through the engine alone. */
#include <stdio.h>
#include <string.h>

#include "corvlib.h"
#include "cvl_common.h"

int cvl_demo(int argc, char **argv) {
    int width = 640, height = 480, i;
    const char *out = "demo.png";
    for (i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 64 || height < 64 ||
                width > 10000 || height > 10000)
                return cvl_usage_error("--size takes WxH, each 64..10000");
        } else if (strcmp(argv[i], "--help") == 0) {
            printf("usage: cvl demo [-o FILE] [--size WxH]\n"
                   "Paints the demo picture into FILE (demo.png by default).\n");
            return 0;
        } else {
            return cvl_usage_error("unknown argument to demo");
        }
    }
    CVL_IPLInit();
    CVL_CreateImage(NULL, width, height, 256, 0);
    if (CVL_CreateLayer(1, width, height) != 1) return cvl_fail("demo");
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    if (CVL_CreateLayer(2, width, height) != 1) return cvl_fail("demo");
    CVL_SetLayerOptions(2, 1, 0, 100, "Multiply");
    CVL_SetLayer(2);
    CVL_Clear(230, 180, 90, 255);
    if (!cvl_write_page(out, width, height)) return cvl_fail("demo: writing the page");
    printf("%s: %d x %d\n", out, width, height);
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}
