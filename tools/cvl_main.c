/*
 * cvl: the command-line host of the painting engine, written only against
 * the public header.
 */
#include <stdio.h>
#include <string.h>

#include "corvlib.h"
#include "cvl_common.h"
#include "cvl_effects.h"

/* Picks a command by the first argument and hands the rest over. main compares argv[1] with the
   command names in turn and returns the chosen function's result as the exit status. The same
   usage text serves help, on stdout with status 0, and mistakes, on stderr with status 2. */
static int usage(FILE *to) {
    fprintf(to,
            "usage: cvl COMMAND [ARGS]\n"
            "\n"
            "  demo [-o FILE] [--size WxH]           paint the demo picture and two rendered views\n"
            "  compose OUT IMAGE[:MODE[:OPACITY]]... flatten images as layers into OUT\n"
            "  effect IN OUT NAME [OPTIONS]          run one named effect on an image file\n"
            "  gallery IN OUT.png                    a labelled sheet of every effect on IN\n"
            "  info                                  version, exports and libraries\n"
            "  paint [--size WxH] [OUT]              a window to paint in\n"
            "  filter SCRIPT IN OUT [--sliderN V]... run a Lua filter script on an image\n"
            "  replay FILE.srp [-o OUT] [--size WxH] replay a recorded paint script\n"
            "  record OUT.gif [--every N]            record a brush stroke as an animated GIF\n"
            "\n"
            "Each command takes --help; cvl --version prints the version.\n");
    return to == stderr ? 2 : 0;
}

int main(int argc, char **argv) {
    /* This test has to come first, since the comparisons below read argv[1]. */
    if (argc < 2) return usage(stderr);
    /* Commands get their arguments without the program and command names, so argv[0] is already
       the first argument: "cvl info --missing" calls cvl_info with argc 1 and argv[0] "--missing".
       With no arguments argc is 0, and a command has to check it before reading argv[0]. */
    if (strcmp(argv[1], "demo") == 0) return cvl_demo(argc - 2, argv + 2);
    if (strcmp(argv[1], "compose") == 0) return cvl_compose(argc - 2, argv + 2);
    if (strcmp(argv[1], "effect") == 0) return cvl_effect(argc - 2, argv + 2);
    if (strcmp(argv[1], "gallery") == 0) return cvl_gallery(argc - 2, argv + 2);
    if (strcmp(argv[1], "info") == 0) return cvl_info(argc - 2, argv + 2);
    if (strcmp(argv[1], "paint") == 0) return cvl_paint(argc - 2, argv + 2);
    if (strcmp(argv[1], "filter") == 0) return cvl_filter(argc - 2, argv + 2);
    if (strcmp(argv[1], "replay") == 0) return cvl_replay(argc - 2, argv + 2);
    if (strcmp(argv[1], "record") == 0) return cvl_record(argc - 2, argv + 2);
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) return usage(stdout);
    if (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "-V") == 0) {
        printf("cvl %s\n", CORVLIB_VERSION_STRING);
        return 0;
    }
    fprintf(stderr, "cvl: unknown command \"%s\"\n", argv[1]);
    return usage(stderr);
}
