/* cvl effect: one named effect of the engine run on an image file. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "corvlib.h"
#include "cvl_common.h"
#include "cvl_effects.h"

/* Runs one named engine effect over an image file, or lists the known effect names with their
   built state. The main path parses options, loads the input onto a single layer, runs the engine
   between allocating and freeing its 32-bit buffers, and writes the canvas out. The engine reports
   through a last-error string, so that string is cleared before a run and compared afterwards with
   the prefix below, which tells an unbuilt effect from any other message. The listing applies the
   same test to each name on a 1 x 1 canvas, between engine start-up and shutdown. */
static const char kNotBuilt[] = "Effect not built: ";

/* Only the prefix decides: an effect that complains about something else, such as its empty path,
   still counts as built, and so does a NULL error string. */
int cvl_effect_built(const char *name) {
    const char *err;
    int built, saved, quiet;
    /* A probe with no arguments: what an effect says about them (the Lua
       host's message on a script it cannot open) is not for the reader. */
    fflush(stderr);
    /* The redirection is done on descriptor 2 itself, so it also catches output that does not go
       through this program's stderr stream. */
    saved = dup(2);
    quiet = open("/dev/null", O_WRONLY);
    /* Both descriptors are needed. If either call failed, the probe still runs and its messages
       simply stay visible. */
    if (saved >= 0 && quiet >= 0) dup2(quiet, 2);
    CVL_CreateImage(NULL, 1, 1, 8, 0);
    CVL_CreateLayer(1, 1, 1);
    CVL_SetLayer(1);
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    /* Without this, a message left by the previous name in the listing could be taken for this
       one's. */
    CVL_SetLastError("");
    CVL_IPLImageProcess(0, name, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
    err = CVL_GetLastError();
    /* sizeof counts the closing NUL, so the comparison covers the 18 characters of the prefix and
       ignores what follows it. */
    built = !(err && strncmp(err, kNotBuilt, sizeof kNotBuilt - 1) == 0);
    CVL_IPLFreeSrcBuffer32();
    CVL_IPLFreeDstBuffer32();
    CVL_DeleteImage();
    /* Flushed while descriptor 2 still points at /dev/null; text left in the buffer would
       otherwise appear after the restore. */
    fflush(stderr);
    if (saved >= 0 && quiet >= 0) dup2(saved, 2);
    if (saved >= 0) close(saved);
    if (quiet >= 0) close(quiet);
    return built;
}

static void help(void) {
    printf("usage: cvl effect IN OUT NAME [--slider1 N ... --slider6 N] [--style1 N] [--style2 N]\n"
           "                  [--flag1 ... --flag6] [--color R,G,B] [--variant N] [--path FILE]\n"
           "       cvl effect --list\n"
           "\n"
           "Runs the effect NAME on the image IN and writes the result to OUT in the\n"
           "format of its extension. Sliders are in tenths, as the engine takes them\n"
           "(1000 = the slider at 100); flags are switched on by naming them; the\n"
           "variant seeds the random effects (0: a new seed each run).\n"
           "--list prints every effect name with its family and whether it is built.\n");
}

/* Returns 0 however many effects are unbuilt; the count is information, not a failure. */
static int list(void) {
    int i, built = 0;
    CVL_IPLInit();
    for (i = 0; i < cvl_effect_name_count; ++i) {
        int b = cvl_effect_built(cvl_effect_names[i].name);
        built += b;
        printf("%-36s %-30s %s\n", cvl_effect_names[i].name, cvl_effect_names[i].family, b ? "built" : "not built");
    }
    printf("%d of %d effects built\n", built, cvl_effect_name_count);
    CVL_IPLExit();
    return 0;
}

static int known(const char *name) {
    int i;
    for (i = 0; i < cvl_effect_name_count; ++i)
        if (strcmp(cvl_effect_names[i].name, name) == 0) return 1;
    return 0;
}

/* Reads an integer option value; 0 on a malformed number. */
static int int_value(const char *text, int *out) {
    char *end;
    long v;
    if (!text || !*text) return 0;
    /* strtol stops at the first character it cannot use, so "12x" leaves end on the x and is
       refused. A number too big for long comes back as the largest long, which the range test also
       refuses, and the range fits an int. */
    v = strtol(text, &end, 10);
    if (*end || v < -1000000000L || v > 1000000000L) return 0;
    *out = (int)v;
    return 1;
}

int cvl_effect(int argc, char **argv) {
    int slider[6] = {0}, style[2] = {0}, flag[6] = {0}, rgb[3] = {0, 0, 0}, variant = 0;
    const char *path = "", *in, *out, *name;
    char ext[16];
    int i, width, height, result;
    if (argc >= 1 && strcmp(argv[0], "--help") == 0) {
        help();
        return 0;
    }
    if (argc >= 1 && strcmp(argv[0], "--list") == 0) return list();
    if (argc < 3) return cvl_usage_error("effect needs IN, OUT and NAME (or --list)");
    in = argv[0];
    out = argv[1];
    name = argv[2];
    /* Tested before any image work, so a name without an extension costs nothing. */
    if (!*cvl_extension(out, ext, sizeof ext)) return cvl_usage_error("OUT needs an extension");
    for (i = 3; i < argc; ++i) {
        /* v is NULL when the option is the last argument; the branches that take a value refuse
           that, and step i past the value once it is accepted. */
        const char *o = argv[i], *v = i + 1 < argc ? argv[i + 1] : NULL;
        int n;
        /* The ninth character picks the slider and the tenth must end the string: "--slider3" sets
           slider[2], while "--slider12" falls through to the unknown option. */
        if (strncmp(o, "--slider", 8) == 0 && o[8] >= '1' && o[8] <= '6' && !o[9]) {
            if (!int_value(v, &slider[o[8] - '1'])) return cvl_usage_error("a slider takes an integer in tenths");
            ++i;
        } else if (strncmp(o, "--style", 7) == 0 && o[7] >= '1' && o[7] <= '2' && !o[8]) {
            if (!int_value(v, &style[o[7] - '1'])) return cvl_usage_error("a style takes an integer");
            ++i;
        } else if (strncmp(o, "--flag", 6) == 0 && o[6] >= '1' && o[6] <= '6' && !o[7]) {
            flag[o[6] - '1'] = 1;
        } else if (strcmp(o, "--color") == 0) {
            /* %n stores how many characters were read and is not part of the count of 3. For
               "1,2,3" n is 5 and v[5] is the NUL; "1,2,3x" leaves the x there and is refused. */
            if (!v || sscanf(v, "%d,%d,%d%n", &rgb[0], &rgb[1], &rgb[2], &n) != 3 || v[n] || rgb[0] < 0 ||
                rgb[0] > 255 || rgb[1] < 0 || rgb[1] > 255 || rgb[2] < 0 || rgb[2] > 255)
                return cvl_usage_error("--color takes R,G,B, each 0..255");
            ++i;
        } else if (strcmp(o, "--variant") == 0) {
            if (!int_value(v, &variant)) return cvl_usage_error("--variant takes an integer");
            ++i;
        } else if (strcmp(o, "--path") == 0) {
            if (!v) return cvl_usage_error("--path takes a file");
            path = v;
            ++i;
        } else {
            fprintf(stderr, "cvl effect: unknown option \"%s\"\n", o);
            return 2;
        }
    }
    if (!known(name)) {
        fprintf(stderr, "cvl effect: unknown effect \"%s\" (cvl effect --list names them all)\n", name);
        return 2;
    }

    CVL_IPLInit();
    CVL_CalculateAlphaSmoothLum4Values();
    if (!CVL_ReadFromFile(in)) {
        fprintf(stderr, "cvl effect: cannot read %s: missing or not an image\n", in);
        return 1;
    }
    /* The size is taken now because the loaded picture is deleted further down, once it has been
       set into the layer. */
    width = CVL_GetNewRGBAWidth();
    height = CVL_GetNewRGBAHeight();
    CVL_CreateImage(NULL, width, height, 64, 0);
    if (!CVL_CreateLayer(1, width, height)) {
        CVL_DeleteImage();
        return cvl_fail("effect");
    }
    CVL_ClearLayer(1, 0, 0, 0, 0);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    CVL_SetInNewRGBA();
    CVL_DeleteNewRGBA();
    CVL_IPLAllocSrcBuffer32();
    CVL_IPLAllocDstBuffer32();
    CVL_SetLastError("");
    result = CVL_IPLImageProcess(0, name, variant, slider[0], slider[1], slider[2], slider[3], slider[4],
                                 slider[5], style[0], style[1], flag[0], flag[1], flag[2], flag[3], flag[4],
                                 flag[5], rgb[0], rgb[1], rgb[2], path);
    CVL_IPLFreeSrcBuffer32();
    CVL_IPLFreeDstBuffer32();
    /* A zero result is fatal, unlike the messages below, which are printed as warnings while the
       image is still written and the command returns 0. */
    if (!result) {
        CVL_DeleteImage();
        return cvl_fail("effect: no working buffers");
    }
    if (strncmp(CVL_GetLastError(), kNotBuilt, sizeof kNotBuilt - 1) == 0) {
        fprintf(stderr, "cvl effect: \"%s\" is not built yet; the image is unchanged\n", name);
    } else if (*CVL_GetLastError()) {
        fprintf(stderr, "cvl effect: %s\n", CVL_GetLastError());
    }
    /* Already reported, so it is dropped before the write can leave a message of its own. */
    CVL_SetLastError("");
    if (!cvl_write_page(out, width, height)) {
        CVL_DeleteImage();
        return cvl_fail("effect: writing the result");
    }
    printf("%s: %s on %d x %d\n", out, name, width, height);
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}
