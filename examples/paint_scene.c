/*
 * paint_scene: a small landscape painted with several brushes.
 *
 *   a sky of wide soft strokes, a gritty ground, a mixing brush that drags one
 *   colour into another, a coloured image brush stamped along a curve, and
 *   strokes that taper with a simulated pen pressure.
 *
 * Writes scene.png (or the path given as the first argument).
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "corvlib.h"

enum { W = 320, H = 200 };

/* Walks the curve through three points and puts a dab every `spacing` pixels.
   `taper` simulates pressure: the dab shrinks towards both ends. */
static void stroke(int x0, int y0, int x1, int y1, int x2, int y2, double spacing, int size, int taper,
                   int r, int g, int b, int mix, int imageBrush) {
    int i, n, first = 1;
    double px, py, carry = 0.0, walked = 0.0, length = 0.0;
    CVL_CalcSpline3(x0, y0, x1, y1, x2, y2, 0);
    n = CVL_GetSplinePointCount();
    for (i = 1; i < n; ++i) /* the length first, for the pressure curve */
        length += hypot(CVL_GetSplinePointX(i) - CVL_GetSplinePointX(i - 1),
                        CVL_GetSplinePointY(i) - CVL_GetSplinePointY(i - 1));
    px = CVL_GetSplinePointX(0);
    py = CVL_GetSplinePointY(0);
    for (i = 1; i < n; ++i) {
        double qx = CVL_GetSplinePointX(i), qy = CVL_GetSplinePointY(i);
        double dx = qx - px, dy = qy - py, len = hypot(dx, dy), t;
        for (t = carry; t < len; t += spacing) {
            int x = (int)(px + dx * t / len), y = (int)(py + dy * t / len);
            if (taper) { /* pressure rises and falls along the stroke */
                double pressure = sin(3.14159265 * (walked + t) / (length > 0 ? length : 1));
                CVL_SetScaleSize((int)(size * (0.15 + 0.85 * pressure)));
            }
            if (mix) { /* a mixing brush picks paint up, then drags the canvas colour in */
                if (first) CVL_CopyBlendBufferSurface(x, y, 0, 0);
                else CVL_MixBlendBufferSurface(x, y, mix);
            }
            if (imageBrush) CVL_CopyFromImageBrush(0); /* the picture into the blend buffer */
            CVL_DrawDabGrit(x, y, r << 8, g << 8, b << 8); /* colours are 16-bit: 8-bit << 8 */
            first = 0;
        }
        carry = t - len;
        walked += len;
        px = qx;
        py = qy;
    }
}

/* Size first, then the tool (it builds tip and grit for that size), then the finer settings. */
static void tool(int size, int softness, int gritCell, int gritCells, int gritPixels, int blend) {
    CVL_SetSize(size);
    CVL_SetTool(1.0f, gritCell, gritCells, gritPixels, softness, 0, 12, blend, 0, blend ? 1 : 0, 0, 0, 0,
                "", "", 0);
    CVL_SetDensity(gritCell ? 140 : 256); /* with grit, paint only where the pattern is below 140 */
    CVL_SetAlpha(100);
}

/* One stroke through the paint layer, merged into the current layer as one undo step. */
static void begin(void) { CVL_CreatePaintLayer(100, 100, "Normal"); }
static void end(int layer) {
    CVL_MergePaintLayer(layer);
    CVL_SaveUndoBuffer(1, 1);
}

int main(int argc, char **argv) {
    const char *out = argc > 1 ? argv[1] : "scene.png";
    static uint8_t flower[32 * 32 * 4];
    int x, y, i;

    CVL_IPLInit();
    CVL_SetRandomSeed(3);
    CVL_CreateImage(NULL, W, H, 128, 0);
    CVL_CreateLayer(1, W, H); /* slot 1: the opaque white paper */
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_CreateLayer(2, W, H); /* slot 2: the painting; hidden until given options */
    CVL_SetLayerOptions(2, 1, 0, 100, "Normal");
    CVL_SetLayer(2);
    CVL_SetUndoLevels(10);
    CVL_SetUndoMB(64);

    /* The sky: wide, very soft strokes in two blues, overlapping. */
    tool(90, 255, 0, 0, 0, 0);
    for (i = 0; i < 5; ++i) { /* darker at the top, paler towards the horizon */
        begin();
        stroke(-30, 20 + 28 * i, W / 2, 5 + 28 * i, W + 30, 25 + 28 * i, 6, 90, 0, 60 + 30 * i, 110 + 22 * i,
               205 + 8 * i, 0, 0);
        end(2);
    }

    /* The ground: a gritty ochre tip; the paper shows through the grit. */
    tool(60, 40, 3, 170, 200, 0);
    begin();
    stroke(-20, 175, W / 2, 160, W + 20, 178, 8, 60, 0, 150, 105, 50, 0, 0);
    end(2);

    /* A red hill, then a mixing brush drags the red into the sky's blue. */
    tool(40, 200, 0, 0, 0, 0);
    begin();
    stroke(200, 140, 250, 110, 300, 140, 4, 40, 0, 200, 40, 40, 0, 0);
    end(2);
    tool(24, 180, 0, 0, 0, 200);
    CVL_DeletePaintLayer(); /* the mixing brush paints straight into the layer */
    CVL_SelectBlendBuffer(0);
    CVL_ClearBlendBuffer();
    stroke(250, 125, 262, 95, 270, 60, 2, 24, 0, 255, 255, 255, 24, 0);
    CVL_SaveUndoBuffer(1, 1);

    /* Grass: thin strokes that taper with the simulated pressure. */
    tool(14, 120, 0, 0, 0, 0);
    for (i = 0; i < 6; ++i) {
        begin();
        stroke(20 + 14 * i, 172, 24 + 14 * i, 150, 34 + 16 * i, 128, 1.5, 14, 1, 40, 110 + 10 * i, 40, 0, 0);
        end(2);
    }

    /* A coloured image brush: a yellow flower with a soft alpha edge, stamped along a curve. */
    for (y = 0; y < 32; ++y)
        for (x = 0; x < 32; ++x) {
            double u = (x - 15.5) / 16.0, v = (y - 15.5) / 16.0, d = sqrt(u * u + v * v);
            double petals = 0.75 + 0.25 * cos(5.0 * atan2(v, u));
            uint8_t *p = flower + (y * 32 + x) * 4;
            int heart = d < 0.3;
            p[0] = heart ? 160 : 250;
            p[1] = heart ? 80 : 210;
            p[2] = heart ? 20 : 40;
            p[3] = (uint8_t)(d < petals ? 255 : 0);
        }
    tool(28, 0, 0, 0, 0, 256);   /* blend strength 256: the dab's colour comes from the blend buffer */
    CVL_SetImageBrushMode(1);    /* the picture's alpha shapes every dab */
    CVL_SelectBlendBuffer(0);
    CVL_LoadImageBrushFromRGBA32(flower, 32, 32);
    begin();
    stroke(140, 150, 170, 135, 200, 155, 22, 28, 0, 255, 255, 255, 0, 1);
    end(2);
    CVL_SetImageBrushMode(0);

    CVL_SavePageToFileRGB32(out, ".png", 72);
    printf("%s: %d x %d, %d undo steps\n", out, W, H, CVL_GetUndoCount());

    CVL_DeletePaintLayer();
    CVL_DeleteImage();
    CVL_IPLExit();
    return 0;
}
