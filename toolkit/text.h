// Text on RGBA32 images, with the fonts the system offers (fontconfig finds
// the font file, FreeType draws the glyphs).
#pragma once
#include <cstdint>

namespace cvl::tk {

// The 60-byte logical-font record: height in pixels (negative: the height
// of the characters, positive: of the whole cell including the space above
// accents, 0: the default), average width (not used), escapement and
// orientation (not used), weight (100..900, 0: normal), the italic,
// underline and strike-out bytes (only italic is used), five bytes of
// character set, precision, quality and pitch (not used) and a face name of
// up to 31 characters ending in a zero.
struct FontRecord {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    char faceName[32] = {};
};
static_assert(sizeof(FontRecord) == 60, "the logical-font record is 60 bytes");

// The height a record with height 0 draws at: characters of 16 pixels.
constexpr int32_t kDefaultFontHeight = -16;

// Draws `text` (UTF-8; a byte that does not start a valid sequence is taken
// as the character of that number) with its first line's top-left corner at
// (rect[0], rect[1]), clipped to rect {left, top, right, bottom} (right and
// bottom exclusive) and the image; "\n" starts a new line. Mode 4 draws
// smooth glyphs into a premultiplied image (each of the four bytes mixed
// with the colour by the glyph's coverage); any other mode draws hard-edged
// glyphs whose pixels take the colour as it is. The colour is packed low
// (red in bits 0..7, alpha in 24..31). Characters the font lacks draw its
// missing-glyph shape. 0 without image or font.
int32_t drawText(uint8_t* image, int32_t width, int32_t height, int32_t stride, const char* text,
                 const FontRecord& font, int32_t mode, const int32_t rect[4], int32_t reserved1,
                 int32_t reserved2, uint32_t colour);

// The size of `text` as drawText would lay it out: the widest line's advance
// and the height of all its lines (one line's height for an empty text).
// `rect` and the two reserved values are accepted for the callers' shape.
int32_t textLineSize(const char* text, const FontRecord& font, const int32_t rect[4], int32_t reserved1,
                     int32_t reserved2, int32_t* width, int32_t* height);

// The length in bytes of the first character of UTF-8 text (0 at its end);
// a byte that does not start a valid sequence is a character of its own.
int32_t nextCharacterLength(const char* text);

}  // namespace cvl::tk
