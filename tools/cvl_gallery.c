/*
 * cvl gallery IN OUT.png: a contact sheet of every effect, each run with
 * its default arguments on a thumbnail of IN and labelled with its name.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "corvlib.h"
#include "cvl_common.h"
#include "cvl_effects.h"

/* Builds a contact sheet by running the named effects one after another on the same small copy of
   a picture. The copy is made once and loaded afresh into a single canvas before each run, so no
   effect sees the result of another. Each result is read back, blended over a checker into its
   cell of an RGB sheet, and labelled with a small built-in bitmap font. Default arguments are
   chosen by effect name, and texture or script files are looked for relative to the executable.
   The sheet is written only after the last effect has run. */
#define LABEL_H 20 /* two lines of text */

/* A 5 x 7 font of our own: capitals, digits and a few marks, one byte a row
   (bit 4 the leftmost column). Lower-case letters are drawn as capitals. */
struct glyph {
    char c;
    /* Bits 4 to 0 run from left to right: 0x0E is 01110, the three middle pixels that form the top
       of the A. */
    unsigned char rows[7];
};
/* Searched from the start for each character, so the order is free. A lower-case entry would never
   be found, because glyph_rows turns letters into capitals first. */
static const struct glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
};

static const unsigned char *glyph_rows(char c) {
    size_t i;
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    for (i = 0; i < sizeof kFont / sizeof kFont[0]; ++i)
        if (kFont[i].c == c) return kFont[i].rows;
    return NULL; /* a blank */
}

/* Draws text in dark grey into an RGB24 sheet at (x, y), clipped to max_w pixels. */
static void draw_text(uint8_t *sheet, int sw, int sh, int x, int y, int max_w, const char *text) {
    int pen = 0;
    /* A glyph is 5 wide and the pen moves 6, leaving one blank column. The last glyph needs no gap
       after it: at 160 pixels the 26th starts at 150 and fits, while the next would start at 156
       and end the loop. */
    for (; *text && pen + 5 <= max_w; ++text, pen += 6) {
        const unsigned char *rows = glyph_rows(*text);
        int r, col;
        /* continue still runs the loop's step, so an unknown character leaves a blank of full
           width. */
        if (!rows) continue;
        for (r = 0; r < 7; ++r)
            for (col = 0; col < 5; ++col)
                if (rows[r] & (0x10 >> col)) {
                    int px = x + pen + col, py = y + r;
                    /* Tested pixel by pixel, so a glyph may hang over the edge of the sheet. The
                       cast keeps the offset from overflowing int. */
                    if (px >= 0 && py >= 0 && px < sw && py < sh) memset(sheet + ((size_t)py * sw + px) * 3, 40, 3);
                }
    }
}

/* The effect's name under its tile in at most two lines, broken at the last
   space that fits; what does not fit on the second line is cut. */
static void draw_label(uint8_t *sheet, int sw, int sh, int x, int y, int max_w, const char *name) {
    /* Characters to a line, and at least one even when max_w is narrower than a glyph: 160 pixels
       give 26. */
    const int fit = max_w / 6 > 0 ? max_w / 6 : 1;
    char line[256];
    int len = (int)strlen(name), cut = len, k;
    if (len > fit) {
        cut = fit;
        /* Starts at fit itself, so a word that ends exactly at the limit stays whole; the index is
           valid because len is greater. At 80 pixels fit is 13, and "Backgrounds Nature" breaks at
           the space at 11. With no space found, the name is cut at fit, in mid-word. */
        for (k = fit; k > 0; --k)
            if (name[k] == ' ') {
                cut = k;
                break;
            }
    }
    /* Keeps room for the NUL. The name then advances by the shortened cut, so the characters held
       back go to the second line. */
    if (cut > (int)sizeof line - 1) cut = (int)sizeof line - 1;
    memcpy(line, name, (size_t)cut);
    line[cut] = '\0';
    draw_text(sheet, sw, sh, x, y, max_w, line);
    name += cut;
    while (*name == ' ') ++name;
    if (*name) draw_text(sheet, sw, sh, x, y + 9, max_w, name);
}

