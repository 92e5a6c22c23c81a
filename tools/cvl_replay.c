/*
 * cvl replay: paints a recorded paint script with the engine's own brush and
 * tools and writes the page.
 *
 * The file is text, one value a line (CR LF or LF): a header ("1554",
 * "Description", "1", " ", "RandomSeed" and the seed), then commands, each a
 * keyword line followed by its value lines, and "ScriptEnd". This host reads
 * the commands as follows (the meaning of the values is the host's):
 *
 *   DrawStart x y -1         a stroke begins at (x, y); its "SmoothPlot2"
 *   SmoothPlot2 x y p s e    record with s = 1 marks the start, e = 1 the end;
 *   DrawStop 1               others carry positions; dabs fall every quarter
 *                            of the brush size along the way (p is not used)
 *   Dab x y p                one dab
 *   Line2 x1 y1 x2 y2        a straight stroke
 *   Spline x0 y0 .. x3 y3    a cubic Bezier stroke through four control points
 *   SetBrushSize n, SetBrushDensity n (0..256), SetBrushOpacity n (percent),
 *   SetColor r g b, SetColorBanks id + twelve values
 *   ClearPage, FillPage      the page white / the brush colour, through the mask
 *   ImageFlipHorizontal, ImageFlipVertical
 *   MaskOn f, MaskClear, MaskInvert, ImageCreateFromMask, AlphaCreateFromMask,
 *   MaskCreateFromImage, MaskCreateFromImageLuma, MaskCreateFromAlpha
 *   Flood Fill, Rectangle, Ellipse, Gradient, MaskWand: the values are the
 *   arguments of the engine's tool of that name in order; MaskEllipse and
 *   MaskRectangle: x1 y1 x2 y2 mode (strength 100); Filter: the effect name
 *   and the effect arguments in order, except the effects that run code named
 *   by the file (a filter script, a plug-in), which are refused. These tools
 *   are looked up when the replay starts and skipped with a warning when the
 *   engine lacks them.
 *
 * Commands this host does not replay are skipped with a warning; an unknown
 * keyword is skipped up to the next keyword this host knows.
 */
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "corvlib.h"
#include "cvl_common.h"

typedef struct {
    char *text;
    char **lines;
    int count, at;
} Lines;

typedef struct {
    int width, height;
    int size, r, g, b;
    int inStroke;
    double lastX, lastY, carry;
    int warnings;
} Painter;

typedef void (*FloodFillFn)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char *);
typedef int32_t (*ShapeFn)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*GradientFn)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char *);
typedef void (*MaskEllipseFn)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char *);
typedef int32_t (*MaskRectangleFn)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char *);
typedef void (*MaskWandFn)(int32_t, int32_t, int32_t, int32_t, const char *);
typedef int32_t (*ProcessFn)(int32_t, const char *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, const char *);

/* Commands this host knows, with how many value lines follow the keyword. */
typedef enum {
    K_END, K_DRAW_START, K_PLOT, K_DRAW_STOP, K_DAB, K_LINE, K_SPLINE, K_SIZE, K_DENSITY, K_OPACITY, K_COLOR,
    K_BANKS, K_CLEAR_PAGE, K_FILL_PAGE, K_FLIP_H, K_FLIP_V, K_MASK_ON, K_MASK_CLEAR, K_MASK_INVERT,
    K_IMAGE_FROM_MASK, K_ALPHA_FROM_MASK, K_MASK_FROM_IMAGE, K_MASK_FROM_LUMA, K_MASK_FROM_ALPHA, K_FLOOD,
    K_RECT, K_ELLIPSE, K_GRADIENT, K_MASK_ELLIPSE, K_MASK_RECT, K_MASK_WAND, K_FILTER, K_SKIP
} Kind;

