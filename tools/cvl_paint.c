/*
 * cvl paint: a window to paint in, through the engine.
 *
 * The window shows the canvas as CVL_Render draws it; the mouse (or a pen
 * tablet, through the engine's tablet input) paints dabs along the pointer's
 * path. Keys choose the brush, its size and colour, the layer and its blend
 * mode, undo and redo, zoom and pan, and save.
 *
 * With --events FILE the window plays a list of input events (one a line:
 * "down X Y", "move X Y", "up", "key NAME", "wait MS") through the same event
 * loop as a person's, which is how the tests drive it.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <SDL.h>

#include "corvlib.h"
#include "cvl_common.h"

/* The tablet input is used when the library has it. */
#pragma weak CVL_InitTablet
#pragma weak CVL_SetTabletOrigin
#pragma weak CVL_CloseTablet
#pragma weak CVL_ResetTabletPressure
#pragma weak CVL_ReadTabletPackets
#pragma weak CVL_ReadTabletPressure
static int haveTabletInput(void) { return CVL_InitTablet && CVL_ReadTabletPressure && CVL_ResetTabletPressure; }

/* The order is shared with kBrushNames and with the keys: onKey turns 1 to 4 into these values by
   subtracting SDLK_1. */
enum { BRUSH_SOFT, BRUSH_GRIT, BRUSH_MIX, BRUSH_TIP, BRUSH_COUNT };
static const char *const kBrushNames[BRUSH_COUNT] = {"soft", "gritty", "mixing", "image tip"};
/* Painter.mode holds indexes into this table, and the strings go to the engine as they are. Normal
   has to stay first, because addLayer gives a new layer index 0. */
static const char *const kModes[] = {"Normal", "Multiply", "Screen", "Overlay", "Hard Light", "Darken", "Lighten"};
static const int kPalette[][3] = {{30, 60, 160}, {200, 40, 30}, {240, 200, 40}, {40, 140, 60},
                                  {20, 20, 20},  {250, 250, 245}, {150, 80, 160}};
enum { MODE_COUNT = sizeof kModes / sizeof kModes[0], PALETTE_COUNT = sizeof kPalette / sizeof kPalette[0] };
/* Counts the paint layers without the background, so their slots run from 2 to 17. */
enum { MAX_LAYERS = 16 };

/* The state that the event handlers share. cvl_paint owns the one instance and zeroes it, which
   makes the soft brush and the first palette colour the starting choice. */
typedef struct {
    int width, height;         /* canvas */
    int viewW, viewH;          /* window */
    /* Takes the values 8, 4, 2, 1, -2, -4 and -8. The zoom keys step from 1 straight to -2 and
       back, so it is never 0, by which toCanvas and render would divide. */
    int zoom;                  /* > 0 magnify by zoom, < 0 reduce by -zoom */
    int panX, panY;            /* canvas pixel at the window's top-left */
    int brush, size, colour, erasing, tablet;
    int layers, current;       /* slots 2 .. layers + 1 paint on top of the background */
    /* Two entries longer than MAX_LAYERS so that a slot number can index it directly. */
    int mode[MAX_LAYERS + 2];
    int down;                  /* a stroke is under way */
    /* The end of the last segment, and the distance in canvas pixels walked since the last dab. */
    double lastX, lastY, carry;
    /* Empty when the tip image could not be written; the clean-up then has nothing to remove. */
    char tipPath[64];
    const char *savePath;
    /* Set by whatever may change the picture and cleared by render. */
    int dirty;
} Painter;

/* The canvas position under a window position. */
static void toCanvas(const Painter *p, int wx, int wy, double *cx, double *cy) {
    /* Window pixels per canvas pixel. With no pan, window x 100 is canvas x 25 at zoom 4 and
       canvas x 200 at zoom -2. */
    double scale = p->zoom > 0 ? (double)p->zoom : 1.0 / -p->zoom;
    *cx = p->panX + wx / scale;
    *cy = p->panY + wy / scale;
}

/* Hands the brush chosen in p to the engine. onKey only stores the choice, so this runs at the
   start of a stroke, before the first dab. */
