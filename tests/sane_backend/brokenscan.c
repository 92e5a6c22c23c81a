/* A SANE backend for tests: one colour device, "brokenscan:0", whose scans
 * fail part of the way through. SANE's dll backend loads it as
 * libsane-brokenscan.so.1 from a folder on LD_LIBRARY_PATH when dll.conf
 * names it.
 *
 * BROKENSCAN_LINES (default 3) lines of a 4 x 8 picture come through, then
 * sane_read answers BROKENSCAN_STATUS (a SANE_Status number, default
 * SANE_STATUS_IO_ERROR). A status of 5 (SANE_STATUS_EOF) makes the scan end
 * early without an error; BROKENSCAN_LINES=-1 makes sane_start itself fail
 * (the paper jammed before the first line). */
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <stdlib.h>
#include <string.h>

#define WIDTH 4
#define HEIGHT 8
#define LINE_BYTES (WIDTH * 3)

/* The dll backend shows it as "brokenscan:0". */
static const SANE_Device device = {"0", "corvlib", "broken scanner", "flatbed scanner"};
static const SANE_Device* devices[] = {&device, NULL};
static int open_count = 0;
static long delivered = 0; /* bytes of the scan read so far */
static int scanning = 0;

static long env_number(const char* name, long fallback) {
    const char* v = getenv(name);
    return v && *v ? strtol(v, NULL, 10) : fallback;
}

SANE_Status sane_brokenscan_init(SANE_Int* version, SANE_Auth_Callback auth) {
    (void)auth;
    if (version) *version = SANE_VERSION_CODE(SANE_CURRENT_MAJOR, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_brokenscan_exit(void) {}

SANE_Status sane_brokenscan_get_devices(const SANE_Device*** list, SANE_Bool local) {
    (void)local;
    *list = devices;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_brokenscan_open(SANE_String_Const name, SANE_Handle* h) {
    if (name[0] && strcmp(name, device.name) != 0) return SANE_STATUS_INVAL;
    ++open_count;
    *h = (SANE_Handle)&open_count;
    return SANE_STATUS_GOOD;
}

void sane_brokenscan_close(SANE_Handle h) {
    (void)h;
    --open_count;
}

const SANE_Option_Descriptor* sane_brokenscan_get_option_descriptor(SANE_Handle h, SANE_Int n) {
    static SANE_Option_Descriptor count = {SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS,
                                           SANE_TYPE_INT, SANE_UNIT_NONE, sizeof(SANE_Word),
                                           SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_NONE, {NULL}};
    (void)h;
    return n == 0 ? &count : NULL;
}

SANE_Status sane_brokenscan_control_option(SANE_Handle h, SANE_Int n, SANE_Action a, void* v, SANE_Int* info) {
    (void)h;
    if (info) *info = 0;
    if (n == 0 && a == SANE_ACTION_GET_VALUE) {
        *(SANE_Word*)v = 1;
        return SANE_STATUS_GOOD;
    }
    return SANE_STATUS_INVAL;
}

SANE_Status sane_brokenscan_get_parameters(SANE_Handle h, SANE_Parameters* p) {
    (void)h;
    p->format = SANE_FRAME_RGB;
    p->last_frame = SANE_TRUE;
    p->bytes_per_line = LINE_BYTES;
    p->pixels_per_line = WIDTH;
    p->lines = HEIGHT;
    p->depth = 8;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_brokenscan_start(SANE_Handle h) {
    (void)h;
    if (env_number("BROKENSCAN_LINES", 3) < 0) return SANE_STATUS_JAMMED;
    delivered = 0;
    scanning = 1;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_brokenscan_read(SANE_Handle h, SANE_Byte* buf, SANE_Int max, SANE_Int* len) {
    (void)h;
    *len = 0;
    if (!scanning) return SANE_STATUS_INVAL;
    const long good = env_number("BROKENSCAN_LINES", 3) * LINE_BYTES;
    if (delivered >= good) return (SANE_Status)env_number("BROKENSCAN_STATUS", SANE_STATUS_IO_ERROR);
    /* Half a line at a time, so the reader has to put lines together. */
    long n = good - delivered;
    if (n > LINE_BYTES / 2) n = LINE_BYTES / 2;
    if (n > max) n = max;
    for (long i = 0; i < n; ++i) buf[i] = (SANE_Byte)(200 + (delivered + i) % 50);
    delivered += n;
    *len = (SANE_Int)n;
    return SANE_STATUS_GOOD;
}

void sane_brokenscan_cancel(SANE_Handle h) {
    (void)h;
    scanning = 0;
}

SANE_Status sane_brokenscan_set_io_mode(SANE_Handle h, SANE_Bool non_blocking) {
    (void)h;
    return non_blocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_brokenscan_get_select_fd(SANE_Handle h, SANE_Int* fd) {
    (void)h;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
