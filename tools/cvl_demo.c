/*
 * cvl demo: paints the demo picture through the engine alone.
 *
 * The host's part is what a paint program's host does: it lays out layers,
 * chooses tools, walks strokes along curves the engine computes, and decides
 * where every dab falls. Everything that reaches a pixel is the engine's.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "corvlib.h"
#include "cvl_common.h"

typedef struct {
    int width, height;
    int total, done; /* strokes, for the progress bar */
} Demo;

typedef enum { DAB_PLAIN, DAB_MIX, DAB_TURN, DAB_ERASE } DabKind;

typedef struct {
    DabKind kind;
    int r, g, b;
    int mixStrength;
} Brush;

static void progress(Demo *d) { cvl_progress("demo", ++d->done, d->total); }

/* One dab; the image tip turns with the stroke's direction. */
static void dab(const Brush *brush, int x, int y, double angle, int first) {
    if (brush->kind == DAB_TURN) CVL_SetRotateBrushMode(1, (int)(angle * 180.0 / 3.14159265));
    if (brush->kind == DAB_MIX) {
        if (first)
            CVL_CopyBlendBufferSurface(x, y, 0, 0); /* pick up the canvas colour as it is */
        else
            CVL_MixBlendBufferSurface(x, y, brush->mixStrength);
    }
    if (brush->kind == DAB_ERASE) CVL_SetEraseModeOn();
    CVL_DrawDabGrit(x, y, brush->r << 8, brush->g << 8, brush->b << 8);
}

/* A stroke through three control points: the engine computes the curve, the
   host walks it and puts a dab every `spacing` pixels. */
static void stroke(const Brush *brush, int x0, int y0, int x1, int y1, int x2, int y2, double spacing) {
    int n, i, first = 1;
    double px, py, carry = 0.0;
    CVL_CalcSpline3(x0, y0, x1, y1, x2, y2, 0);
    n = CVL_GetSplinePointCount();
    px = CVL_GetSplinePointX(0);
    py = CVL_GetSplinePointY(0);
    for (i = 1; i < n; ++i) {
        double qx = CVL_GetSplinePointX(i), qy = CVL_GetSplinePointY(i);
        double dx = qx - px, dy = qy - py, len = sqrt(dx * dx + dy * dy), t;
        double angle = atan2(-dy, dx);
        for (t = carry; t < len; t += spacing) {
            dab(brush, (int)(px + dx * t / len), (int)(py + dy * t / len), angle, first);
            first = 0;
        }
        carry = t - len;
        px = qx;
        py = qy;
    }
}

/* Chooses a tool: size first, then the tool record, then the finer settings. */
static void tool(int size, int edgeSoftness, int gritCell, int gritCellThreshold, int gritPixelThreshold,
                 int blendStrength, int primary, int remix, const char *shape) {
    CVL_SetSize(size);
    CVL_SetTool(1.0f, gritCell, gritCellThreshold, gritPixelThreshold, edgeSoftness, 0, 12, blendStrength,
                primary, remix, 0, 0, 0, "", shape ? shape : "", 0);
    CVL_SetDensity(gritCell ? 140 : 256);
    CVL_SetAlpha(100);
    CVL_SetRotateBrushMode(0, 0);
}

/* A stroke painted into the paint layer and committed to `layer` as one step. */
static void paintStroke(Demo *d, int layer, const Brush *b, const int *pts, double spacing) {
    CVL_SetLayer(layer);
    CVL_CreatePaintLayer(100, 100, "Normal");
    CVL_ClearPaintLayer();
    stroke(b, pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], spacing);
    CVL_MergePaintLayer(layer);
    CVL_SaveUndoBuffer(1, 1);
    progress(d);
}

/* A stroke painted straight into the layer (mixing, erasing, masked). */
static void directStroke(Demo *d, int layer, const Brush *b, const int *pts, double spacing) {
    CVL_DeletePaintLayer();
    CVL_SetLayer(layer);
    stroke(b, pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], spacing);
    CVL_SaveUndoBuffer(1, 1);
    progress(d);
}