static const struct {
    const char *keyword;
    Kind kind;
    int values;
} kCommands[] = {
    {"ScriptEnd", K_END, 0},
    {"DrawStart", K_DRAW_START, 3},
    {"SmoothPlot2", K_PLOT, 5},
    {"DrawStop", K_DRAW_STOP, 1},
    {"Dab", K_DAB, 3},
    {"Line2", K_LINE, 4},
    {"Spline", K_SPLINE, 8},
    {"SetBrushSize", K_SIZE, 1},
    {"SetBrushDensity", K_DENSITY, 1},
    {"SetBrushOpacity", K_OPACITY, 1},
    {"SetColor", K_COLOR, 3},
    {"SetColorBanks", K_BANKS, 13},
    {"ClearPage", K_CLEAR_PAGE, 0},
    {"FillPage", K_FILL_PAGE, 0},
    {"ImageFlipHorizontal", K_FLIP_H, 0},
    {"ImageFlipVertical", K_FLIP_V, 0},
    {"MaskOn", K_MASK_ON, 1},
    {"MaskClear", K_MASK_CLEAR, 0},
    {"MaskInvert", K_MASK_INVERT, 0},
    {"ImageCreateFromMask", K_IMAGE_FROM_MASK, 0},
    {"AlphaCreateFromMask", K_ALPHA_FROM_MASK, 0},
    {"MaskCreateFromImage", K_MASK_FROM_IMAGE, 0},
    {"MaskCreateFromImageLuma", K_MASK_FROM_LUMA, 0},
    {"MaskCreateFromAlpha", K_MASK_FROM_ALPHA, 0},
    {"Flood Fill", K_FLOOD, 7},
    {"Rectangle", K_RECT, 8},
    {"Ellipse", K_ELLIPSE, 8},
    {"Gradient", K_GRADIENT, 18},
    {"MaskEllipse", K_MASK_ELLIPSE, 5},
    {"MaskRectangle", K_MASK_RECT, 5},
    {"MaskWand", K_MASK_WAND, 5},
    {"Filter", K_FILTER, 20},
    /* recorded, not replayed here */
    {"SelectBrush", K_SKIP, 3},
    {"BufferFromLayer", K_SKIP, 1},
    {"BufferToLayer", K_SKIP, 1},
    {"BufferCopy", K_SKIP, 2},
    {"BufferClear", K_SKIP, 1},
    {"BufferMergeLayer", K_SKIP, 3},
    {"BufferFromMask", K_SKIP, 1},
    {"BufferToMask", K_SKIP, 1},
    {"SetPage", K_SKIP, 4},
    {"Text", K_SKIP, 10},
    {"CopyTool", K_SKIP, 4},
    {"PasteTool2", K_SKIP, 5},
    {"Warp", K_SKIP, 6},
    {"RotateBrush", K_SKIP, 4},
};
enum { kCommandCount = (int)(sizeof kCommands / sizeof kCommands[0]) };

static int find_command(const char *line) {
    int i;
    for (i = 0; i < kCommandCount; ++i)
        if (strcmp(kCommands[i].keyword, line) == 0) return i;
    return -1;
}

static void help(void) {
    printf("usage: cvl replay FILE.srp [-o OUT] [--size WxH]\n"
           "\n"
           "Paints the recorded paint script FILE.srp on a white page of WxH pixels\n"
           "(800x600 unless given) with the engine's brush and tools, and writes the page\n"
           "to OUT (replay.png unless given) in the format of its extension. Strokes, dabs,\n"
           "lines, splines, brush size, density, opacity and colours, page fills, flips\n"
           "and the mask commands are replayed, and fills, shapes, gradients, selections\n"
           "and effects where the engine has them; other commands are skipped with a\n"
           "warning. The same file always gives the same picture.\n");
}

/* Reads the whole file as lines without their CR LF; 0 when it cannot. */
static int read_lines(const char *path, Lines *out) {
    FILE *f = fopen(path, "rb");
    char *text = NULL, *p;
    long size;
    int capacity = 0;
    if (!f) return 0;
    if (fseek(f, 0, SEEK_END) != 0 || (size = ftell(f)) < 0 || size > (64L << 20) || fseek(f, 0, SEEK_SET) != 0 ||
        !(text = malloc((size_t)size + 1)) || fread(text, 1, (size_t)size, f) != (size_t)size) {
        fclose(f);
        free(text);
        return 0;
    }
    fclose(f);
    text[size] = 0;
    out->text = text;
    out->lines = NULL;
    out->count = out->at = 0;
    for (p = text; *p;) {
        char *end = strchr(p, '\n');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n > 0 && p[n - 1] == '\r') --n;
        if (out->count == capacity) {
            char **grown;
            capacity = capacity ? capacity * 2 : 256;
            grown = realloc(out->lines, (size_t)capacity * sizeof *grown);
            if (!grown) break;
            out->lines = grown;
        }
        out->lines[out->count] = p;
        p[n] = 0;
        out->count++;
        p = end ? end + 1 : p + strlen(p);
    }
    return 1;
}

