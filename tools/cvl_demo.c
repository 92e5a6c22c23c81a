/*
 * cvl demo: paints a small landscape through the engine alone.
 *
 * The host's part is what a paint program's host does: it lays out layers,
 * chooses tools, walks strokes along curves the engine computes, and decides
 * where every dab falls; it pours, selects, grades and signs with the drawing
 * tools. Everything that reaches a pixel is the engine's.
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

typedef enum { DAB_PLAIN, DAB_MIX, DAB_TURN } DabKind;

typedef struct {
    DabKind kind;
    int r, g, b;
    int mixStrength;
    int size;  /* the tool's diameter; with taper the dabs shrink towards both ends */
    int taper; /* 0: none; 1: a simulated pen pressure rising and falling along the stroke */
} Brush;

static void progress(Demo *d) { cvl_progress("demo", ++d->done, d->total); }

/* One dab; the image tip turns with the stroke's direction. */
static void dab(const Brush *brush, int x, int y, double angle, double pressure, int first) {
    if (brush->taper) CVL_SetScaleSize((int)(brush->size * pressure) + 1);
    if (brush->kind == DAB_TURN) CVL_SetRotateBrushMode(1, (int)(angle * 180.0 / 3.14159265));
    if (brush->kind == DAB_MIX) {
        if (first)
            CVL_CopyBlendBufferSurface(x, y, 0, 0); /* pick up the canvas colour as it is */
        else
            CVL_MixBlendBufferSurface(x, y, brush->mixStrength);
    }
    CVL_DrawDabGrit(x, y, brush->r << 8, brush->g << 8, brush->b << 8);
    CVL_DecDrawingLength(); /* counts towards the next grit pattern, so the grit never repeats in rows */
}

/* A stroke through three control points: the engine computes the curve, the
   host walks it and puts a dab every `spacing` pixels. */
static void stroke(const Brush *brush, int x0, int y0, int x1, int y1, int x2, int y2, double spacing) {
    int n, i, first = 1;
    double px, py, carry = 0.0, walked = 0.0, length = 0.0;
    CVL_CalcSpline3(x0, y0, x1, y1, x2, y2, 0);
    n = CVL_GetSplinePointCount();
    for (i = 1; i < n; ++i)
        length += hypot(CVL_GetSplinePointX(i) - CVL_GetSplinePointX(i - 1),
                        CVL_GetSplinePointY(i) - CVL_GetSplinePointY(i - 1));
    if (length <= 0) length = 1;
    px = CVL_GetSplinePointX(0);
    py = CVL_GetSplinePointY(0);
    for (i = 1; i < n; ++i) {
        double qx = CVL_GetSplinePointX(i), qy = CVL_GetSplinePointY(i);
        double dx = qx - px, dy = qy - py, len = sqrt(dx * dx + dy * dy), t;
        double angle = atan2(-dy, dx);
        for (t = carry; t < len; t += spacing) {
            /* the pen presses in quickly and lifts off slowly */
            double u = (walked + t) / length, pressure = u < 0.2 ? u / 0.2 : 1.0 - (u - 0.2) / 0.8;
            dab(brush, (int)(px + dx * t / len), (int)(py + dy * t / len), angle, pressure, first);
            first = 0;
        }
        carry = t - len;
        walked += len;
        px = qx;
        py = qy;
    }
    if (brush->taper) CVL_SetScaleSize(brush->size);
}

/* Chooses a tool: size first, then the tool record, then the finer settings. */
static void tool(int size, int edgeSoftness, int gritCell, int gritCellThreshold, int gritPixelThreshold,
                 int colorVary, int blendStrength, const char *shape, int density, int alpha) {
    CVL_SetSize(size);
    CVL_SetTool(1.0f, gritCell, gritCellThreshold, gritPixelThreshold, edgeSoftness, colorVary, 2,
                blendStrength, 0, blendStrength ? 1 : 0, 0, 0, 0, "", shape ? shape : "", 0);
    CVL_SetDensity(density);
    CVL_SetAlpha(alpha);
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
    if (d) progress(d);
}

/* A stroke painted straight into the layer (the mixing brush drags what is there). */
static void directStroke(Demo *d, int layer, const Brush *b, const int *pts, double spacing) {
    CVL_DeletePaintLayer();
    CVL_SetLayer(layer);
    stroke(b, pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], spacing);
    CVL_SaveUndoBuffer(1, 1);
    if (d) progress(d);
}