static void chooseBrush(Painter *p) {
    int size = p->size;
    CVL_SetSize(size);
    switch (p->brush) {
    case BRUSH_GRIT:
        CVL_SetTool(1.0f, 3, 190, 220, 60, 0, 12, 0, 0, 0, 0, 0, 0, "", "", 0);
        CVL_SetDensity(140);
        break;
    case BRUSH_MIX:
        CVL_SetTool(1.0f, 0, 0, 0, 200, 0, 12, 220, 0, 1, 0, 0, 0, "", "", 0);
        CVL_SetDensity(256);
        break;
    case BRUSH_TIP:
        CVL_SetTool(1.0f, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, "", p->tipPath, 0);
        CVL_SetDensity(256);
        break;
    default:
        CVL_SetTool(1.0f, 0, 0, 0, 255, 0, 12, 0, 0, 0, 0, 0, 0, "", "", 0);
        CVL_SetDensity(256);
    }
    CVL_SetAlpha(100);
    /* dab turns rotation on for the image tip, so it is set back here for the stroke to come. */
    CVL_SetRotateBrushMode(0, 0);
    CVL_SetScaleSize(size);
}

/* Whether the stroke goes through the paint layer (and merges at its end) or
   straight into the layer (mixing picks up what the layer holds; erasing). */
static int throughPaintLayer(const Painter *p) { return !p->erasing && p->brush != BRUSH_MIX; }

/* Draws one dab at a canvas position. Size, rotation and blend buffer are set up before the draw
   call that uses them. The angle, in radians, matters only to the image tip, and first only to the
   mixing brush. */
static void dab(Painter *p, double x, double y, double angle, int first) {
    const int *c = kPalette[p->colour];
    int pressure = 100; /* the mouse presses fully */
    if (p->tablet) {
        /* the pen's last packet; between packets the engine's ramp after a reset */
        int packets = CVL_ReadTabletPackets();
        /* Packets count from 0, so with 3 waiting the last is number 2. */
        pressure = CVL_ReadTabletPressure(packets > 0 ? packets - 1 : 1 << 30);
    }
    /* Pressure is a percentage of the chosen size: size 24 at pressure 50 gives 12. Integer
       division can reach 0, as with size 2 at pressure 40, so the result is held at 1 or more. */
    CVL_SetScaleSize(p->size * pressure / 100 > 1 ? p->size * pressure / 100 : 1);
    if (p->brush == BRUSH_TIP) CVL_SetRotateBrushMode(1, (int)(angle * 180.0 / 3.14159265));
    /* The first dab of a stroke copies into the blend buffer, which strokeBegin has just cleared;
       later dabs mix into what it already holds. */
    if (p->brush == BRUSH_MIX) {
        if (first)
            CVL_CopyBlendBufferSurface((int)x, (int)y, 0, 0);
        else
            CVL_MixBlendBufferSurface((int)x, (int)y, 24);
    }
    if (p->erasing) CVL_SetEraseModeOn();
    /* The palette holds 8-bit channels and the shift widens them to 16 bits: 200 becomes 51200. */
    CVL_DrawDabGrit((int)x, (int)y, c[0] << 8, c[1] << 8, c[2] << 8);
}

/* Sets up brush, layer and paint layer, in that order, before the first dab. That dab is drawn at
   once, so a click without any movement still leaves a mark. */
static void strokeBegin(Painter *p, double x, double y) {
    chooseBrush(p);
    CVL_SetLayer(p->current);
    if (p->tablet) CVL_ResetTabletPressure(); /* a pen stroke starts light and ramps up */
    if (throughPaintLayer(p)) {
        CVL_CreatePaintLayer(100, 100, "Normal");
        CVL_ClearPaintLayer();
    } else {
        /* Mixing and erasing work on the layer itself, so no paint layer may be in the way. Mixing
           also starts with an empty buffer, so that no colour comes over from the stroke before. */
        CVL_DeletePaintLayer();
        if (p->brush == BRUSH_MIX) {
            CVL_SelectBlendBuffer(0);
            CVL_ClearBlendBuffer();
        }
    }
    p->down = 1;
    /* The first dab lands on this point, so no distance has been walked since the last one. */
    p->lastX = x, p->lastY = y, p->carry = 0.0;
    dab(p, x, y, 0.0, 1);
    p->dirty = 1;
}

