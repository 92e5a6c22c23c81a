/* cvl compose: images as layers, bottom first, flattened into one file. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvlib.h"
#include "cvl_common.h"

/* Sizes the entry table; the "too many images" message repeats the number as text, so change both
   together. */
#define MAX_IMAGES 270

/* One parsed layer argument. The arrays include the terminator, so a path may have 4095 characters
   and a mode 63. */
typedef struct {
    char path[4096];
    char mode[64];
    int opacity;
} LayerEntry;

/* Splits IMAGE[:MODE[:OPACITY]]; the mode may hold blanks ("Hard Light"). */
static int parse_entry(const char *arg, LayerEntry *entry) {
    /* The first colon ends the path, so a path cannot contain one. "a.png:Hard Light:60" gives
       that mode at 60 percent, and "a.png::60" leaves the mode at "Normal". */
    const char *first = strchr(arg, ':');
    size_t n = first ? (size_t)(first - arg) : strlen(arg);
    if (n == 0 || n >= sizeof entry->path) return 0;
    memcpy(entry->path, arg, n);
    entry->path[n] = 0;
    strcpy(entry->mode, "Normal");
    entry->opacity = 100;
    if (first) {
        const char *second = strchr(first + 1, ':');
        size_t m = second ? (size_t)(second - first - 1) : strlen(first + 1);
        if (m >= sizeof entry->mode) return 0;
        if (m > 0) {
            memcpy(entry->mode, first + 1, m);
            entry->mode[m] = 0;
        }
        if (second) {
            char *end;
            long v = strtol(second + 1, &end, 10);
            /* The whole rest of the argument must be a number from 0 to 100: "60%" is refused for
               its trailing sign, and a bare final colon for having no digits. */
            if (*end || end == second + 1 || v < 0 || v > 100) return 0;
            entry->opacity = (int)v;
        }
    }
    return 1;
}

static void help(void) {
    printf("usage: cvl compose OUT IMAGE[:MODE[:OPACITY]]...\n"
           "\n"
           "Loads each IMAGE as a layer, bottom first; the canvas takes the size of the\n"
           "first. MODE is a blend-mode name (\"Normal\" by default, e.g. \"Multiply\",\n"
           "\"Hard Light\", \"Alpha Shader\"), OPACITY a percentage (100 by default).\n"
           "The flattened page is written in the format of OUT's extension\n"
           "(png, jpg, bmp, tif, gif, tga, psd, pcx).\n");
}

/* Returns 0 on success or help, 2 for a bad argument or blend mode, and 1 when reading, layer
   creation or writing fails. */
int cvl_compose(int argc, char **argv) {
    /* The table takes over a megabyte (270 entries of about 4 KB), so it is static rather than on
       the stack. */
    static LayerEntry entries[MAX_IMAGES];
    char ext[16];
    int count = argc - 1, i, width, height, code;
    const char *out;
    if (argc >= 1 && strcmp(argv[0], "--help") == 0) {
        help();
        return 0;
    }
    if (argc < 2) return cvl_usage_error("compose needs OUT and at least one IMAGE");
    if (count > MAX_IMAGES) return cvl_usage_error("too many images (at most 270)");
    out = argv[0];
    if (!*cvl_extension(out, ext, sizeof ext)) return cvl_usage_error("OUT needs an extension");
    /* Every entry is parsed before the engine starts, so a malformed argument exits with nothing
       to undo. */
    for (i = 0; i < count; ++i)
        if (!parse_entry(argv[i + 1], &entries[i])) {
            fprintf(stderr, "cvl compose: cannot read layer \"%s\" (IMAGE[:MODE[:OPACITY]])\n", argv[i + 1]);
            return 2;
        }

    CVL_IPLInit();
    CVL_CalculateAlphaSmoothLum4Values();
    /* The first image is read before the canvas is created because its size becomes the canvas
       size. The loop does not read it again: it is still loaded when i is 0. */
    if (!CVL_ReadFromFile(entries[0].path)) {
        fprintf(stderr, "cvl compose: cannot read %s: missing or not an image\n", entries[0].path);
        return 1;
    }
    width = CVL_GetNewRGBAWidth();
    height = CVL_GetNewRGBAHeight();
    CVL_CreateImage(NULL, width, height, 64, 0);
    for (i = 0; i < count; ++i) {
        int slot = i + 1;
        if (i > 0 && !CVL_ReadFromFile(entries[i].path)) {
            fprintf(stderr, "cvl compose: cannot read %s: missing or not an image\n", entries[i].path);
            CVL_DeleteImage();
            return 1;
        }
        /* The mode is checked before its layer is created, so an unknown name is reported as a
           usage error rather than reaching CVL_SetLayerOptions. */
        code = cvl_blend_mode_code(entries[i].mode);
        if (code < 0) {
            fprintf(stderr, "cvl compose: unknown blend mode \"%s\"\n", entries[i].mode);
            CVL_DeleteImage();
            return 2;
        }
        if (!CVL_CreateLayer(slot, width, height)) {
            CVL_DeleteImage();
            return cvl_fail("compose");
        }
        /* The bottom image replaces the white background; the rest start clear. */
        if (slot == 1) CVL_ClearLayer(1, 0, 0, 0, 0);
        CVL_SetLayerOptions(slot, 1, 0, entries[i].opacity, entries[i].mode);
        /* Order matters here: the layer is made current, the loaded image is placed in it, and the
           image is released before the next one is read. */
        CVL_SetLayer(slot);
        CVL_SetInNewRGBA();
        CVL_DeleteNewRGBA();
        /* The total has one step more than there are images, for writing the page: three images
           show 1/4 to 3/4 here and 4/4 after the write. */
        cvl_progress("compose", i + 1, count + 1);
    }
    /* Resets the last error so that a message left by an earlier step is not reported as the cause
       of a failed write. */
    CVL_SetLastError("");
    /* From here on i holds the result of the write, not an index. */
    i = cvl_write_page(out, width, height);
    /* Called before the result is tested, so the bar's line is ended before an error message is
       printed. */
    cvl_progress("compose", count + 1, count + 1);
    if (!i) {
        CVL_DeleteImage();
        return cvl_fail("compose: writing the page");
    }
    printf("%s: %d x %d, %d layers\n", out, width, height, count);
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}
