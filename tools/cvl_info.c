/* cvl info: the library's version, the exports it defines, the libraries it loaded. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <string.h>

#include "corvlib.h"
#include "cvl_common.h"
#include "cvl_effects.h"
#include "cvl_exports.h"

/* Reports on the corvlib that the program is running with. cvl_info prints the version and the
   library's path, then asks the dynamic linker for each name in kExportNames and counts those it
   finds. With --missing it also starts the engine, which the effect check runs inside, and shuts
   it down again. It ends by walking the loaded objects, with print_library as the callback that
   prints one line per object. */
static int print_library(struct dl_phdr_info *info, size_t size, void *data) {
    const char *name = info->dlpi_name;
    const char *base;
    (void)size;
    (void)data;
    /* The main program is reported with an empty name and is skipped. Returning 0 lets the walk go
       on; any other value would end it. */
    if (!name || !*name) return 0;
    base = strrchr(name, '/');
    base = base ? base + 1 : name;
    if (strncmp(base, "ld-linux", 8) == 0 || strncmp(base, "linux-vdso", 10) == 0) return 0;
    printf("  %s\n", base);
    return 0;
}

int cvl_info(int argc, char **argv) {
    size_t total = sizeof kExportNames / sizeof kExportNames[0], have = 0, i;
    Dl_info where;
    if (argc >= 1 && strcmp(argv[0], "--help") == 0) {
        printf("usage: cvl info [--missing]\n"
               "Prints the library's version, how many of the declared exports it defines\n"
               "(with --missing: which are not built yet) and the libraries it runs on.\n");
        return 0;
    }
    printf("corvlib %s\n", CORVLIB_VERSION_STRING);
    /* Looks up the object that holds this function's address, so the path shown is that of the
       copy in use. */
    if (dladdr((void *)&CVL_GetLastError, &where) && where.dli_fname) printf("library: %s\n", where.dli_fname);
    for (i = 0; i < total; ++i)
        if (dlsym(RTLD_DEFAULT, kExportNames[i])) ++have;
    printf("exports: %zu of %zu declared\n", have, total);
    if (argc >= 1 && strcmp(argv[0], "--missing") == 0)
        for (i = 0; i < total; ++i)
            if (!dlsym(RTLD_DEFAULT, kExportNames[i])) printf("  missing %s\n", kExportNames[i]);
    if (argc >= 1 && strcmp(argv[0], "--missing") == 0) {
        int e, unbuilt = 0;
        CVL_IPLInit();
        for (e = 0; e < cvl_effect_name_count; ++e)
            if (!cvl_effect_built(cvl_effect_names[e].name)) {
                printf("  missing effect \"%s\"\n", cvl_effect_names[e].name);
                ++unbuilt;
            }
        printf("effects: %d of %d built\n", cvl_effect_name_count - unbuilt, cvl_effect_name_count);
        CVL_IPLExit();
    }
    printf("built with:\n");
    dl_iterate_phdr(print_library, NULL);
    return 0;
}