/* Bilinear shrink of an RGBA32 image. */
static void shrink(const uint8_t *src, int sw, int sh, uint8_t *dst, int dw, int dh) {
    int x, y, k;
    for (y = 0; y < dh; ++y)
        for (x = 0; x < dw; ++x) {
            /* Maps the centre of the target pixel to source coordinates. Halving 320 to 160 puts x
               = 0 at 0.5, an equal mix of source pixels 0 and 1. At equal sizes fx is x itself and
               the image is copied. */
            double fx = (x + 0.5) * sw / dw - 0.5, fy = (y + 0.5) * sh / dh - 0.5;
            int x0 = fx < 0 ? 0 : (int)fx, y0 = fy < 0 ? 0 : (int)fy;
            /* At the right and bottom edges the neighbour is the edge pixel itself, so nothing is
               read outside the image. */
            int x1 = x0 + 1 < sw ? x0 + 1 : sw - 1, y1 = y0 + 1 < sh ? y0 + 1 : sh - 1;
            double ax = fx - x0, ay = fy - y0;
            /* A negative position, possible only when enlarging, takes the first pixel alone
               instead of a negative weight. */
            if (ax < 0) ax = 0;
            if (ay < 0) ay = 0;
            for (k = 0; k < 4; ++k) {
                double top = src[((size_t)y0 * sw + x0) * 4 + k] * (1 - ax) + src[((size_t)y0 * sw + x1) * 4 + k] * ax;
                double bot = src[((size_t)y1 * sw + x0) * 4 + k] * (1 - ax) + src[((size_t)y1 * sw + x1) * 4 + k] * ax;
                /* Adding 0.5 rounds to nearest, where the cast alone would cut the fraction off. */
                dst[((size_t)y * dw + x) * 4 + k] = (uint8_t)(top * (1 - ay) + bot * ay + 0.5);
            }
        }
}

/* A folder of shipped data (leaf "textures" or "scripts", holding probe):
   beside the command as installed (../share/corvlib/LEAF) or in the source
   tree (../data/textures, ../scripts). Empty when none is found. */
static void find_data(const char *const *tries, size_t count, const char *probe, char *out, size_t size) {
    char exe[1024];
    /* readlink does not end the string itself, so one byte is held back for the NUL. If the link
       cannot be read, out stays empty, which callers take as not found. */
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    size_t i;
    out[0] = '\0';
    if (n <= 0) return;
    exe[n] = '\0';
    /* Drops the file name and its slash: "/usr/bin/cvl" becomes "/usr/bin", and each entry of
       tries supplies the slash and the step up. */
    if (strrchr(exe, '/')) *strrchr(exe, '/') = '\0';
    for (i = 0; i < count; ++i) {
        char path[1400];
        FILE *f;
        snprintf(path, sizeof path, "%s%s/%s", exe, tries[i], probe);
        /* Opening the probe shows that the folder exists and holds readable data. The first match
           wins, so the installed folder comes before the source tree. */
        f = fopen(path, "r");
        if (f) {
            fclose(f);
            snprintf(out, size, "%s%s", exe, tries[i]);
            return;
        }
    }
}

/* Default arguments: every slider at the middle, with a few effects moved
   off a neutral middle so that the sheet shows what they do. */
struct defaults {
    int slider[6];
    int style1;
    /* NULL when the effect needs none. Texture and script end up in the same path argument, so an
       effect can use only one of them. */
    const char *texture; /* a texture script of the shipped set */
    const char *script;  /* a shipped Lua filter script */
};

static void defaults_for(const char *name, struct defaults *d) {
    int i;
    /* The tests below run in sequence and overwrite these values, so a later match wins over an
       earlier one. */
    for (i = 0; i < 6; ++i) d->slider[i] = 500;
    d->style1 = 0;
    d->texture = NULL;
    d->script = NULL;
    if (!strcmp(name, "Lua Filter")) { d->script = "sepia.lua"; d->slider[0] = 0; }
    if (!strcmp(name, "Twirl") || !strcmp(name, "Spin")) d->slider[0] = 750;
    /* Exact comparison keeps this from also catching "Rotate v2", whose slider values differ. */
    if (!strcmp(name, "Rotate")) { d->slider[0] = 542; d->slider[1] = 100; }
    if (!strcmp(name, "Rotate v2")) { d->slider[0] = 30; d->slider[1] = 100; }
    if (!strcmp(name, "Vertical Pivot") || !strcmp(name, "Horizontal Pivot")) { d->slider[1] = 150; d->slider[3] = 850; }
    if (!strcmp(name, "Zoom")) d->slider[0] = 100;
    /* The prefix sets the sliders for the whole family and paper as its texture. Some members
       replace only the texture further down, so "Backgrounds Nature" keeps 400 and 700 but ends
       with wood; those lines must stay after this one. */
    if (!strncmp(name, "Backgrounds", 11)) { d->slider[0] = 400; d->slider[1] = 700; d->texture = "paper.effect"; }
    if (!strncmp(name, "Texturize Emboss", 16)) d->texture = "canvas.effect";
    if (!strncmp(name, "Texturize Bump", 14)) d->texture = "stone.effect";
    if (!strncmp(name, "Displacement Bump", 17)) { d->slider[0] = 100; d->texture = "wood.effect"; }
    if (!strcmp(name, "Pattern Explorer")) d->texture = "fabric.effect";
    if (!strcmp(name, "Backgrounds Nature")) d->texture = "wood.effect";
    if (!strcmp(name, "Backgrounds Surface")) d->texture = "stone.effect";
    if (!strcmp(name, "Backgrounds Other")) d->texture = "canvas.effect";
    if (!strcmp(name, "Backgrounds Utility")) d->texture = "fabric.effect";
    if (!strcmp(name, "Lines") || !strcmp(name, "Circles") || !strcmp(name, "Rectangles") ||
        !strcmp(name, "Splines") || !strcmp(name, "Worms") || !strcmp(name, "Blobs") || !strcmp(name, "Trees") ||
        !strcmp(name, "Points")) {
        d->slider[0] = 100;
        d->slider[1] = 80;
        d->slider[2] = 20;
        d->style1 = 1;
    }
}

