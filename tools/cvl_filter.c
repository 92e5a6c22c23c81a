/* cvl filter: runs a Lua filter script on an image file. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvlib.h"
#include "cvl_common.h"

/* Runs a Lua script as a filter over one image and saves the result. The arguments are parsed in
   full before the engine starts; the picture then goes onto a single layer, the script works on
   that layer, and the pixels are read back and written with or without alpha, depending on the
   extension of the output name. Success of the script is judged by the engine's last-error string
   alone, so it must be cleared just before the run and tested before anything touches the output
   file. */
static void help(void) {
    printf("usage: cvl filter SCRIPT IN OUT [--slider1 N ... --slider6 N] [--flag1 ... --flag6]\n"
           "                  [--style1 N] [--style2 N] [--variant N] [--start-dir DIR]\n"
           "\n"
           "Runs the Lua filter SCRIPT over the picture IN and writes the result to OUT in\n"
           "the format of its extension. Sliders are in tenths of a percent (0..1000; the\n"
           "script sees sliderValN = N x 0.001), styles count from 0 (the script sees\n"
           "styleValN + 1), flags are off unless given. A script that records a paint\n"
           "script writes DIR/scripts/luapaint.srp (DIR is the current folder unless\n"
           "--start-dir is given; the scripts folder must exist). Ctrl-C stops a\n"
           "running script; its failure is printed and nothing is written.\n");
}

/* Reads an integer option value; 0 when it is not one. */
static int int_value(const char *text, int *out) {
    char *end;
    /* An empty string would pass the *end test, since strtol stops at its NUL, so *text is tested
       as well. The limits keep the cast to int within range. */
    long v = strtol(text, &end, 10);
    if (!*text || *end || v < -2147483647L || v > 2147483647L) return 0;
    *out = (int)v;
    return 1;
}

int cvl_filter(int argc, char **argv) {
    int sliders[6] = {0}, flags[6] = {0}, styles[2] = {0}, variant = 0, i, width, height, ok;
    const char *paths[3] = {NULL, NULL, NULL}, *startDir = "./";
    char ext[16], dirBuf[4096];
    int npaths = 0;
    uint8_t *pixels;
    /* Options and paths may come in any order; only the order of the three paths among themselves
       matters. A negative value such as "-5" is consumed with its option and so never reaches the
       unknown option test. */
    for (i = 0; i < argc; ++i) {
        const char *a = argv[i];
        int n;
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
            help();
            return 0;
        }
        if (strncmp(a, "--slider", 8) == 0 && a[8] >= '1' && a[8] <= '6' && !a[9]) {
            if (i + 1 >= argc || !int_value(argv[i + 1], &n)) return cvl_usage_error("--sliderN needs a number");
            sliders[a[8] - '1'] = n;
            ++i;
        } else if (strncmp(a, "--style", 7) == 0 && (a[7] == '1' || a[7] == '2') && !a[8]) {
            if (i + 1 >= argc || !int_value(argv[i + 1], &n)) return cvl_usage_error("--styleN needs a number");
            styles[a[7] - '1'] = n;
            ++i;
        } else if (strncmp(a, "--flag", 6) == 0 && a[6] >= '1' && a[6] <= '6' && !a[7]) {
            flags[a[6] - '1'] = 1;
        } else if (strcmp(a, "--variant") == 0) {
            if (i + 1 >= argc || !int_value(argv[i + 1], &variant)) return cvl_usage_error("--variant needs a number");
            ++i;
        } else if (strcmp(a, "--start-dir") == 0) {
            if (i + 1 >= argc) return cvl_usage_error("--start-dir needs a folder");
            startDir = argv[++i];
        } else if (a[0] == '-' && a[1]) {
            fprintf(stderr, "cvl filter: unknown option %s\n", a);
            return 2;
        } else {
            /* Refused before a fourth path could be stored past the end of paths. A lone "-" also
               arrives here, because the option test above wants a second character. */
            if (npaths == 3) return cvl_usage_error("filter takes SCRIPT, IN and OUT");
            paths[npaths++] = a;
        }
    }
    if (npaths != 3) return cvl_usage_error("filter needs SCRIPT, IN and OUT");
    if (!*cvl_extension(paths[2], ext, sizeof ext)) return cvl_usage_error("OUT needs an extension");
    /* The engine appends "scripts/luapaint.srp" to the start folder as it is. */
    snprintf(dirBuf, sizeof dirBuf, "%s%s", startDir,
             (*startDir && startDir[strlen(startDir) - 1] == '/') ? "" : "/");

    CVL_IPLInit();
    CVL_CalculateAlphaSmoothLum4Values();
    /* The folder always ends in a slash by now: "out" has become "out/", and the default "./" is
       unchanged. */
    CVL_SetStartDir(dirBuf);
    if (!CVL_ReadFromFile(paths[1])) {
        fprintf(stderr, "cvl filter: cannot read %s: missing or not an image\n", paths[1]);
        return 1;
    }
    /* Size first, deletion later: the loaded picture is dropped once it has been set into layer 1. */
    width = CVL_GetNewRGBAWidth();
    height = CVL_GetNewRGBAHeight();
    CVL_CreateImage(NULL, width, height, 64, 0);
    if (!CVL_CreateLayer(1, width, height)) return cvl_fail("filter");
    CVL_ClearLayer(1, 0, 0, 0, 0);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    CVL_SetInNewRGBA();
    CVL_DeleteNewRGBA();
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();

    /* The call below has no result that is looked at, so a stale message would be read as a
       failure of this script. */
    CVL_SetLastError("");
    CVL_LuaFilterRun(paths[0], variant, sliders[0], sliders[1], sliders[2], sliders[3], sliders[4], sliders[5],
                     styles[0], styles[1], flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]);
    if (*CVL_GetLastError()) {
        /* The script's error has been shown on standard error already. */
        CVL_DeleteImage();
        CVL_IPLExit();
        return 1;
    }
    /* The cast makes the whole product size_t, so a large picture does not overflow int. */
    pixels = malloc((size_t)width * height * 4);
    if (!pixels) {
        CVL_DeleteImage();
        return cvl_fail("filter: no memory for the result");
    }
    CVL_GetRGBA32(pixels, width * 4);
    /* Done only after the script has succeeded, so a failing script leaves an earlier OUT in
       place. With the old file gone, a file found after the write is the new one. */
    remove(paths[2]);
    if (!strcmp(ext, ".png") || !strcmp(ext, ".tga") || !strcmp(ext, ".tif") || !strcmp(ext, ".psd")) {
        ok = CVL_WriteToFileRGBA32(pixels, width, height, paths[2], ext, 72);
    } else {
        /* Formats without alpha take red, green and blue. */
        size_t n = (size_t)width * height, p;
        /* Packs four bytes a pixel into three within the same buffer. Going forwards is what makes
           this work, as the target never runs ahead of the source: pixel 1 moves from bytes 4..6
           to 3..5. Those ranges overlap, hence memmove. Alpha is dropped without blending. */
        for (p = 0; p < n; ++p) memmove(pixels + p * 3, pixels + p * 4, 3);
        ok = CVL_WriteToFileRGB24(pixels, width, height, paths[2], ext, 72);
    }
    free(pixels);
    /* The file is checked only if the writer reported success; both must hold. */
    ok = ok && cvl_file_written(paths[2]);
    if (!ok) {
        CVL_DeleteImage();
        return cvl_fail("filter: writing the result");
    }
    printf("%s: %d x %d filtered by %s\n", paths[2], width, height, paths[0]);
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}