/* Dabs along the segment from the last position, a quarter of the size apart. */
static void strokeTo(Painter *p, double x, double y) {
    double dx = x - p->lastX, dy = y - p->lastY, len = sqrt(dx * dx + dy * dy), t;
    /* image tips are set apart so each print shows; other tips overlap into a line */
    double spacing = p->brush == BRUSH_TIP ? p->size * 0.9 : p->size / 4.0 > 1.0 ? p->size / 4.0 : 1.0;
    /* Window y grows downward, so dy is negated to make angles run counterclockwise: a move
       straight up gives +90 degrees. */
    double angle = atan2(-dy, dx);
    /* Moves without a stroke are ignored. A move of no length has no direction, and len is a
       divisor below. */
    if (!p->down || len <= 0.0) return;
    /* t is the distance along this segment, and the first dab makes up what the last segment left
       over. At size 24 the soft brush has spacing 6: a first segment of 10 puts a dab at 6 and
       leaves 4, so the next segment's first dab comes at 2. */
    for (t = spacing - p->carry; t <= len; t += spacing) dab(p, p->lastX + dx * t / len, p->lastY + dy * t / len, angle, 0);
    /* t has gone one spacing past the last dab, hence the subtraction. It also holds when no dab
       fitted: a carry of 4 and a segment of 1 give 1 - (2 - 6) = 5. */
    p->carry = len - (t - spacing);
    p->lastX = x, p->lastY = y;
    p->dirty = 1;
}

/* Does nothing when no stroke is under way, so cvl_paint can call it again on closing. */
static void strokeEnd(Painter *p) {
    if (!p->down) return;
    /* The merge has to come before the delete, or the dabs held in the paint layer would be lost. */
    if (throughPaintLayer(p)) CVL_MergePaintLayer(p->current);
    CVL_DeletePaintLayer();
    /* Comes after the merge, when the layer holds the finished stroke, and runs once per stroke
       rather than per dab. */
    CVL_SaveUndoBuffer(1, 1);
    p->down = 0;
    p->dirty = 1;
}

/* Adds a layer on the next free slot, 2 for the first, and makes it current. At the limit, or when
   the engine refuses, it returns before anything in p has changed. */
static void addLayer(Painter *p) {
    int slot = p->layers + 2;
    if (p->layers >= MAX_LAYERS || !CVL_CreateLayer(slot, p->width, p->height)) return;
    p->mode[slot] = 0;
    CVL_SetLayerOptions(slot, 1, 0, 100, kModes[0]);
    p->layers++;
    p->current = slot;
    CVL_SetLayer(slot);
}

static int save(Painter *p) {
    int ok = cvl_write_page(p->savePath, p->width, p->height);
    /* The success format uses only the path; the second argument is then an unused empty string,
       and the engine's error is asked for only after a failure. */
    fprintf(stderr, ok ? "cvl paint: saved %s\n" : "cvl paint: %s was not saved: %s\n", p->savePath,
            ok ? "" : CVL_GetLastError());
    return ok;
}

static void status(SDL_Window *w, const Painter *p) {
    char title[256];
    /* Slot 2 is shown as layer 1, since the background in slot 1 is not counted, and a zoom of -4
       is shown as 1/4. */
    snprintf(title, sizeof title, "cvl paint: %s%s %dpx, layer %d (%s), zoom %s%d", kBrushNames[p->brush],
             p->erasing ? " eraser" : "", p->size, p->current - 1, kModes[p->mode[p->current]],
             p->zoom > 0 ? "" : "1/", p->zoom > 0 ? p->zoom : -p->zoom);
    SDL_SetWindowTitle(w, title);
}

