/*
 * cvl: the command-line host of the painting engine, written only against
 * the public header.
 *
 *   cvl demo [-o FILE] [--size WxH]   build the demo canvas
 *   cvl info                          the library's version
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvlib.h"

/* The result is the process exit code: 2 when usage is shown because of a mistake, 0 when it was
   asked for. */
static int usage(FILE *to) {
    fprintf(to,
            "usage: cvl demo [-o FILE] [--size WxH]\n"
            "       cvl info\n");
    return to == stderr ? 2 : 0;
}

/* The engine's message is read at the time of this call, so call it straight after the failing
   step, before another engine call can replace the text. */
static int fail(const char *what) {
    fprintf(stderr, "cvl: %s: %s\n", what, CVL_GetLastError());
    return 1;
}

/* Receives the arguments after the word "demo" and returns the exit code: 0 for success or help, 1
   for an engine failure, 2 for a bad argument. */
static int demo(int argc, char **argv) {
    int width = 640, height = 480, i;
    const char *out = NULL;
    for (i = 0; i < argc; ++i) {
        /* An option that needs a value matches only if another argument follows, so a trailing
           "-o" falls through to the unknown-argument branch. */
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            /* Both numbers must convert and be at least 1: "800x600" passes, while "800x" converts
               one number and is refused. */
            if (sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
                fprintf(stderr, "cvl demo: --size takes WxH\n");
                return 2;
            }
        } else if (strcmp(argv[i], "--help") == 0) {
            printf("usage: cvl demo [-o FILE] [--size WxH]\n"
                   "Builds the demo canvas: a background and two layers.\n");
            return 0;
        } else {
            fprintf(stderr, "cvl demo: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    CVL_IPLInit();
    CVL_CreateImage(NULL, width, height, 256, 0);
    /* Layers are created from the bottom up, and each must exist before its options are set. Only
       a result of exactly 1 counts as success. */
    if (CVL_CreateLayer(1, width, height) != 1) return fail("background");
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    if (CVL_CreateLayer(2, width, height) != 1) return fail("layer 2");
    CVL_SetLayerOptions(2, 1, 0, 100, "Multiply");
    if (CVL_CreateLayer(3, width, height) != 1) return fail("layer 3");
    CVL_SetLayerOptions(3, 1, 0, 60, "Screen");
    /* CVL_Clear is given no layer number, unlike CVL_ClearLayer after it, so layer 2 is made
       current first. */
    CVL_SetLayer(2);
    CVL_Clear(230, 180, 90, 255);
    CVL_ClearLayer(3, 40, 90, 200, 128);
    printf("canvas %d x %d, %d layers (background, \"Multiply\", \"Screen\" at 60 %%)\n", width,
           height, CVL_GetLayerCount() );
    printf("current layer %d, undo memory %d MB of %d MB\n", CVL_GetLayerNum(),
           CVL_GetCurrentUndoMemory(), CVL_GetTotalUndoMemory());
    if (out) printf("(no picture written to %s yet: the file writers are not built)\n", out);
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2) return usage(stderr);
    /* Skips the program name and the command, so demo sees its own options from index 0. */
    if (strcmp(argv[1], "demo") == 0) return demo(argc - 2, argv + 2);
    if (strcmp(argv[1], "info") == 0) {
        /* Needs no engine start, as it prints just the version constant. */
        printf("corvlib %s\n", CORVLIB_VERSION_STRING);
        return 0;
    }
    /* Requested help goes to stdout with exit code 0; an unknown command prints the same text to
       stderr and exits with 2. */
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) return usage(stdout);
    fprintf(stderr, "cvl: unknown command %s\n", argv[1]);
    return usage(stderr);
}
