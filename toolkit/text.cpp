// Text drawing and measuring with fontconfig and FreeType.
#include "toolkit/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/parallel.h"

namespace cvl::tk {

namespace {

// Finds an installed font for a FontRecord, opens it at the record's size, and draws or measures
// UTF-8 text with it. drawText and textLineSize both open a Face for the call and run layout,
// which decodes characters, moves the pen and hands glyph positions to a callback. drawText's
// callback renders and blits; textLineSize's declines every line at once, leaving just the
// advances. Sharing layout keeps measured and drawn text in step. A Face that found no usable font
// holds null, so get() has to be checked before its metrics or layout are used.
constexpr int32_t kLargestHeight = 2048;

// A name that fills all 32 bytes has no terminating zero, so the length is bounded by the array.
std::string faceOf(const FontRecord& f) { return std::string(f.faceName, strnlen(f.faceName, sizeof f.faceName)); }

// The fontconfig pattern of the record's face, weight and slant, with the
// system's substitutions applied; the caller destroys it.
FcPattern* requestFor(const FontRecord& f) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return nullptr;
    const std::string face = faceOf(f);
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.empty() ? "sans-serif" : face.c_str()));
    // Zero and negative weights become 400, the regular weight. The record counts on the OpenType
    // scale, which fontconfig's own scale does not match, hence the conversion: 400 becomes 80.
    const int weight = f.weight <= 0 ? 400 : std::min(f.weight, 1000);
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, f.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been made on the pattern, so they come last,
    // after the record's own wishes are in it.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    return pat;
}

// The best installed match for the record; the caller destroys it.
FcPattern* matchFor(const FontRecord& f) {
    FcPattern* pat = requestFor(f);
    if (!pat) return nullptr;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    return match;
}

// One opened face at the record's size; released with the object.
class Face {
public:
    // Failure at any step leaves face_ null, which callers see through get(). The file name
    // belongs to the match pattern, so the pattern is destroyed only after FT_New_Face has used
    // it.
    explicit Face(const FontRecord& f) {
        FcPattern* match = matchFor(f);
        if (!match) return;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
            FT_Init_FreeType(&lib_) == 0) {
            // A font collection holds several faces in one file. If the pattern carries no index,
            // the first face is taken.
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FT_New_Face(lib_, reinterpret_cast<const char*>(file), index, &face_) != 0) face_ = nullptr;
        }
        FcPatternDestroy(match);
        if (face_ && !setSize(f.height)) {
            FT_Done_Face(face_);
            face_ = nullptr;
        }
    }
    // The face goes first: FT_Done_FreeType releases the library's remaining faces, and face_
    // would then dangle.
    ~Face() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    // A copy would hold the same two handles and release them a second time.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    FT_Face get() const { return face_; }
    // Metrics are in 26.6 fixed point; adding 63 rounds up, so 976 (15.25 pixels) gives 16.
    int32_t ascent() const { return static_cast<int32_t>((face_->size->metrics.ascender + 63) >> 6); }
    int32_t lineHeight() const {
        // The descender is negative below the baseline, so it is negated and rounded up on its
        // own. The minimum of 1 makes each new line move down.
        return std::max<int32_t>(1, ascent() + static_cast<int32_t>((-face_->size->metrics.descender + 63) >> 6));
    }

private:
    bool setSize(int32_t height) {
        int64_t h = height == 0 ? kDefaultFontHeight : height;
        h = std::clamp<int64_t>(h, -kLargestHeight, kLargestHeight);
        if (FT_IS_SCALABLE(face_)) {
            FT_Size_RequestRec req{};
            // NOMINAL sizes the em square, CELL the distance from ascender to descender, which
            // matches the record's negative and positive heights. The default -16 thus asks for a
            // nominal 16 << 6 = 1024.
            req.type = h < 0 ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_CELL;
            req.height = static_cast<FT_Long>((h < 0 ? -h : h) << 6);
            return FT_Request_Size(face_, &req) == 0;
        }
        // A bitmap-only font cannot be scaled; its first stored size is used whatever height was
        // asked for.
        return face_->num_fixed_sizes > 0 && FT_Select_Size(face_, 0) == 0;
    }

    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// The next character of UTF-8 text and its length; a byte that does not