/* Returns 0 when the window should close. */
static int onKey(Painter *p, SDL_Keycode key, Uint16 mods) {
    int ctrl = (mods & KMOD_CTRL) != 0;
    /* In canvas pixels, so one arrow press moves the picture by 128 window pixels at zoom 4. */
    int step = 32;
    /* The size keys work in integers: ] takes 24 to 31 and [ takes 31 back to 24. The + 1 lets
       size 1 grow, as 1 * 5 / 4 is still 1. Sizes stay between 1 and 250. Tab cycles through the
       paint layers alone: with three of them, slot 4 is followed by slot 2. */
    if (ctrl && key == SDLK_z) CVL_Undo();
    else if (ctrl && key == SDLK_y) CVL_Redo();
    else if (ctrl && key == SDLK_s) save(p);
    else if (key == SDLK_ESCAPE || (ctrl && key == SDLK_q)) return 0;
    else if (key >= SDLK_1 && key < SDLK_1 + BRUSH_COUNT) p->brush = key - SDLK_1, p->erasing = 0;
    else if (key == SDLK_e) p->erasing = !p->erasing;
    else if (key == SDLK_c) p->colour = (p->colour + 1) % PALETTE_COUNT;
    else if (key == SDLK_LEFTBRACKET) p->size = p->size > 2 ? p->size * 4 / 5 : 1;
    else if (key == SDLK_RIGHTBRACKET) p->size = p->size < 200 ? p->size * 5 / 4 + 1 : 250;
    else if (key == SDLK_n) addLayer(p);
    else if (key == SDLK_TAB) p->current = 2 + (p->current - 2 + 1) % p->layers, CVL_SetLayer(p->current);
    else if (key == SDLK_m) {
        /* Wraps from Lighten, index 6, back to Normal. */
        p->mode[p->current] = (p->mode[p->current] + 1) % MODE_COUNT;
        CVL_SetLayerOptions(p->current, 1, 0, 100, kModes[p->mode[p->current]]);
    } else if (key == SDLK_EQUALS || key == SDLK_PLUS || key == SDLK_KP_PLUS)
        p->zoom = p->zoom >= 1 ? (p->zoom < 8 ? p->zoom * 2 : 8) : (p->zoom == -2 ? 1 : p->zoom / 2);
    else if (key == SDLK_MINUS || key == SDLK_KP_MINUS)
        p->zoom = p->zoom > 1 ? p->zoom / 2 : (p->zoom == 1 ? -2 : (p->zoom > -8 ? p->zoom * 2 : -8));
    else if (key == SDLK_LEFT) p->panX -= step;
    else if (key == SDLK_RIGHT) p->panX += step;
    else if (key == SDLK_UP) p->panY -= step;
    else if (key == SDLK_DOWN) p->panY += step;
    /* Run after each key that does not close the window. At least the last canvas row and column
       stay in view, though the view may reach past the right and bottom edges. */
    if (p->panX < 0) p->panX = 0;
    if (p->panY < 0) p->panY = 0;
    if (p->panX > p->width - 1) p->panX = p->width - 1;
    if (p->panY > p->height - 1) p->panY = p->height - 1;
    p->dirty = 1;
    return 1;
}

/* The window's pixels from CVL_Render: blue, green, red rows. */
static void render(Painter *p, uint8_t *view, SDL_Texture *tex, SDL_Renderer *ren) {
    int w, h;
    /* Pixels that CVL_Render leaves alone come out dark grey instead of showing the frame before. */
    memset(view, 0x40, (size_t)p->viewW * p->viewH * 3);
    if (p->zoom > 0) {
        /* The part of the canvas that fills the window: for a window of 800x600 this is 200x150 at
           zoom 4, and 1600x1200 at zoom -2. */
        w = p->viewW / p->zoom, h = p->viewH / p->zoom;
        CVL_SetScale(p->zoom, 1.0f);
    } else {
        w = p->viewW * -p->zoom, h = p->viewH * -p->zoom;
        CVL_SetScale(1, (float)-p->zoom);
    }
    CVL_SetViewSize(p->viewW, p->viewH);
    CVL_Render(view, p->viewW * 3, p->panX, p->panY, w, h);
    SDL_UpdateTexture(tex, NULL, view, p->viewW * 3);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, NULL, NULL);
    SDL_RenderPresent(ren);
    p->dirty = 0;
}

/* A white leaf on black, for the image tip. */
static int writeTip(const char *path) {
    enum { S = 64 };
    static uint8_t px[S * S * 4];
    int x, y;
    for (y = 0; y < S; ++y)
        for (x = 0; x < S; ++x) {
            /* Maps pixels to -1 up to just under 1, with 0 at the centre: x 0 gives -1, x 32 gives
               0 and x 63 about 0.97. */
            double u = (x - S / 2.0) / (S / 2.0), v = (y - S / 2.0) / (S / 2.0);
            /* Half the leaf's height at this column: 0.42 in the middle, about 13 pixels,
               narrowing along a parabola to 0 at the left tip. */
            double edge = (1.0 - u * u) * 0.42;
            /* 255 on the midline, falling to 176 towards the edge, and 0 outside the leaf. */
            uint8_t g = (uint8_t)(fabs(v) < edge && fabs(u) < 1.0 ? 255 - (int)(fabs(v) / (edge + 1e-9) * 80) : 0);
            uint8_t *q = px + (y * S + x) * 4;
            q[0] = q[1] = q[2] = g;
            /* Opaque everywhere, so the shape lies in the brightness and not in the alpha. */
            q[3] = 255;
        }
    return CVL_WriteToFileRGBA32(px, S, S, path, ".png", 72);
}