/* The image tip: a white leaf on black, written as a PNG the tip builder reads. */
static int writeLeafTip(const char *path) {
    enum { S = 96 };
    static uint8_t px[S * S * 4];
    int x, y;
    for (y = 0; y < S; ++y)
        for (x = 0; x < S; ++x) {
            double u = (x - S / 2.0) / (S / 2.0), v = (y - S / 2.0) / (S / 2.0);
            /* a lens-shaped leaf along x with a dark vein */
            double edge = (1.0 - u * u) * 0.42;
            int inside = fabs(v) < edge && fabs(u) < 1.0;
            int vein = fabs(v) < 0.03 && fabs(u) < 0.9;
            uint8_t g = (uint8_t)(inside ? (vein ? 90 : 255 - (int)(fabs(v) / (edge + 1e-9) * 80)) : 0);
            uint8_t *p = px + (y * S + x) * 4;
            p[0] = p[1] = p[2] = g;
            p[3] = 255;
        }
    return CVL_WriteToFileRGBA32(px, S, S, path, ".png", 72);
}

/* Writes a rendered view (blue, green, red rows) as a PNG. */
static int writeView(const char *path, int scale, float scaleF, int x, int y, int w, int h, int outW, int outH) {
    size_t bytes = (size_t)outW * outH * 3;
    uint8_t *view = calloc(1, bytes), *rgb = malloc(bytes);
    size_t i;
    int ok = 0;
    if (view && rgb) {
        CVL_SetScale(scale, scaleF);
        CVL_SetViewSize(outW, outH);
        CVL_Render(view, outW * 3, x, y, w, h);
        for (i = 0; i < bytes; i += 3) {
            rgb[i] = view[i + 2];
            rgb[i + 1] = view[i + 1];
            rgb[i + 2] = view[i];
        }
        remove(path);
        ok = CVL_WriteToFileRGB24(rgb, outW, outH, path, ".png", 72) && cvl_file_written(path);
        CVL_SetScale(1, 1.0f);
    }
    free(view);
    free(rgb);
    return ok;
}

/* Sibling path: "out/demo.png" + "-zoom" gives "out/demo-zoom.png". */
static void siblingPath(const char *path, const char *suffix, char *out, size_t size) {
    const char *dot = strrchr(path, '.');
    const char *slash = strrchr(path, '/');
    size_t stem = (dot && (!slash || dot > slash)) ? (size_t)(dot - path) : strlen(path);
    snprintf(out, size, "%.*s%s.png", (int)stem, path, suffix);
}