/* A small deterministic noise, so the picture is the same on every run. */
static unsigned hash(unsigned x, unsigned y) {
    unsigned h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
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

/* The paper: a grey grain of fibres and pits loaded into a "Texturize3" layer,
   which is never shown; the engine builds its texture from it. */
static int loadPaper(int slot, int W, int H) {
    uint8_t *px = malloc((size_t)W * H * 4);
    int x, y;
    if (!px) return 0;
    for (y = 0; y < H; ++y)
        for (x = 0; x < W; ++x) {
            /* coarse tooth (4-pixel cells) and fine speckle; dark pits take no paint */
            unsigned coarse = hash((unsigned)x / 4, (unsigned)y / 4) % 256, fine = hash(x, y) % 256;
            int v = 150 + (int)(coarse % 110) - (fine < 14 ? 120 : 0);
            uint8_t *p = px + ((size_t)y * W + x) * 4;
            p[0] = p[1] = p[2] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            p[3] = 255;
        }
    CVL_CreateLayer(slot, W, H);
    CVL_LoadRGBA32Layer(px, W * 4, slot, 0, 0, W, H, 0);
    free(px);
    CVL_SetLayerOptions(slot, 1, 0, 100, "Texturize3");
    return CVL_CreateTexture(slot) != 0;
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

/* Layers, bottom first. */
enum { PAPER = 1, SKY = 2, GLOW = 3, SUN = 4, GROUND = 5, POND = 6, TREE = 7, GRASS = 8, SHADE = 9, SIGN = 10, GRAIN = 11 };

static int paint(Demo *d, const char *out) {
    const int W = d->width, H = d->height;
    const int horizon = H * 56 / 100;
    char tipPath[64], zoomPath[4096], smallPath[4096];
    int slot, i, sunX = W * 72 / 100, sunY = H * 22 / 100, sunR = H / 11, x, y;
    int pondX = sunX, pondY = horizon + (H - horizon) / 6, pondRx = W / 9, pondRy = H / 26;
    int signX = W - 84, signY = H - 28;
    uint8_t *maskImage;
    static const struct {
        const char *mode;
        int opacity;
    } layers[] = {{"Normal", 100}, {"Normal", 100}, {"Screen", 70}, {"Screen", 100}, {"Normal", 100},
                  {"Normal", 100}, {"Normal", 100}, {"Normal", 100}, {"Multiply", 70}, {"Normal", 100}};

    for (slot = PAPER; slot <= SIGN; ++slot) {
        if (!CVL_CreateLayer(slot, W, H)) return cvl_fail("demo: creating layers");
        CVL_SetLayerOptions(slot, 1, 0, layers[slot - 1].opacity, layers[slot - 1].mode);
    }
    CVL_SetLayer(SKY);
    CVL_SetUndoLevels(30);
    CVL_SetUndoMB(512);

    /* The sky: wide, soft, overlapping strokes from a deep blue at the top to a
       warm haze at the horizon, each band a little wavy. */
    tool(H / 4, 255, 0, 0, 0, 0, 0, NULL, 256, 55);
    for (i = 0; i < 11; ++i) {
        double t = i / 10.0;
        Brush sky = {DAB_PLAIN, (int)(45 + t * 195), (int)(85 + t * 120), (int)(175 + t * 10), 0, 0, 0};
        int yb = i * horizon / 10;
        int p[6] = {-W / 8, yb + H / 60, W / 2, yb - H / 80 * (i % 2 ? 1 : -1), W + W / 8, yb + H / 50};
        paintStroke(i % 3 ? NULL : d, SKY, &sky, p, H / 40.0); /* a tenth of the diameter */
    }

    /* Far hills: two blue-violet ridges laid into the sky's layer, their bodies
       filled down to the plain ... */
    tool(H / 9, 190, 0, 0, 0, 0, 0, NULL, 256, 100);
    {
        Brush hill = {DAB_PLAIN, 92, 90, 150, 0, 0, 0};
        int p1[6] = {-W / 10, horizon - H / 30, W / 4, horizon - H / 8, W / 2, horizon - H / 28};
        int p2[6] = {W * 2 / 5, horizon - H / 22, W * 3 / 4, horizon - H / 6, W + W / 10, horizon - H / 20};
        paintStroke(d, SKY, &hill, p1, H / 80.0);
        paintStroke(d, SKY, &hill, p2, H / 80.0);
        hill.r = 84, hill.g = 82, hill.b = 140;
        for (i = 0; i < 3; ++i) {
            int yb = horizon - H / 14 + i * H / 22;
            int p[6] = {-W / 10, yb + H / 60, W / 2, yb - H / 50, W + W / 10, yb};
            paintStroke(NULL, SKY, &hill, p, H / 80.0);
        }
    }
    /* ... and smeared upward into the haze by a mixing brush, which picks the
       ridge's colour up and drags the sky into it. */
    tool(H / 10, 200, 0, 0, 0, 0, 200, NULL, 256, 100);
    CVL_SelectBlendBuffer(0);
    for (i = 0; i < 9; ++i) {
        Brush smear = {DAB_MIX, 100, 96, 150, 40, 0, 0}; /* loaded with the ridge colour */
        /* from inside the hill up across its rim into the haze */
        unsigned h = hash((unsigned)i, 11u);
        int x0 = W / 20 + i * W / 9 + (int)(h % (unsigned)(W / 20 + 1));
        int ridge = horizon - H / 12 - (int)(h % 3) * H / 40 - (i > 4 ? H / 30 : 0);
        int p[6] = {x0, ridge, x0 + W / 25, ridge - H / 24, x0 + W / 10 + (int)(h % 7) * W / 200, ridge - H / 14};
        CVL_ClearBlendBuffer();
        directStroke(i == 0 ? d : NULL, SKY, &smear, p, W / 400.0);
    }

    /* A warm glow around the sun: a radial gradient from the sun's centre,
       opaque there and fading out, on a half-strength "Screen" layer. */
    CVL_SetLayer(GLOW);
    CVL_IPLGradient(255, 176, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, sunX, sunY, sunX + sunR * 4, sunY, "Radial");
    CVL_SaveUndoBuffer(1, 1);
    progress(d);

    /* The sun, on a "Screen" layer: soft strokes through a round selection, so
       the disc keeps a crisp rim while its inside stays brushy. */
    maskImage = malloc((size_t)W * H * 3);
    if (!maskImage) return cvl_fail("demo: mask image");
    for (y = 0; y < H; ++y)
        for (x = 0; x < W; ++x) {
            int in = (x - sunX) * (x - sunX) + (y - sunY) * (y - sunY) <= sunR * sunR;
            memset(maskImage + ((size_t)y * W + x) * 3, in ? 0 : 255, 3); /* black selects */
        }
    CVL_LoadMask(maskImage, W * 3, W, H);
    free(maskImage);
    tool(sunR * 2, 230, 0, 0, 0, 0, 0, NULL, 256, 100);
    {
        Brush sun = {DAB_PLAIN, 255, 215, 120, 0, 0, 0};
        int p[6] = {sunX - 2 * sunR, sunY + sunR / 4, sunX, sunY - sunR / 5, sunX + 2 * sunR, sunY + sunR / 4};
        int q[6] = {sunX - sunR, sunY + sunR, sunX, sunY + sunR / 2, sunX + sunR, sunY + sunR};
        directStroke(d, SUN, &sun, p, W / 200.0);
        directStroke(NULL, SUN, &sun, q, W / 200.0);
    }
    CVL_ClearMask(0, 0, 0); /* everything selected again */

    /* The ground: gritty, textured strokes in earth colours on the paper's
       grain, which thins the paint where the paper is pitted. */
    if (!loadPaper(GRAIN, W, H)) return cvl_fail("demo: the paper texture");
    tool(H / 6, 90, 4, 170, 210, 24, 0, NULL, 190, 100);
    for (i = 0; i < 6; ++i) {
        static const int earth[6][3] = {{120, 96, 52}, {150, 118, 60}, {104, 110, 50},
                                        {160, 120, 70}, {96, 78, 44}, {136, 104, 58}};
        Brush ground = {DAB_PLAIN, earth[i][0], earth[i][1], earth[i][2], 0, 0, 0};
        int yb = horizon + H / 22 + i * (H - horizon) / 6;
        int p[6] = {-W / 10, yb, W / 2, yb - H / 30 + (i % 3) * H / 60, W + W / 10, yb + H / 40};
        paintStroke(d, GROUND, &ground, p, W / 60.0);
    }
    CVL_DeleteTexture(); /* the paper's grain no longer thins the paint */

    /* A pond below the sun. Its muddy shore is a closed ring of four strokes;
       the bucket pours the water in, and stops at the shore. */
    {
        const double pi = 3.14159265358979;
        int k;
        Brush mud = {DAB_PLAIN, 92, 80, 46, 0, 0, 0}, glint = {DAB_PLAIN, 255, 230, 180, 0, 0, 0};
        tool(H / 70, 200, 0, 0, 0, 0, 0, NULL, 256, 100);
        for (i = 0; i < 4; ++i) { /* each stroke turns a third of the way round, overlapping the next */
            int p[6];
            for (k = 0; k < 3; ++k) {
                double a = i * pi / 2 + (k - 1) * pi / 3;
                p[2 * k] = pondX + (int)lround(cos(a) * pondRx);
                p[2 * k + 1] = pondY + (int)lround(sin(a) * pondRy);
            }
            paintStroke(i == 3 ? d : NULL, POND, &mud, p, 1.0);
        }
        CVL_SetLayer(POND);
        CVL_IPLFloodFill(150, 152, 192, pondX, pondY, 1000, "Paint Connected"); /* the haze, mirrored */
        CVL_SaveUndoBuffer(1, 1);
        progress(d);

        /* The wand selects the water alone. Through that selection a gradient
           deepens it towards the near shore, and the sun's reflection, short
           soft strokes stacked under the sun, stays on the water where the
           strokes run over the shore. */
        CVL_ClearMask(0xFF00, 0xFF00, 0xFF00); /* everything protected ... */
        CVL_IPLMaskWand(pondX, pondY, 1000, 0, "Connected"); /* ... but the water */
        CVL_IPLGradient(46, 64, 124, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, pondX, pondY - pondRy / 2, pondX, pondY + pondRy,
                        "Linear"); /* deep blue fading in from transparent */
        CVL_SaveUndoBuffer(1, 1);
        tool(H / 200 + 2, 230, 0, 0, 0, 0, 0, NULL, 256, 70);
        for (i = 0; i < 6; ++i) { /* a broken column of glints, widening towards the viewer */
            static const int half[6] = {26, 42, 34, 60, 80, 230}, shift[6] = {0, 8, -10, 5, -4, 0};
            int gy = pondY - pondRy * 3 / 5 + i * pondRy * 28 / 100, gx = pondX + shift[i] * sunR / 100;
            int p[6] = {gx - half[i] * sunR / 100, gy, gx, gy, gx + half[i] * sunR / 100, gy};
            paintStroke(i == 5 ? d : NULL, POND, &glint, p, 1.0);
        }
        CVL_ClearMask(0, 0, 0);
    }

    /* A tree: a leaf-shaped image tip turned along its strokes, in three greens. */
    snprintf(tipPath, sizeof tipPath, "/tmp/cvl-demo-tip-%d.png", (int)getpid());
    if (!writeLeafTip(tipPath)) return cvl_fail("demo: writing the leaf tip");
    {
        Brush trunk = {DAB_PLAIN, 70, 50, 36, 0, H / 40, 1};
        int tx = W * 22 / 100, p[6] = {tx, horizon + H / 10, tx + W / 120, horizon - H / 10, tx - W / 60, horizon - H / 4};
        tool(H / 40, 120, 0, 0, 0, 0, 0, NULL, 256, 100);
        paintStroke(d, TREE, &trunk, p, 1.0);
        tool(H / 12, 0, 0, 0, 0, 0, 0, tipPath, 256, 100);
        for (i = 0; i < 9; ++i) {
            static const int greens[3][3] = {{40, 92, 48}, {70, 128, 54}, {120, 160, 70}};
            Brush leaf = {DAB_TURN, greens[i % 3][0], greens[i % 3][1], greens[i % 3][2], 0, 0, 0};
            double a = i * 0.7;
            int cx = tx - W / 60 + (int)(cos(a) * W / 22), cy = horizon - H / 4 + (int)(sin(a) * H / 12);
            int q[6] = {cx - W / 20, cy + H / 40, cx, cy - H / 30, cx + W / 20, cy + H / 50};
            paintStroke(i == 8 ? d : NULL, TREE, &leaf, q, W / 55.0);
        }
    }
    remove(tipPath);

    /* Grass and reeds in front: thin strokes that taper with a simulated pen
       pressure, pressed in quickly and lifted off slowly. */
    tool(H / 45, 150, 0, 0, 0, 16, 0, NULL, 256, 100);
    for (i = 0; i < 36; ++i) { /* nine tufts of four blades fanning out */
        unsigned h = hash((unsigned)i, 7u), tuft = hash((unsigned)(i / 4), 3u);
        int gx = W / 16 + (i / 4) * W / 9 + (int)(tuft % (unsigned)(W / 20 + 1)) + (int)(h % 9) - 4;
        int gy = H - H / 40 - (int)(tuft % (unsigned)(H / 8 + 1));
        int lean = (i % 4) * 2 - 3 + (int)(h % 3) - 1, tall = H / 7 + (int)(h % (unsigned)(H / 8 + 1));
        Brush blade = {DAB_PLAIN, 50 + (int)(h % 60), 86 + (int)(h % 50), 34 + (int)(h % 20), 0, H / 45, 1};
        int p[6] = {gx, gy, gx + lean * W / 400, gy - tall / 2, gx + lean * W / 140, gy - tall};
        paintStroke(i == 35 ? d : NULL, GRASS, &blade, p, 1.0);
    }

    /* A "Multiply" glaze darkens the foreground corner, as a painter's shadow. */
    tool(H / 3, 255, 0, 0, 0, 0, 0, NULL, 256, 60);
    {
        Brush glaze = {DAB_PLAIN, 150, 140, 190, 0, 0, 0};
        int p[6] = {-W / 10, H, W / 5, H * 9 / 10, W / 2, H + H / 10};
        paintStroke(d, SHADE, &glaze, p, W / 60.0);
    }
    /* The glaze was too heavy: undone, and then, on second thought, redone. */
    CVL_Undo();
    CVL_Redo();

    /* The signature, bottom right, in the system's sans with smooth edges: a
       dark shadow and the cream letters a pixel up and left of it. */
    CVL_SetLayer(SIGN);
    if (!CVL_ChooseFont()) return cvl_fail("demo: the signature's font");
    CVL_IPLAllocSrcBuffer32(); /* the text is drawn into a copy of the layer */
    CVL_IPLText(40, 30, 22, signX + 1, signY + 1, 0, 0, 0, 0, "corvlib", 1);
    CVL_IPLText(238, 226, 196, signX, signY, 0, 0, 0, 0, "corvlib", 1);
    CVL_IPLFreeSrcBuffer32();
    CVL_SaveUndoBuffer(1, 1);
    progress(d);

    /* The page, a close-up of the ground and a reduced view. */
    if (!cvl_write_page(out, W, H)) return cvl_fail("demo: writing the page");
    progress(d);
    siblingPath(out, "-zoom", zoomPath, sizeof zoomPath);
    siblingPath(out, "-small", smallPath, sizeof smallPath);
    if (!writeView(zoomPath, 4, 1.0f, W * 55 / 100, horizon + (H - horizon) / 3, W / 8, H / 8, W / 2, H / 2))
        return cvl_fail("demo: rendering the magnified view");
    if (!writeView(smallPath, 1, 4.0f, 0, 0, W, H, W / 4, H / 4))
        return cvl_fail("demo: rendering the reduced view");
    progress(d);

    printf("%s: %d x %d, %d layers\n%s: 4x close-up of the ground\n%s: 1/4 view\n", out, W, H, GRAIN, zoomPath,
           smallPath);
    /* Where the features are, for whoever checks the picture. */
    printf("feature grit %d %d %d %d\n", W * 55 / 100, horizon + (H - horizon) / 3, W / 8, H / 8);
    printf("feature sun-inside %d %d\n", sunX + sunR - 4, sunY);
    printf("feature sun-outside %d %d\n", sunX + sunR + 6, sunY);
    printf("feature sky-top %d %d\n", W / 2, H / 30);
    printf("feature sky-haze %d %d\n", W * 9 / 10, horizon - H / 3);
    printf("feature smear %d %d %d %d\n", W / 10, horizon - H / 4, W * 6 / 7, H / 8);
    printf("feature halo %d %d\n", sunX - sunR * 2, sunY);
    printf("feature halo-far %d %d\n", sunX - sunR * 5, sunY);
    printf("feature water %d %d\n", pondX - pondRx / 2, pondY - pondRy / 4);
    printf("feature beside-pond %d %d\n", pondX - pondRx - H / 20, pondY);
    printf("feature glint %d %d\n", pondX + 5 * sunR / 100 - sunR / 5, pondY - pondRy * 3 / 5 + 3 * pondRy * 28 / 100);
    printf("feature glint-clipped %d %d\n", pondX - pondRx * 4 / 5, pondY - pondRy * 3 / 5 + 5 * pondRy * 28 / 100);
    printf("feature signature %d %d %d %d\n", signX - 2, signY - 2, 80, 26);
    printf("feature unsigned %d %d %d %d\n", signX - 122, signY - 2, 80, 26);
    return 0;
}

int cvl_demo(int argc, char **argv) {
    Demo d = {960, 640, 23, 0};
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
                   "Paints a small landscape into FILE (demo.png by default, 960x640) and writes a\n"
                   "4x close-up of its ground (FILE-zoom.png) and a 1/4 view (FILE-small.png)\n"
                   "rendered by the engine.\n");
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