static const char *next_line(Lines *l) { return l->at < l->count ? l->lines[l->at++] : ""; }

/* A value line as an integer (truncated; 0 when it is not a number). */
static int int_of(const char *line) {
    double v = strtod(line, NULL);
    if (!(v > -2147483647.0 && v < 2147483647.0)) return 0;
    return (int)v;
}

static void apply_brush(const Painter *p) {
    CVL_SetSize(p->size);
    CVL_SetTool(1.0f, 0, 0, 0, 255, 0, 12, 0, 0, 0, 0, 0, 0, "", "", 0);
}

static void dab_at(const Painter *p, double x, double y) {
    CVL_DrawDabGrit((int)floor(x), (int)floor(y), p->r << 8, p->g << 8, p->b << 8);
}

static void begin_stroke(Painter *p, double x, double y) {
    CVL_CreatePaintLayer(100, 100, "Normal");
    CVL_ClearPaintLayer();
    p->inStroke = 1;
    p->lastX = x;
    p->lastY = y;
    p->carry = 0.0;
    dab_at(p, x, y);
}

/* Dabs from the last position to (x, y), one every quarter of the brush size. */
static void stroke_to(Painter *p, double x, double y) {
    double spacing = p->size / 4.0, dx = x - p->lastX, dy = y - p->lastY, len = sqrt(dx * dx + dy * dy), t;
    if (!p->inStroke) {
        begin_stroke(p, x, y);
        return;
    }
    if (spacing < 1.0) spacing = 1.0;
    for (t = spacing - p->carry; t <= len; t += spacing) dab_at(p, p->lastX + dx * t / len, p->lastY + dy * t / len);
    p->carry = len > 0 ? fmod(p->carry + len, spacing) : p->carry;
    p->lastX = x;
    p->lastY = y;
}

static void end_stroke(Painter *p) {
    if (!p->inStroke) return;
    CVL_MergePaintLayer(1);
    CVL_DeletePaintLayer();
    p->inStroke = 0;
}

static void warn(Painter *p, const char *what, const char *keyword) {
    fprintf(stderr, "cvl replay: %s \"%s\"\n", what, keyword);
    p->warnings++;
}