/* Pushes the next scripted event; returns 0 at the end of the script. */
static int playEvent(FILE *script, SDL_Window *win) {
    char line[256], name[64];
    int x, y;
    SDL_Event e;
    /* One call reads one line. The caller takes 0 as the end of the script; a line that pushes no
       event still returns 1. */
    if (!fgets(line, sizeof line, script)) return 0;
    memset(&e, 0, sizeof e);
    if (sscanf(line, "down %d %d", &x, &y) == 2) {
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
    } else if (sscanf(line, "move %d %d", &x, &y) == 2) {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
    } else if (strncmp(line, "up", 2) == 0) {
        e.type = SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
    } else if (sscanf(line, "key %63s", name) == 1) {
        const char *plus = strrchr(name, '+');
        e.type = SDL_KEYDOWN;
        /* Takes the part after the last plus sign, so "ctrl+z" looks up "z". A plus sign that ends
           the name is kept, which lets "key +" name the plus key itself. */
        e.key.keysym.sym = SDL_GetKeyFromName(plus && plus[1] ? plus + 1 : name);
        if (strncmp(name, "ctrl+", 5) == 0) e.key.keysym.mod = KMOD_LCTRL;
    } else if (sscanf(line, "wait %d", &x) == 1) {
        /* Holds up the whole loop, with the effect of the earlier lines already drawn. */
        SDL_Delay((Uint32)x);
        return 1;
    } else {
        return 1; /* blank lines and comments */
    }
    e.common.timestamp = SDL_GetTicks();
    /* SDL_Event is a union. Motion and button events keep windowID in the same place, so one
       assignment serves both. */
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION)
        e.button.windowID = SDL_GetWindowID(win);
    else
        e.key.windowID = SDL_GetWindowID(win);
    SDL_PushEvent(&e);
    return 1;
}

static int usage(void) {
    printf("usage: cvl paint [--size WxH] [--events FILE] [OUT]\n"
           "Opens a window to paint in; OUT (default painting.png) is written by Ctrl+S.\n"
           "  mouse / pen   paint            1 2 3 4  soft, gritty, mixing, image-tip brush\n"
           "  [ ]           brush size       e        eraser on/off\n"
           "  c             next colour      n        new layer      Tab  next layer\n"
           "  m             layer blend mode + -      zoom           arrows  pan\n"
           "  Ctrl+Z Ctrl+Y undo, redo       Ctrl+S   save           Esc  close\n"
           "--events FILE plays input events (down X Y, move X Y, up, key NAME, wait MS).\n");
    return 0;
}

