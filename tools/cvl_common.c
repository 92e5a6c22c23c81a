/*
 * Turns engine results into the messages, exit codes and output files that the commands need. The
 * helpers keep no state of their own but rely on the engine's: its last error and its current
 * canvas. Writing a page chooses the engine's writer from the path's extension and then judges
 * success by the file on disk, so a canvas must exist before that call.
 */
#include "cvl_common.h"

#include <ctype.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corvlib.h"

int cvl_fail(const char *what) {
    /* A null or empty engine message is replaced by "failed", so the line never ends without a
       reason. */
    const char *err = CVL_GetLastError();
    fprintf(stderr, "cvl %s: %s\n", what, (err && *err) ? err : "failed");
    return 1;
}

int cvl_usage_error(const char *message) {
    fprintf(stderr, "cvl: %s (see --help)\n", message);
    return 2;
}

void cvl_progress(const char *label, int done, int total) {
    if (total <= 0) return;
    if (isatty(fileno(stderr))) {
        const int width = 30;
        /* Integer division rounds down: 1 of 4 fills 7 of the 30 cells and shows 25%. */
        int filled = done * width / total, i;
        /* The carriage return redraws the bar in place. The newline comes once done reaches total,
           so a caller must finish with such a call or later output lands on the bar's line. */
        fprintf(stderr, "\r%-12s [", label);
        for (i = 0; i < width; ++i) fputc(i < filled ? '#' : '.', stderr);
        fprintf(stderr, "] %3d%%", done * 100 / total);
        if (done >= total) fputc('\n', stderr);
        fflush(stderr);
    } else {
        fprintf(stderr, "%s: %d/%d\n", label, done, total);
    }
}

int cvl_blend_mode_code(const char *name) {
    /* The paint layer's setter answers with the code of a name; unknown names
       give 0, which only "Normal" may legitimately give. */
    int code = CVL_CreatePaintLayer(100, 100, name);
    CVL_DeletePaintLayer();
    if (code == 0 && strcmp(name, "Normal") != 0) return -1;
    return code;
}

const char *cvl_extension(const char *path, char *buf, int size) {
    const char *dot = strrchr(path, '.');
    const char *slash = strrchr(path, '/');
    int i = 0;
    /* A dot before the last slash belongs to a directory, so "out.d/page" has no extension. */
    if (!dot || (slash && dot < slash)) {
        buf[0] = 0;
        return buf;
    }
    /* One byte is kept for the terminator: a longer extension is cut to size - 1 characters, and
       size must be at least 1. */
    for (; *dot && i < size - 1; ++dot) buf[i++] = (char)tolower((unsigned char)*dot);
    buf[i] = 0;
    return buf;
}

int cvl_file_written(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && st.st_size > 0;
}

int cvl_write_page(const char *path, int width, int height) {
    char ext[16];
    cvl_extension(path, ext, sizeof ext);
    /* An older file at this path would satisfy the check at the end even if the writer failed, so
       it goes first. */
    remove(path);
    if (!strcmp(ext, ".png") || !strcmp(ext, ".tga") || !strcmp(ext, ".tif")) {
        CVL_SavePageToFileRGB32(path, ext, 72);
    } else if (!strcmp(ext, ".bmp") || !strcmp(ext, ".jpg")) {
        CVL_SavePageToFileRGB24(path, ext, 72);
    } else {
        /* The other formats take a whole 24-bit image. */
        size_t pixels = (size_t)width * (size_t)height;
        /* The merged page takes 8 bytes per pixel and its 24-bit copy 3, which are also the byte
           strides passed below. */
        uint16_t *page = malloc(pixels * 8);
        uint8_t *rgb = malloc(pixels * 3);
        int ok = 0;
        if (page && rgb) {
            CVL_Merge(page);
            CVL_GetRGB24FromRGBA64(rgb, width * 3, page, width * 8);
            ok = CVL_WriteToFileRGB24(rgb, width, height, path, ext, 72);
        }
        free(page);
        free(rgb);
        if (!ok) return 0;
    }
    return cvl_file_written(path);
}