// start a valid sequence stands for the character of that number.
uint32_t decode(const unsigned char* p, int32_t* length) {
    const unsigned char c = p[0];
    *length = 1;
    if (c < 0x80) return c;
    int32_t n = 0;
    uint32_t cp = 0, least = 0;
    // The lead byte fixes the length and the smallest value that needs it. C0 and C1 are left out
    // because they could only start overlong forms. For C3 A9, cp starts as 3 and ends as 3 << 6 |
    // 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, least = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, least = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, least = 0x10000;
    else return c;
    for (int32_t i = 1; i < n; ++i) {
        // The terminating zero is no continuation byte, so a sequence cut short by the end of the
        // text stops here before anything beyond it is read.
        if ((p[i] & 0xC0) != 0x80) return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF fall back to the lead byte alone with
    // length 1; the bytes after it are then decoded afresh.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return c;
    *length = n;
    return cp;
}

struct Clip {
    int32_t left, top, right, bottom;
};

// Mixes one rendered glyph into the image at (gx, gy).
void blit(uint8_t* img, int32_t stride, const FT_Bitmap& bm, int32_t gx, int32_t gy, const Clip& clip,
          bool smooth, const uint8_t colour[4]) {
    // The glyph's box is cut to the clip once, so the loops need no bounds tests. drawText keeps
    // gx and gy within half the int32 range, which leaves room for adding the bitmap's size.
    const int32_t x0 = std::max(gx, clip.left), x1 = std::min<int32_t>(gx + static_cast<int32_t>(bm.width), clip.right);
    const int32_t y0 = std::max(gy, clip.top), y1 = std::min<int32_t>(gy + static_cast<int32_t>(bm.rows), clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    const int32_t grays = bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    parallel_rows(y1 - y0, parallel_grain(x1 - x0), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const int32_t y = y0 + r;
            const unsigned char* src = bm.buffer + static_cast<int64_t>(y - gy) * bm.pitch;
            uint8_t* p = img + static_cast<int64_t>(y) * stride;
            for (int32_t x = x0; x < x1; ++x) {
                const int32_t bx = x - gx;
                // Mono bitmaps keep the leftmost pixel in the highest bit: bx 10 is bit 5 of byte
                // 1. Both formats come out as coverage 0..255.
                int32_t cov = mono ? ((src[bx >> 3] >> (7 - (bx & 7))) & 1) * 255 : src[bx] * 255 / grays;
                if (cov == 0) continue;
                uint8_t* q = p + static_cast<int64_t>(x) * 4;
                if (!smooth) {
                    if (cov >= 128) std::memcpy(q, colour, 4);
                    continue;
                }
                // Adding 127 rounds to the nearest value, and full coverage gives exactly the
                // colour: (c * 255 + 127) / 255 = c.
                for (int k = 0; k < 4; ++k) q[k] = static_cast<uint8_t>((colour[k] * cov + q[k] * (255 - cov) + 127) / 255);
            }
        }
    });
}

// Lays out `text` line by line; `glyph(pen x in 26.6, baseline, glyph index)`
// is called for every drawable character and may return false to skip the
// rest of the line. Returns the widest line's advance in pixels.
template <class Glyph>
int32_t layout(const Face& face, const char* text, int32_t left, int32_t top, int32_t* lines, Glyph glyph) {
    FT_Face f = face.get();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int64_t widest = 0, pen = 0;
    int32_t baseline = top + face.ascent(), count = 1;
    FT_UInt previous = 0;
    bool skipLine = false;
    // Every glyph advances as loaded for no particular target, known once measured (-1: not yet).
    std::vector<FT_Pos> advances(static_cast<size_t>(std::clamp<FT_Long>(f->num_glyphs, 0, 1 << 17)), -1);
    while (*p) {
        int32_t len = 1;
        const uint32_t cp = decode(p, &len);
        p += len;
        if (cp == '\n') {
            widest = std::max(widest, pen);
            pen = 0;
            previous = 0;
            skipLine = false;
            baseline += face.lineHeight();
            ++count;
            continue;
        }
        // Control characters other than the newline, tabs included, take no room and leave the
        // kerning pair unbroken.
        if (cp < 0x20 || cp == 0x7F) continue;
        const FT_UInt index = FT_Get_Char_Index(f, cp);
        // Glyph index 0 is both the start of a line and a missing glyph; neither is kerned with
        // what follows.
        if (previous && FT_HAS_KERNING(f)) {
            FT_Vector k{};
            if (FT_Get_Kerning(f, previous, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        previous = index;
        // Once a line is declined the callback rests until the next newline, but the pen keeps
        // moving, so the returned width still covers the whole line.
        if (!skipLine) skipLine = !glyph(int64_t{left} * 64 + pen, baseline, index);
        FT_Pos advance = 0;
        // Loading for the advance replaces the face's glyph slot, so the callback must have
        // finished with its bitmap by now. Indices beyond the table are measured again each time.
        if (index < advances.size()) {
            if (advances[index] < 0)
                advances[index] = FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) == 0 ? std::max<FT_Pos>(f->glyph->advance.x, 0) : 0;
            advance = advances[index];
        } else if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT) == 0) {
            advance = std::max<FT_Pos>(f->glyph->advance.x, 0);
        }
        pen += advance;
    }
    // The last line has no newline to record its width.
    widest = std::max(widest, pen);
    if (lines) *lines = count;
    return static_cast<int32_t>(std::min<int64_t>((widest + 63) >> 6, INT32_MAX));
}

}  // namespace

