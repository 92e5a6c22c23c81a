/*
 * cvl record: paints one brush stroke across a canvas and records it as an
 * animated GIF, adding a frame of the rendered view every N dabs.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvlib.h"
#include "cvl_common.h"

/* Renders the canvas and adds it to the open GIF as one frame. */
static void addFrame(uint8_t *view, uint8_t *rgb, int w, int h) {
    size_t i, bytes = (size_t)w * h * 3;
    CVL_Render(view, w * 3, 0, 0, w, h);
    /* The view comes as blue, green, red and the GIF writer takes red, green, blue, so the outer
       two bytes change places. */
    for (i = 0; i < bytes; i += 3) {
        rgb[i] = view[i + 2];
        rgb[i + 1] = view[i + 1];
        rgb[i + 2] = view[i];
    }
    CVL_WriteGIF_RGB24(rgb, w, h);
}

int cvl_record(int argc, char **argv) {
    const char *out = NULL;
    int w = 160, h = 120, every = 4, delay = 40, size = 14, i, n, frames = 0, rc = 0;
    uint8_t *view, *rgb;
    for (i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            printf("usage: cvl record OUT.gif [--size WxH] [--every N] [--delay MS]\n"
                   "Paints a brush stroke across the canvas (160x120 by default) and records it\n"
                   "as an animated GIF: a frame of the rendered view every N dabs (4 by default),\n"
                   "each shown for MS milliseconds (40 by default), then the finished stroke.\n");
            return 0;
        } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 4000 || h > 4000)
                return cvl_usage_error("--size takes WxH, from 16x16 to 4000x4000");
        } else if (strcmp(argv[i], "--every") == 0 && i + 1 < argc) {
            every = atoi(argv[++i]);
            /* atoi gives 0 for text that is not a number, which the lower limit rejects. */
            if (every < 1 || every > 10000) return cvl_usage_error("--every takes a number of dabs from 1");
        } else if (strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
            delay = atoi(argv[++i]);
            if (delay < 10 || delay > 60000) return cvl_usage_error("--delay takes milliseconds, 10 to 60000");
        } else if (argv[i][0] == '-' || out) {
            return cvl_usage_error("unknown argument to record");
        } else {
            out = argv[i];
        }
    }
    if (!out) return cvl_usage_error("record needs the path of the GIF to write");
    view = calloc(1, (size_t)w * h * 3);
    rgb = malloc((size_t)w * h * 3);
    /* One path serves either failure, since free accepts NULL. */
    if (!view || !rgb) {
        free(view);
        free(rgb);
        return cvl_usage_error("not enough memory for the view");
    }
    CVL_IPLInit();
    CVL_CalculateAlphaSmoothLum4Values();
    /* A fixed seed starts the engine's random numbers at the same point on each run. */
    CVL_SetRandomSeed(7);
    CVL_CreateImage(NULL, w, h, 64, 0);
    CVL_CreateLayer(0, w, h);
    CVL_CreateLayer(1, w, h);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    CVL_SetViewSize(w, h);
    CVL_SetSize(size);
    CVL_SetTool(1.0f, 0, 0, 0, 40, 0, 12, 0, 100, 0, 0, 0, 0, "", "", 0);
    CVL_SetDensity(256);
    CVL_SetAlpha(100);
    CVL_CreateGIF(out, delay, NULL);
    /* Taken before the first dab, so the animation opens on the untouched canvas. */
    addFrame(view, rgb, w, h);
    ++frames;
    /* A wave from the left edge to the right, a dab every third of the size. */
    n = (w - 2 * size) * 3 / size;
    /* At the default width of 160, n is 132 * 3 / 14 = 28, so 29 dabs are drawn and t runs from 0
       to 1 inclusive. */
    for (i = 0; i <= n; ++i) {
        const double t = (double)i / n;
        /* Keeps one brush size free at both sides: x runs from 14 to 146 by default. */
        const int x = size + (int)(t * (w - 2 * size));
        /* One full sine wave about the middle, a quarter of the height each way: at height 120, y
           stays between 30 and 90. */
        const int y = h / 2 + (int)(sin(t * 6.2831853) * h / 4);
        CVL_DrawDabGrit(x, y, (30 + (int)(t * 200)) << 8, 60 << 8, (220 - (int)(t * 150)) << 8);
        /* i + 1 is the number of dabs drawn so far. With the defaults, frames follow dabs 4, 8 and
           so on to 28: seven, or nine with the first and last. */
        if ((i + 1) % every == 0) {
            addFrame(view, rgb, w, h);
            ++frames;
        }
        cvl_progress("record", i + 1, n + 1);
    }
    /* Added whatever the count, so the finished stroke is shown even when the last dabs do not
       fill a group of N. */
    addFrame(view, rgb, w, h);
    ++frames;
    /* The GIF is closed before the file is checked, and a failed close skips the check. */
    if (!CVL_CloseGIF() || !cvl_file_written(out))
        rc = cvl_fail("record: writing the GIF");
    else
        printf("%s: %d frames of %dx%d, %d ms each\n", out, frames, w, h, delay);
    CVL_DeleteImage();
    CVL_IPLExit();
    free(view);
    free(rgb);
    return rc;
}
