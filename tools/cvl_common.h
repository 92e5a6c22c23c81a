/* Shared pieces of the cvl host: failures, progress, blend-mode names. */
#ifndef CVL_COMMON_H
#define CVL_COMMON_H

#include <stdint.h>

/* Prints "cvl WHAT: <last engine error>" and returns 1. */
int cvl_fail(const char *what);
/* Prints "cvl: MESSAGE" and returns the exit code 2 (a usage error). */
int cvl_usage_error(const char *message);

/* A progress bar on a terminal, plain lines otherwise. */
void cvl_progress(const char *label, int done, int total);

/* The blend-mode code of a name, or -1 when the engine does not know it. */
int cvl_blend_mode_code(const char *name);

/* The lower-case extension of a path with its dot (".png"), or "" when there is none. */
const char *cvl_extension(const char *path, char *buf, int size);

/* 1 when the file exists and is not empty. */
int cvl_file_written(const char *path);

/* Writes the flattened page of the current canvas in the format of the
   path's extension; returns 1 when a file was written. */
int cvl_write_page(const char *path, int width, int height);

int cvl_demo(int argc, char **argv);
int cvl_compose(int argc, char **argv);
int cvl_info(int argc, char **argv);
int cvl_gallery(int argc, char **argv);
int cvl_paint(int argc, char **argv);
int cvl_filter(int argc, char **argv);
int cvl_replay(int argc, char **argv);
int cvl_record(int argc, char **argv);

#endif