static void help(void) {
    printf("usage: cvl gallery IN OUT.png [--tile N] [--columns N] [--textures DIR]\n"
           "\n"
           "Runs every effect with its default arguments on a thumbnail of IN (at most\n"
           "N x N pixels, 160 unless given) and writes a labelled contact sheet to OUT.\n"
           "Texture effects read the scripts in DIR (found beside the command unless\n"
           "given); \"Lua Filter\" runs the shipped sepia script. A progress bar shows on\n"
           "a terminal.\n");
}

int cvl_gallery(int argc, char **argv) {
    const char *in = NULL, *out = NULL;
    static const char *const kTextureDirs[] = {"/../share/corvlib/textures", "/../data/textures"};
    static const char *const kScriptDirs[] = {"/../share/corvlib/scripts", "/../scripts"};
    char textures[1024], scripts[1024];
    int tile = 160, columns = 8, i, w, h, tw, th, cell_w, cell_h, rows, sw, sh, ok;
    uint8_t *src, *thumb, *px, *sheet;
    /* Empty means that --textures was not given, which triggers the search after parsing. */
    textures[0] = '\0';
    for (i = 0; i < argc; ++i) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            help();
            return 0;
        } else if (!strcmp(argv[i], "--tile") && i + 1 < argc) {
            tile = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--columns") && i + 1 < argc) {
            columns = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--textures") && i + 1 < argc) {
            snprintf(textures, sizeof textures, "%s", argv[++i]);
        } else if (!in) {
            in = argv[i];
        } else if (!out) {
            out = argv[i];
        } else {
            return cvl_usage_error("gallery takes IN and OUT.png");
        }
    }
    if (!in || !out) return cvl_usage_error("gallery takes IN and OUT.png (cvl gallery --help)");
    /* atoi gives 0 for text that is no number, so this range test refuses that as well; the same
       holds for the columns. */
    if (tile < 16 || tile > 1024) return cvl_usage_error("--tile takes 16..1024");
    if (columns < 1 || columns > 64) return cvl_usage_error("--columns takes 1..64");
    if (!textures[0]) find_data(kTextureDirs, 2, "paper.effect", textures, sizeof textures);
    find_data(kScriptDirs, 2, "sepia.lua", scripts, sizeof scripts);

    CVL_IPLInit();
    CVL_CalculateAlphaSmoothLum4Values();
    if (!CVL_ReadFromFile(in)) {
        fprintf(stderr, "cvl gallery: cannot read %s: missing or not an image\n", in);
        return 1;
    }
    w = CVL_GetNewRGBAWidth();
    h = CVL_GetNewRGBAHeight();
    src = malloc((size_t)w * h * 4);
    if (!src) return cvl_fail("gallery: out of memory");
    /* Copied into our own buffer, so the engine's picture can be deleted at once. */
    CVL_GetNewRGBA32(src);
    CVL_DeleteNewRGBA();
    /* The longer side becomes tile and the other follows in proportion, rounded: 800 x 600 at 160
       gives 160 x 120. */
    tw = w >= h ? tile : (int)((double)tile * w / h + 0.5);
    th = w >= h ? (int)((double)tile * h / w + 0.5) : tile;
    /* A very long picture can round to nothing: 4000 x 10 at 160 gives a height of 0, raised to 1
       here. */
    if (tw < 1) tw = 1;
    if (th < 1) th = 1;
    /* A picture smaller than the tile keeps its own size instead of being enlarged. */
    if (tw > w || th > h) { tw = w; th = h; }
    thumb = malloc((size_t)tw * th * 4);
    px = malloc((size_t)tw * th * 4);
    /* Four pixels of margin on either side. The width follows tile, not tw, so narrow pictures get
       cells just as wide. */
    cell_w = tile + 8;
    cell_h = th + LABEL_H + 8;
    /* Rounds up so that a last, partly filled row gets its space: 17 names in 8 columns make (17 +
       7) / 8 = 3 rows. */
    rows = (cvl_effect_name_count + columns - 1) / columns;
    sw = cell_w * columns;
    sh = cell_h * rows;
    /* Multiplied as double because the product of two ints could overflow before it was compared. */
    if ((double)sw * sh > 256e6) {
        free(src);
        return cvl_usage_error("the sheet would pass 256 million pixels: a smaller --tile or fewer --columns");
    }
    sheet = malloc((size_t)sw * sh * 3);
    /* The three allocations are tested together; free accepts NULL, so whichever failed needs no
       case of its own. */
    if (!thumb || !px || !sheet) {
        free(src), free(thumb), free(px), free(sheet);
        return cvl_fail("gallery: out of memory");
    }
    shrink(src, w, h, thumb, tw, th);
    /* White, which also fills margins and any unused cells in the last row. */
    memset(sheet, 255, (size_t)sw * sh * 3);

    CVL_CreateImage(NULL, tw, th, 64, 0);
    CVL_CreateLayer(1, tw, th);
    CVL_SetLayerOptions(1, 1, 0, 100, "Normal");
    CVL_SetLayer(1);
    for (i = 0; i < cvl_effect_name_count; ++i) {
        const char *name = cvl_effect_names[i].name;
        struct defaults d;
        char path[1200] = "";
        /* Top left corner of the cell inside its margin. With 8 columns and a tile of 160, i = 10
           is column 2 of row 1, so x0 is 2 * 168 + 4 = 340. */
        int x0 = (i % columns) * cell_w + 4, y0 = (i / columns) * cell_h + 4, x, y;
        defaults_for(name, &d);
        /* If the data folder was not found, path stays empty and the effect is run without its
           file. */
        if (d.texture && textures[0]) snprintf(path, sizeof path, "%s/%s", textures, d.texture);
        if (d.script && scripts[0]) snprintf(path, sizeof path, "%s/%s", scripts, d.script);
        /* Puts the untouched thumbnail back; otherwise each effect would work on the previous
           one's result. */
        CVL_LoadRGBA32(thumb, tw * 4, 0);
        CVL_IPLAllocSrcBuffer32();
        CVL_IPLAllocDstBuffer32();
        /* The variant is fixed for each position and never 0, which would ask for a new seed each
           run. The result is not tested, so one failing effect does not stop the sheet; its tile
           shows whatever the canvas holds. */
        CVL_IPLImageProcess(0, name, 1 + i, d.slider[0], d.slider[1], d.slider[2], d.slider[3], d.slider[4],
                            d.slider[5], d.style1, 0, 0, 0, 0, 0, 0, 0, 240, 180, 40, path);
        CVL_IPLFreeSrcBuffer32();
        CVL_IPLFreeDstBuffer32();
        CVL_GetRGBA32(px, tw * 4);
        /* The tile over a light checker, so that transparency shows. */
        for (y = 0; y < th; ++y)
            for (x = 0; x < tw; ++x) {
                const uint8_t *p = px + ((size_t)y * tw + x) * 4;
                /* (tile - tw) / 2 centres a portrait picture across the cell; downwards it starts
                   at y0, as the cell height is built from th. */
                uint8_t *q = sheet + ((size_t)(y0 + y) * sw + x0 + (tile - tw) / 2 + x) * 3;
                /* The shift by 3 makes squares of 8 pixels, and the parity of the two square
                   numbers alternates the greys. */
                int back = (((x >> 3) + (y >> 3)) & 1) ? 200 : 235, k;
                /* Weights colour and checker by alpha, with 127 added so that the division rounds.
                   Colour 100 at alpha 128 over 200 gives (12800 + 25400 + 127) / 255 = 150. Alpha
                   0 leaves the checker and 255 the colour unchanged. */
                for (k = 0; k < 3; ++k) q[k] = (uint8_t)((p[k] * p[3] + back * (255 - p[3]) + 127) / 255);
            }
        /* Starts 3 below the tile. The second line is 9 lower and 7 high, ending at 3 + 9 + 7 =
           19, within LABEL_H; a bigger font or wider spacing needs that raised too. */
        draw_label(sheet, sw, sh, x0, y0 + th + 3, tile, name);
        cvl_progress("gallery", i + 1, cvl_effect_name_count);
    }
    CVL_DeleteImage();
    /* The engine writes through a temporary file: a failed write leaves an
       earlier OUT as it was. */
    ok = CVL_WriteToFileRGB24(sheet, sw, sh, out, ".png", 72) && cvl_file_written(out);
    free(src), free(thumb), free(px), free(sheet);
    CVL_IPLExit();
    /* Tested only after the buffers and the engine are released, so success and failure share one
       clean-up. */
    if (!ok) return cvl_fail("gallery: writing the sheet");
    printf("%s: %d effects on %d x %d tiles\n", out, cvl_effect_name_count, tw, th);
    return 0;
}
