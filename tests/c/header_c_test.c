/* The public header compiled as C99 and linked with the shared library. */
#include <stdio.h>
#include <string.h>

#include "corvlib.h"

int main(void) {
    const char *err;
    CVL_SetLastError("from C");
    err = CVL_GetLastError();
    if (strcmp(err, "from C") != 0) {
        fprintf(stderr, "unexpected last error: %s\n", err);
        return 1;
    }
    if (BankAdrs((void *)err) != (void *)err) return 1;
    CVL_CreateImage(NULL, 8, 8, 16, 0);
    if (CVL_CreateLayer(1, 8, 8) != 1) return 1;
    if (CVL_GetLayerCount() != 1) return 1;
    CVL_DeleteImage();
    printf("header ok\n");
    return 0;
}