static void replay(Lines *l, Painter *p) {
    void *self = dlopen(NULL, RTLD_NOW);
    FloodFillFn floodFill = self ? (FloodFillFn)dlsym(self, "CVL_IPLFloodFill") : NULL;
    ShapeFn rectangle = self ? (ShapeFn)dlsym(self, "CVL_IPLRectangle") : NULL;
    ShapeFn ellipse = self ? (ShapeFn)dlsym(self, "CVL_IPLEllipse") : NULL;
    GradientFn gradient = self ? (GradientFn)dlsym(self, "CVL_IPLGradient") : NULL;
    MaskEllipseFn maskEllipse = self ? (MaskEllipseFn)dlsym(self, "CVL_IPLMaskEllipse") : NULL;
    MaskRectangleFn maskRectangle = self ? (MaskRectangleFn)dlsym(self, "CVL_IPLMaskRectangle") : NULL;
    MaskWandFn maskWand = self ? (MaskWandFn)dlsym(self, "CVL_IPLMaskWand") : NULL;
    ProcessFn process = self ? (ProcessFn)dlsym(self, "CVL_IPLImageProcess") : NULL;
    while (l->at < l->count) {
        const char *keyword = next_line(l), *v[20];
        int c = find_command(keyword), i, n[20];
        if (c < 0) {
            if (*keyword) warn(p, "skipped an unknown command", keyword);
            while (l->at < l->count && find_command(l->lines[l->at]) < 0) l->at++;
            continue;
        }
        for (i = 0; i < kCommands[c].values; ++i) {
            v[i] = next_line(l);
            n[i] = int_of(v[i]);
        }
        switch (kCommands[c].kind) {
            case K_END: l->at = l->count; break;
            case K_DRAW_START:
                end_stroke(p);
                begin_stroke(p, strtod(v[0], NULL), strtod(v[1], NULL));
                break;
            case K_PLOT:
                if (n[4] == 1)
                    end_stroke(p);
                else if (n[3] != 1)
                    stroke_to(p, strtod(v[0], NULL), strtod(v[1], NULL));
                break;
            case K_DRAW_STOP: end_stroke(p); break;
            case K_DAB:
                end_stroke(p);
                begin_stroke(p, strtod(v[0], NULL), strtod(v[1], NULL));
                end_stroke(p);
                break;
            case K_LINE:
                end_stroke(p);
                begin_stroke(p, n[0], n[1]);
                stroke_to(p, n[2], n[3]);
                end_stroke(p);
                break;
            case K_SPLINE: {
                double x[4], y[4];
                int s;
                for (i = 0; i < 4; ++i) {
                    x[i] = strtod(v[2 * i], NULL);
                    y[i] = strtod(v[2 * i + 1], NULL);
                }
                end_stroke(p);
                begin_stroke(p, x[0], y[0]);
                for (s = 1; s <= 64; ++s) {
                    double t = s / 64.0, u = 1.0 - t;
                    double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
                    stroke_to(p, a * x[0] + b * x[1] + cc * x[2] + d * x[3], a * y[0] + b * y[1] + cc * y[2] + d * y[3]);
                }
                end_stroke(p);
                break;
            }
            case K_SIZE:
                end_stroke(p);
                p->size = n[0] < 1 ? 1 : n[0] > 256 ? 256 : n[0];
                apply_brush(p);
                break;
            case K_DENSITY: CVL_SetDensity(n[0]); break;
            case K_OPACITY: CVL_SetAlpha(n[0]); break;
            case K_COLOR:
                p->r = n[0] < 0 ? 0 : n[0] > 255 ? 255 : n[0];
                p->g = n[1] < 0 ? 0 : n[1] > 255 ? 255 : n[1];
                p->b = n[2] < 0 ? 0 : n[2] > 255 ? 255 : n[2];
                CVL_SetColor(p->r, p->g, p->b);
                break;
            case K_BANKS:
                CVL_SetColorBanks(n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12]);
                break;
            case K_CLEAR_PAGE: CVL_ClearMasked(255, 255, 255, 255); break;
            case K_FILL_PAGE: CVL_ClearMasked(p->r, p->g, p->b, 255); break;
            case K_FLIP_H: CVL_IPLFlipHorizontal(); break;
            case K_FLIP_V: CVL_IPLFlipVertical(); break;
            case K_MASK_ON: CVL_EnableMask(n[0]); break;
            case K_MASK_CLEAR: CVL_ClearMask(0, 0, 0); break;
            case K_MASK_INVERT: CVL_InvertMask(); break;
            case K_IMAGE_FROM_MASK: CVL_CreateImageFromMask(); break;
            case K_ALPHA_FROM_MASK: CVL_CreateAlphaFromMask(0); break;
            case K_MASK_FROM_IMAGE: CVL_CreateMaskFromImage(); break;
            case K_MASK_FROM_LUMA: CVL_CreateMaskFromImageLuma(); break;
            case K_MASK_FROM_ALPHA: CVL_CreateMaskFromAlpha(); break;
            case K_FLOOD:
                if (floodFill) floodFill(n[0], n[1], n[2], n[3], n[4], n[5], v[6]);
                else warn(p, "the engine has no tool for", keyword);
                break;
            case K_RECT:
            case K_ELLIPSE: {
                ShapeFn f = kCommands[c].kind == K_RECT ? rectangle : ellipse;
                if (f) f(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
                else warn(p, "the engine has no tool for", keyword);
                break;
            }
            case K_GRADIENT:
                if (gradient)
                    gradient(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12], n[13],
                             n[14], n[15], n[16], v[17]);
                else warn(p, "the engine has no tool for", keyword);
                break;
            case K_MASK_ELLIPSE:
                if (maskEllipse) maskEllipse(n[0], n[1], n[2], n[3], 100, 0, v[4]);
                else warn(p, "the engine has no tool for", keyword);
                break;
            case K_MASK_RECT:
                if (maskRectangle) maskRectangle(n[0], n[1], n[2], n[3], 100, 0, v[4]);
                else warn(p, "the engine has no tool for", keyword);
                break;
            case K_MASK_WAND:
                if (maskWand) maskWand(n[0], n[1], n[2], n[3], v[4]);
                else warn(p, "the engine has no tool for", keyword);
                break;
            case K_FILTER:
                /* A paint script is data: it never makes the replay run code
                   (a filter script or a plug-in named in the file). */
                if (strcmp(v[0], "Lua Filter") == 0 || strcmp(v[0], "Adobe Compatible Plug-ins") == 0) {
                    warn(p, "refused to run code named by the file, effect", v[0]);
                } else if (process) {
                    CVL_IPLAllocSrcBuffer32();
                    CVL_IPLAllocDstBuffer32();
                    process(0, v[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12], n[13],
                            n[14], n[15], n[16], n[17], n[18], v[19]);
                } else {
                    warn(p, "the engine has no effects for", keyword);
                }
                break;
            case K_SKIP: warn(p, "skipped", keyword); break;
        }
    }
    end_stroke(p);
    if (self) dlclose(self);
}