static int paint(Demo *d, const char *out) {
    const int W = d->width, H = d->height;
    char tipPath[64], zoomPath[4096], smallPath[4096];
    int slot, mx, my, mr, x, y;
    uint8_t *maskImage;
    Brush soft = {DAB_PLAIN, 0, 0, 0, 0};

    /* Layers, bottom first: several blend modes, one alpha mode. */
    static const struct {
        const char *mode;
        int opacity;
    } layers[] = {{"Normal", 100}, {"Normal", 100}, {"Multiply", 100}, {"Screen", 85},
                  {"Hard Light", 100}, {"Alpha Shader", 100}, {"Normal", 90},
                  {"Alpha Smooth Lum4 Chrome", 100}};
    for (slot = 1; slot <= 8; ++slot) {
        if (!CVL_CreateLayer(slot, W, H)) return cvl_fail("demo: creating layers");
        CVL_SetLayerOptions(slot, 1, 0, layers[slot - 1].opacity, layers[slot - 1].mode);
    }
    CVL_SetLayer(1);
    CVL_SetUndoLevels(20);
    CVL_SetUndoMB(512);

    /* Layer 2: two broad soft strokes, blue and red, crossing. */
    tool(W / 10, 255, 0, 0, 0, 0, 0, 0, NULL);
    soft.r = 40, soft.g = 90, soft.b = 200;
    {
        int p[6] = {W / 12, H / 5, W / 2, H / 8, W * 11 / 12, H / 3};
        paintStroke(d, 2, &soft, p, W / 80.0);
    }
    soft.r = 210, soft.g = 50, soft.b = 40;
    {
        int p[6] = {W / 10, H / 2, W / 2, H / 6, W * 9 / 10, H / 2};
        paintStroke(d, 2, &soft, p, W / 80.0);
    }

    /* Layer 2 again: a mixing brush drags the two colours into each other. */
    tool(W / 14, 200, 0, 0, 0, 220, 0, 1, NULL);
    {
        Brush mix = {DAB_MIX, 255, 255, 255, 24};
        int p[6] = {W / 3, H / 9, W * 11 / 20, H * 3 / 10, W * 2 / 3, H / 2};
        CVL_SelectBlendBuffer(0);
        CVL_ClearBlendBuffer();
        directStroke(d, 2, &mix, p, W / 160.0);
    }

    /* Layer 3 ("Multiply"): a gritty ochre tip; the paper shows through. */
    tool(W / 9, 60, 3, 190, 220, 0, 0, 0, NULL);
    {
        Brush grit = {DAB_PLAIN, 200, 150, 60, 0};
        int p[6] = {W / 12, H * 3 / 4, W / 2, H * 5 / 8, W * 11 / 12, H * 4 / 5};
        paintStroke(d, 3, &grit, p, W / 60.0);
    }

    /* Layer 3: an eraser stroke cuts through the grit. */
    tool(W / 30, 180, 0, 0, 0, 0, 0, 0, NULL);
    {
        Brush eraser = {DAB_ERASE, 0, 0, 0, 0};
        int p[6] = {W / 2, H * 11 / 20, W * 11 / 20, H * 3 / 4, W / 2, H * 19 / 20};
        directStroke(d, 3, &eraser, p, W / 200.0);
    }

    /* Layer 4 ("Screen"): a yellow stroke, undone and redone. */
    tool(W / 16, 255, 0, 0, 0, 0, 0, 0, NULL);
    soft.r = 250, soft.g = 220, soft.b = 60;
    {
        int p[6] = {W / 8, H * 9 / 10, W / 3, H / 2, W / 2, H * 9 / 10};
        paintStroke(d, 4, &soft, p, W / 100.0);
        CVL_Undo();
        CVL_Redo();
    }

    /* Layer 5 ("Hard Light"): a leaf tip turned along a curve. */
    snprintf(tipPath, sizeof tipPath, "/tmp/cvl-demo-tip-%d.png", (int)getpid());
    if (!writeLeafTip(tipPath)) return cvl_fail("demo: writing the leaf tip");
    tool(W / 14, 0, 0, 0, 0, 0, 0, 0, tipPath);
    {
        Brush leaf = {DAB_TURN, 40, 150, 70, 0};
        int p[6] = {W / 2, H * 3 / 5, W * 3 / 4, H * 2 / 5, W * 19 / 20, H * 3 / 5};
        paintStroke(d, 5, &leaf, p, W / 22.0);
    }
    remove(tipPath);

    /* Layer 6 ("Alpha Shader"): grey alpha shades what lies below. */
    tool(W / 8, 255, 0, 0, 0, 0, 0, 0, NULL);
    soft.r = 255, soft.g = 255, soft.b = 255;
    {
        int p[6] = {W / 20, H / 20, W / 6, H / 3, W / 4, H * 3 / 5};
        paintStroke(d, 6, &soft, p, W / 90.0);
    }

    /* Layer 8 ("Alpha Smooth Lum4 Chrome"): soft grey alpha turned into a metal relief. */
    tool(W / 16, 255, 0, 0, 0, 0, 0, 0, NULL);
    soft.r = 128, soft.g = 128, soft.b = 128;
    {
        int p[6] = {W / 20, H * 14 / 15, W / 5, H * 5 / 6, W * 2 / 5, H * 14 / 15};
        paintStroke(d, 8, &soft, p, W / 90.0);
    }

    /* Layer 7: a magenta stroke limited by a round selection. */
    mx = W * 3 / 4, my = H * 3 / 4, mr = H / 6;
    maskImage = malloc((size_t)W * H * 3);
    if (!maskImage) return cvl_fail("demo: mask image");
    for (y = 0; y < H; ++y)
        for (x = 0; x < W; ++x) {
            int in = (x - mx) * (x - mx) + (y - my) * (y - my) <= mr * mr;
            memset(maskImage + ((size_t)y * W + x) * 3, in ? 0 : 255, 3); /* black selects */
        }
    CVL_LoadMask(maskImage, W * 3, W, H);
    free(maskImage);
    tool(W / 12, 120, 0, 0, 0, 0, 0, 0, NULL);
    {
        Brush magenta = {DAB_PLAIN, 220, 40, 200, 0};
        int p[6] = {mx - 2 * mr, my, mx, my - mr / 3, mx + 2 * mr, my};
        directStroke(d, 7, &magenta, p, W / 120.0);
    }
    CVL_ClearMask(0, 0, 0); /* everything selected again */

    /* The page, a magnified view and a reduced view. */
    if (!cvl_write_page(out, W, H)) return cvl_fail("demo: writing the page");
    progress(d);
    siblingPath(out, "-zoom", zoomPath, sizeof zoomPath);
    siblingPath(out, "-small", smallPath, sizeof smallPath);
    if (!writeView(zoomPath, 4, 1.0f, W / 2 - W / 16, H * 5 / 8 - H / 16, W / 8, H / 8, W / 2, H / 2))
        return cvl_fail("demo: rendering the magnified view");
    if (!writeView(smallPath, 1, 4.0f, 0, 0, W, H, W / 4, H / 4))
        return cvl_fail("demo: rendering the reduced view");
    progress(d);

    printf("%s: %d x %d, 8 layers\n%s: 4x view\n%s: 1/4 view\n", out, W, H, zoomPath, smallPath);
    /* Where the features are, for whoever checks the picture. */
    printf("feature grit %d %d %d %d\n", W / 3, H * 2 / 3, W / 12, H / 16);
    {
        /* Either side of the selection's edge, on the stroke's line. */
        int dy = mr / 3, dx = (int)sqrt((double)mr * mr - (double)dy * dy);
        printf("feature mask-inside %d %d\n", mx - dx + 6, my - dy);
        printf("feature mask-outside %d %d\n", mx - dx - 8, my - dy);
    }
    printf("feature mixed %d %d\n", W * 11 / 20, H * 3 / 10);
    return 0;
}

int cvl_demo(int argc, char **argv) {
    Demo d = {960, 640, 12, 0};
    const char *out = "demo.png";
    int i, rc;
    for (i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &d.width, &d.height) != 2 || d.width < 160 || d.height < 120 ||
                d.width > 10000 || d.height > 10000)
                return cvl_usage_error("--size takes WxH, from 160x120 to 10000x10000");
        } else if (strcmp(argv[i], "--help") == 0) {
            printf("usage: cvl demo [-o FILE] [--size WxH]\n"
                   "Paints the demo picture into FILE (demo.png by default, 960x640) and writes a\n"
                   "4x magnified view (FILE-zoom.png) and a 1/4 view (FILE-small.png) rendered\n"
                   "by the engine.\n");
            return 0;
        } else {
            return cvl_usage_error("unknown argument to demo");
        }
    }
    CVL_IPLInit();
    CVL_CalculateAlphaSmoothLum4Values();
    CVL_SetRandomSeed(7);
    CVL_CreateImage(NULL, d.width, d.height, 256, 0);
    rc = paint(&d, out);
    CVL_DeletePaintLayer();
    CVL_DeleteImage();
    CVL_IPLExit();
    return rc;
}