int32_t nextCharacterLength(const char* text) {
    if (!text || !*text) return 0;
    int32_t len = 1;
    decode(reinterpret_cast<const unsigned char*>(text), &len);
    return len;
}

int32_t drawText(uint8_t* img, int32_t w, int32_t h, int32_t stride, const char* text, const FontRecord& font,
                 int32_t mode, const int32_t rect[4], int32_t, int32_t, uint32_t colour) {
    if (!img || w <= 0 || h <= 0 || stride < int64_t{w} * 4 || !text || !rect) return 0;
    Face face(font);
    if (!face.get()) return 0;
    const Clip clip{std::max(rect[0], 0), std::max(rect[1], 0), std::min(rect[2], w), std::min(rect[3], h)};
    // An empty clip counts as success with nothing drawn; 0 is kept for bad arguments and missing
    // fonts.
    if (clip.left >= clip.right || clip.top >= clip.bottom) return 1;
    const bool smooth = mode == 4;
    const uint8_t bytes[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                              static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
    const FT_Int32 load = FT_LOAD_RENDER | (smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    const int32_t ascent = face.ascent(), lineHeight = face.lineHeight();
    FT_Face f = face.get();
    layout(face, text, rect[0], rect[1], nullptr, [&](int64_t pen, int32_t baseline, FT_UInt index) {
        if (baseline - ascent >= clip.bottom || baseline - ascent + lineHeight <= clip.top) return false;
        // A glyph may reach left of its pen position, so a line height of slack is allowed before
        // the rest of the line is given up.
        if ((pen >> 6) - lineHeight > clip.right) return false;  // the rest of the line lies to the right
        if (FT_Load_Glyph(f, index, load) != 0) return true;
        const FT_GlyphSlot g = f->glyph;
        // Adding 32 rounds the pen to the nearest pixel: 100 (1.56 pixels) becomes 2. Kerning and
        // advances build up unrounded in layout, so rounding errors do not add up along the line.
        const int64_t gx = ((pen + 32) >> 6) + g->bitmap_left, gy = int64_t{baseline} - g->bitmap_top;
        if (gx > INT32_MAX / 2 || gx < INT32_MIN / 2 || gy > INT32_MAX / 2 || gy < INT32_MIN / 2) return true;
        blit(img, stride, g->bitmap, static_cast<int32_t>(gx), static_cast<int32_t>(gy), clip, smooth, bytes);
        return true;
    });
    return 1;
}

int32_t textLineSize(const char* text, const FontRecord& font, const int32_t*, int32_t, int32_t, int32_t* width,
                     int32_t* height) {
    if (!text || !width || !height) return 0;
    Face face(font);
    if (!face.get()) return 0;
    int32_t lines = 1;
    *width = layout(face, text, 0, 0, &lines, [](int64_t, int32_t, FT_UInt) { return false; });
    *height = static_cast<int32_t>(std::min<int64_t>(int64_t{lines} * face.lineHeight(), INT32_MAX));
    return 1;
}

}  // namespace cvl::tk