int cvl_paint(int argc, char **argv) {
    Painter p;
    const char *events = NULL;
    FILE *script = NULL;
    SDL_Window *win;
    SDL_Renderer *ren;
    SDL_Texture *tex;
    uint8_t *view;
    int i, running = 1, result = 0;

    memset(&p, 0, sizeof p);
    p.width = 800, p.height = 600, p.zoom = 1, p.size = 24, p.savePath = "painting.png";
    for (i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) return usage();
        if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &p.width, &p.height) != 2 || p.width < 16 || p.height < 16 ||
                p.width > 10000 || p.height > 10000)
                return cvl_usage_error("paint: --size takes WxH, 16 to 10000 each");
        } else if (strcmp(argv[i], "--events") == 0 && i + 1 < argc) {
            events = argv[++i];
        } else if (argv[i][0] == '-') {
            return cvl_usage_error("paint: unknown option (see cvl paint --help)");
        } else {
            p.savePath = argv[i];
        }
    }
    /* Opened before SDL starts, so a bad path needs no clean-up. */
    if (events && !(script = fopen(events, "r"))) {
        fprintf(stderr, "cvl paint: cannot open %s\n", events);
        return 1;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "cvl paint: no window can be opened: %s\n", SDL_GetError());
        if (script) fclose(script);
        return 1;
    }
    /* The window is at most 1280x800 while the canvas may be larger: a canvas of 4000x500 gets a
       window of 1280x500, and the rest is reached by zoom and pan. */
    p.viewW = p.width < 1280 ? p.width : 1280;
    p.viewH = p.height < 800 ? p.height : 800;
    win = SDL_CreateWindow("cvl paint", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, p.viewW, p.viewH, 0);
    /* Each step passes a failure on as NULL, so the one test of tex below covers window, renderer
       and texture. */
    ren = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE) : NULL;
    tex = ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, p.viewW, p.viewH) : NULL;
    view = malloc((size_t)p.viewW * p.viewH * 3);
    if (!tex || !view) {
        fprintf(stderr, "cvl paint: the window could not be made: %s\n", SDL_GetError());
        result = 1;
        goto done;
    }

    /* From here on a failure has to leave through engine_done, which shuts the engine down;
       earlier ones go to done, where it has not been started. */
    CVL_IPLInit();
    CVL_CreateImage(NULL, p.width, p.height, 256, 0);
    if (!CVL_CreateLayer(1, p.width, p.height)) {
        result = cvl_fail("paint: creating the canvas");
        goto engine_done;
    }
    CVL_ClearLayer(1, 250, 248, 240, 255); /* paper */
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetUndoLevels(50);
    CVL_SetUndoMB(512);
    /* Strokes go to this layer from the start. The paper in slot 1 is never made current, so the
       eraser does not reach it. */
    addLayer(&p);
    /* The process id keeps two windows open at once from sharing a tip file. */
    snprintf(p.tipPath, sizeof p.tipPath, "/tmp/cvl-paint-tip-%d.png", (int)getpid());
    if (!writeTip(p.tipPath)) p.tipPath[0] = 0;
    /* A weak function that the library lacks has a null address, so it is tested before the call.
       With 0 here, dab uses full pressure. */
    p.tablet = haveTabletInput() ? CVL_InitTablet(NULL) : 0;
    if (p.tablet) CVL_SetTabletOrigin();
    status(win, &p);
    /* Drawn once up front, as the loop draws only after an event. */
    render(&p, view, tex, ren);

    while (running) {
        SDL_Event e;
        /* Polling with NULL looks at the queue without taking from it. The next line is played
           only when the queue is empty, so one scripted event is handled before the next is
           pushed. */
        if (script && !SDL_PollEvent(NULL) && !playEvent(script, win)) {
            fclose(script);
            script = NULL;
            running = 0; /* the script has played: close as a person would */
            continue;
        }
        /* A script must poll, since a "wait" line pushes nothing and SDL_WaitEvent could then
           block for good. Without a script the loop sleeps until something happens. */
        if (!(script ? SDL_PollEvent(&e) : SDL_WaitEvent(&e))) continue;
        switch (e.type) {
        case SDL_QUIT: running = 0; break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                double x, y;
                toCanvas(&p, e.button.x, e.button.y, &x, &y);
                strokeBegin(&p, x, y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (p.down) {
                double x, y;
                toCanvas(&p, e.motion.x, e.motion.y, &x, &y);
                strokeTo(&p, x, y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) strokeEnd(&p);
            break;
        case SDL_KEYDOWN:
            running = onKey(&p, e.key.keysym.sym, e.key.keysym.mod);
            status(win, &p);
            break;
        /* The window may have been uncovered or restored, so the picture is drawn again. */
        case SDL_WINDOWEVENT: p.dirty = 1; break;
        default: break;
        }
        /* Waits until the queue is empty, so a burst of pointer moves costs one render and not one
           per move. */
        if (p.dirty && !SDL_PollEvent(NULL)) render(&p, view, tex, ren);
    }
    /* Closing in the middle of a stroke finishes it first, while the image still exists. */
    strokeEnd(&p);
    if (p.tablet) CVL_CloseTablet();
    if (p.tipPath[0]) remove(p.tipPath);
engine_done:
    CVL_DeleteImage();
    CVL_IPLExit();
done:
    /* Still open here only if the run ended before the script did; the loop sets it to NULL after
       closing it. */
    if (script) fclose(script);
    free(view);
    if (tex) SDL_DestroyTexture(tex);
    if (ren) SDL_DestroyRenderer(ren);
    if (win) SDL_DestroyWindow(win);
    SDL_Quit();
    return result;
}