int cvl_replay(int argc, char **argv) {
    const char *in = NULL, *out = "replay.png";
    char ext[16];
    Painter p;
    Lines l;
    int i;
    memset(&p, 0, sizeof p);
    p.width = 800;
    p.height = 600;
    for (i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            help();
            return 0;
        } else if (strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc) return cvl_usage_error("-o needs a file");
            out = argv[++i];
        } else if (strcmp(argv[i], "--size") == 0) {
            if (i + 1 >= argc || sscanf(argv[i + 1], "%dx%d", &p.width, &p.height) != 2 || p.width < 1 ||
                p.height < 1 || p.width > 10000 || p.height > 10000)
                return cvl_usage_error("--size needs WxH (1..10000 each)");
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1]) {
            fprintf(stderr, "cvl replay: unknown option %s\n", argv[i]);
            return 2;
        } else if (!in) {
            in = argv[i];
        } else {
            return cvl_usage_error("replay takes one paint script");
        }
    }
    if (!in) return cvl_usage_error("replay needs a paint script");
    if (!*cvl_extension(out, ext, sizeof ext)) return cvl_usage_error("OUT needs an extension");
    if (!read_lines(in, &l)) {
        fprintf(stderr, "cvl replay: cannot read %s\n", in);
        return 1;
    }
    if (l.count < 5 || strcmp(l.lines[0], "1554") != 0 || strcmp(l.lines[4], "RandomSeed") != 0) {
        fprintf(stderr, "cvl replay: %s is not a paint script\n", in);
        free(l.text);
        free(l.lines);
        return 1;
    }
    l.at = 5;
    CVL_IPLInit();
    CVL_CalculateAlphaSmoothLum4Values();
    CVL_CreateImage(NULL, p.width, p.height, 256, 0);
    if (!CVL_CreateLayer(1, p.width, p.height)) return cvl_fail("replay");
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    /* The seed line is there when the next line is not a command. */
    CVL_SetRandomSeed(l.at < l.count && find_command(l.lines[l.at]) < 0 ? int_of(next_line(&l)) : 0);
    p.size = 20;
    apply_brush(&p);
    CVL_SetDensity(256);
    CVL_SetAlpha(100);
    CVL_SetColor(0, 0, 0);
    replay(&l, &p);
    free(l.text);
    free(l.lines);
    CVL_SetLastError("");
    if (!cvl_write_page(out, p.width, p.height)) {
        CVL_DeleteImage();
        return cvl_fail("replay: writing the page");
    }
    printf("%s: %d x %d replayed from %s%s\n", out, p.width, p.height, in, p.warnings ? " (with warnings)" : "");
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}
