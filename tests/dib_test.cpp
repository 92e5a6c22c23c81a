// The clipboard's bitmap form: every readable form decodes to the same
// picture, and forged or short bitmaps are refused without a read outside
// their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/dib.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits of v, low byte first, as bitmap headers hold them. Nothing is
// bounds-checked: the caller must pass an offset with at + 1 inside b.
void put16(Bytes& b, size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void put32(Bytes& b, size_t at, uint32_t v) { put16(b, at, v), put16(b, at + 2, v >> 16); }

// A 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
const uint8_t kPicture[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                   {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}}};

struct Form {
    const char* name;
    uint32_t header;  // 12, 40 or 124
    uint32_t bpp;
    bool fields;
    bool topDown;
};

// Builds a DIB of kPicture in a form. Palette forms index the six colours.
Bytes makeDib(const Form& f) {
    const int w = 3, h = 2;
    const bool core = f.header == 12;
    // The 4 and 8 bit forms carry just the six colours instead of a full 16 or 256, so the header
    // has to state the count at offset 32 or a reader would look for the rows too far on.
    const uint32_t paletteCount = f.bpp <= 8 ? (f.bpp == 1 ? 2 : 6) : 0;
    const uint32_t entry = core ? 3 : 4;
    // Masks add 12 bytes after a 40-byte header. The 124-byte header has room for them inside
    // itself, so there they add nothing and the rows start at 124.
    const size_t masksAfter = (f.fields && f.header == 40) ? 12 : 0;
    // Rows are padded to whole 32-bit words. Three pixels at 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, 12 bytes; at 1 bit they still take 4 bytes.
    const size_t row = ((w * f.bpp + 31) / 32) * 4;
    const size_t bitsAt = f.header + masksAfter + paletteCount * entry;
    Bytes b(bitsAt + row * h, 0);
    put32(b, 0, f.header);
    if (core) {
        put16(b, 4, w), put16(b, 6, h), put16(b, 8, 1), put16(b, 10, f.bpp);
    } else {
        // A negative height marks rows stored top first: -2 is written as 0xFFFFFFFE. The short
        // header above has 16-bit sizes, and its one form here is bottom-up.
        put32(b, 4, w), put32(b, 8, f.topDown ? uint32_t(-h) : h), put16(b, 12, 1), put16(b, 14, f.bpp);
        // The compression field: 3 announces channel masks, 0 plain pixels.
        put32(b, 16, f.fields ? 3 : 0);
        put32(b, 32, paletteCount);
    }
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (f.bpp == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (f.fields && f.bpp == 16) masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;  // 5-6-5
    if (f.fields) {
        // Offset 40 holds for both headers: just past the end of the short one, and within the
        // long one.
        const size_t at = f.header == 40 ? 40 : 40;
        for (int i = 0; i < 3; ++i) put32(b, at + 4 * i, masks[i]);
    }
    // The palette: the six colours (two for 1 bit: black, white).
    const uint8_t* colours[6] = {kPicture[0][0], kPicture[0][1], kPicture[0][2],
                                 kPicture[1][0], kPicture[1][1], kPicture[1][2]};
    for (uint32_t i = 0; i < paletteCount; ++i) {
        // With 1 bit, index 0 is black and 1 is white. This must agree with the pixel loop, which
        // sets a bit for a strong red channel.
        const uint8_t* c = f.bpp == 1 ? (i ? kPicture[1][0] : kPicture[1][1]) : colours[i];
        uint8_t* e = b.data() + f.header + masksAfter + i * entry;
        // Palette entries run blue, green, red. The fourth byte, present unless the header is the
        // 12-byte one, stays zero.
        e[0] = c[2], e[1] = c[1], e[2] = c[0];
    }
    for (int y = 0; y < h; ++y) {
        // Bottom-up forms store the picture's row 0 last: with h = 2, y = 0 lands in stored row 1
        // and y = 1 in stored row 0.
        uint8_t* r = b.data() + bitsAt + row * (f.topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = kPicture[y][x];
            if (f.bpp == 1) {
                // The leftmost pixel is the highest bit. Red and white both have red 255 and both
                // stand at x = 0, so each row's first byte becomes 0x80.
                if (c[0] > 200) r[0] |= uint8_t(0x80 >> x);
            } else if (f.bpp == 4) {
                // Two pixels share a byte, the left one in the high half. The bottom row's indices
                // 3, 4, 5 become 0x34, 0x50.
                r[x / 2] |= uint8_t((y * 3 + x) << (x % 2 ? 0 : 4));
            } else if (f.bpp == 8) {
                r[x] = uint8_t(y * 3 + x);
            } else if (f.bpp == 24) {
                r[x * 3] = c[2], r[x * 3 + 1] = c[1], r[x * 3 + 2] = c[0];
            } else if (f.bpp == 16) {
                const bool six = f.fields;
                // Channels are cut to their top bits. Grey 128 becomes 16, 32, 16 in 5-6-5, which
                // packs to 0x8410; in 5-5-5 it is 16, 16, 16, packed to 0x4210.
                const uint32_t v = six ? (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3
                                       : (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3;
                put16(b, size_t(r - b.data()) + x * 2, v);
            } else {
                // The fourth byte is 0 on purpose: a decoder that takes it as alpha gives 0, one
                // that ignores it gives the default, and the alpha check tells the two apart.
                r[x * 4] = c[2], r[x * 4 + 1] = c[1], r[x * 4 + 2] = c[0], r[x * 4 + 3] = 0;
            }
        }
    }
    return b;
}

// Both tests that loop over the forms use this table, so a form added here is also forged and cut
// short. makeDib must be able to build it.
const Form kForms[] = {
    {"core 24", 12, 24, false, false}, {"1 bit", 40, 1, false, false},  {"4 bit", 40, 4, false, false},
    {"8 bit", 40, 8, false, false},    {"8 bit top-down", 40, 8, false, true},
    {"16 bit 5-5-5", 40, 16, false, false}, {"16 bit fields 5-6-5", 40, 16, true, false},
    {"24 bit", 40, 24, false, false},  {"32 bit", 40, 32, false, false}, {"32 bit fields", 40, 32, true, false},
    {"32 bit fields, large header", 124, 32, true, false}, {"24 bit, large header", 124, 24, false, true},
};

TEST(Dib, EveryFormDecodesToThePicture) {
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.name);
        const Bytes dib = makeDib(f);
        int32_t w = 0, h = 0;
        ASSERT_TRUE(cvl::tk::dibDimensions(dib.data(), dib.size(), &w, &h));
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        Bytes out(3 * 2 * 4, 7);
        // 200 is the alpha for pixels that bring none of their own. It differs from both 0 and
        // 255, so a default that is not passed on shows up.
        ASSERT_TRUE(cvl::tk::decodeDib(dib.data(), dib.size(), 200, out.data(), out.size()));
        // Fewer bits keep only the top bits of each channel.
        const int tolerance = f.bpp == 16 ? 8 : 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Decoded pixels are red, green, blue, alpha with the top row first, whatever the
                // row order of the source.
                const uint8_t* o = &out[(y * 3 + x) * 4];
                // One bit holds white where red is strong, else black.
                const uint8_t bw = kPicture[y][x][0] > 200 ? 255 : 0;
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(o[c], f.bpp == 1 ? bw : kPicture[y][x][c], tolerance) << x << "," << y;
                // 32 bits without masks carry alpha (0 here); the others take the default.
                const bool alphaByte = f.bpp == 32 && !f.fields;
                EXPECT_EQ(o[3], alphaByte ? 0 : 200);
            }
    }
}

TEST(Dib, ForgedOrShortBitmapsAreRefused) {
    // 40 header bytes and two rows of 12 make 64 bytes. The cases below each spoil one thing in
    // this bitmap or in the paletted one.
    const Bytes good = makeDib({"", 40, 24, false, false});
    const Bytes paletted = makeDib({"", 40, 8, false, false});
    struct Bad {
        const char* name;
        Bytes dib;
    };
    std::vector<Bad> cases;
    // Takes the bitmap by value, so the original stays intact for the next case. Pass wide = false
    // for the 16-bit fields at 12 and 14; a 32-bit write there would also overwrite the field that
    // follows.
    auto with = [](Bytes b, size_t at, uint32_t v, bool wide = true) {
        if (wide) put32(b, at, v); else put16(b, at, v);
        return b;
    };
    cases.push_back({"empty", {}});
    cases.push_back({"shorter than a header", Bytes(good.begin(), good.begin() + 20)});
    cases.push_back({"header size beyond the bytes", with(good, 0, 4000)});
    cases.push_back({"header size huge", with(good, 0, 0x7FFFFFF0u)});
    cases.push_back({"header size of no known form", with(good, 0, 20)});
    cases.push_back({"zero width", with(good, 4, 0)});
    cases.push_back({"zero height", with(good, 8, 0)});
    cases.push_back({"huge width", with(good, 4, 0x7FFFFFFF)});
    // The lowest 32-bit integer has no positive counterpart in 32 bits, so turning a top-down
    // height round by plain negation would overflow.
    cases.push_back({"huge negative height", with(good, 8, 0x80000000u)});
    // 1000 pixels at 24 bits need 3000 bytes a row, where the bitmap has 12.
    cases.push_back({"width beyond the rows", with(good, 4, 1000)});
    cases.push_back({"truncated rows", Bytes(good.begin(), good.end() - 1)});
    cases.push_back({"unknown depth", with(good, 14, 7, false)});
    cases.push_back({"two planes", with(good, 12, 2, false)});
    cases.push_back({"run-length form", with(good, 16, 1)});
    cases.push_back({"fields on 24 bits", with(good, 16, 3)});
    cases.push_back({"fields missing", Bytes(good.begin(), good.begin() + 44)});
    cases.push_back({"palette beyond the bytes", with(paletted, 32, 256)});
    // 0x40000000 entries of 4 bytes are 2 to the power of 32, which wraps to 0 in 32-bit
    // arithmetic and would make the forged palette seem to fit.
    cases.push_back({"palette count forged on true colour", with(good, 32, 0x40000000u)});
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        // An exact-size copy lets the sanitizers see any read past the end.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[b.dib.size() + 1]);
        if (!b.dib.empty()) std::memcpy(exact.get(), b.dib.data(), b.dib.size());
        int32_t w = -1, h = -1;
        // For the empty case this call gets a null pointer, while decodeDib below gets a valid
        // pointer with size 0, so both kinds of empty input are tried.
        EXPECT_FALSE(cvl::tk::dibDimensions(b.dib.empty() ? nullptr : exact.get(), b.dib.size(), &w, &h));
        Bytes out(64 * 64 * 4, 9);
        EXPECT_FALSE(cvl::tk::decodeDib(exact.get(), b.dib.size(), 255, out.data(), out.size()));
        EXPECT_EQ(out[0], 9);
    }
    // A destination smaller than the picture is refused too.
    Bytes small(4 * 3);
    EXPECT_FALSE(cvl::tk::decodeDib(good.data(), good.size(), 255, small.data(), small.size()));
}

// Every readable form, forged or cut short in each way a header can lie: the
// bitmap is refused, and neither the header nor the rows are read past the
// bytes that are there (the sanitizers watch exact-size copies).
TEST(Dib, EveryFormForgedOrCutShortIsRefused) {
    for (const Form& f : kForms) {
        const Bytes good = makeDib(f);
        const bool core = f.header == 12;
        const size_t row = ((3 * f.bpp + 31) / 32) * 4;
        // The rows are the last thing in the buffer, so their start is found by counting back from
        // the end, without repeating makeDib's sums for masks and palette.
        const size_t bitsAt = good.size() - row * 2;
        // Width and height as the header holds them.
        auto withSize = [&](int64_t w, int64_t h) {
            Bytes b = good;
            if (f.topDown) h = -h;
            if (core) put16(b, 4, uint32_t(w)), put16(b, 6, uint32_t(h));
            else put32(b, 4, uint32_t(w)), put32(b, 8, uint32_t(h));
            return b;
        };
        struct Bad {
            std::string name;
            Bytes dib;
        };
        // The sizes are wrong at any depth. A width of 1000 needs 128 bytes a row even at 1 bit,
        // where 4 were written. The core form has 16-bit size fields, hence its smaller numbers.
        std::vector<Bad> cases = {
            {"last byte missing", Bytes(good.begin(), good.end() - 1)},
            {"rows cut after one byte", Bytes(good.begin(), good.begin() + long(bitsAt) + 1)},
            {"header cut short", Bytes(good.begin(), good.begin() + long(f.header) - 2)},
            {"one row more than there is", withSize(3, 3)},
            {"wider than the rows", withSize(core ? 400 : 1000, 2)},
            {"zero width", withSize(0, 2)},
            {"zero height", withSize(3, 0)},
            {"huge", withSize(core ? 0xFFFF : 0x7FFFFFFF, core ? 0x7FFF : 0x7FFFFFFF)},
        };
        Bytes beyond = good;
        put32(beyond, 0, uint32_t(good.size() + 4));
        cases.push_back({"header size beyond the bytes", beyond});
        if (bitsAt > f.header)  // a palette or masks lie between header and rows
            cases.push_back({"cut inside the palette or masks", Bytes(good.begin(), good.begin() + long(f.header) + 2)});
        if (!core) {
            Bytes fields = good;
            put32(fields, 16, 3);
            // Declaring masks behind a 40-byte header claims 12 more bytes before the rows, and
            // the good bitmap has none to spare.
            if (!f.fields) cases.push_back({"bit fields declared but not written", fields});
            Bytes rle = good;
            // Run-length compression is numbered 2 for 4-bit pixels and 1 for 8-bit ones; the
            // other depths get 1, which does not belong to them.
            put32(rle, 16, f.bpp == 4 ? 2 : 1);
            cases.push_back({"run-length compression", rle});
            Bytes planes = good;
            put16(planes, 12, 0);
            cases.push_back({"no planes", planes});
        }
        if (f.bpp <= 8 && !core) {
            Bytes palette = good;
            put32(palette, 32, 1u << f.bpp);  // the full palette, more than was written
            // The count is a lie only if the full palette does not fit. At 4 bits, 64 + 40 + 8 =
            // 112 bytes exceed the 72 there are. At 1 bit, 8 + 40 + 8 = 56 is exactly the size, a
            // valid bitmap, so no case is added.
            if ((1u << f.bpp) * 4 + f.header + row * 2 > good.size()) cases.push_back({"palette count forged", palette});
        }
        for (const Bad& b : cases) {
            SCOPED_TRACE(std::string(f.name) + ": " + b.name);
            std::unique_ptr<uint8_t[]> exact(new uint8_t[b.dib.size()]);
            std::memcpy(exact.get(), b.dib.data(), b.dib.size());
            int32_t w = -1, h = -1;
            EXPECT_FALSE(cvl::tk::dibDimensions(exact.get(), b.dib.size(), &w, &h));
            Bytes out(3 * 2 * 4, 9);
            EXPECT_FALSE(cvl::tk::decodeDib(exact.get(), b.dib.size(), 255, out.data(), out.size()));
            // The whole destination must be unchanged: refusal has to come before the first pixel
            // is written, not halfway through the rows.
            EXPECT_EQ(out, Bytes(3 * 2 * 4, 9));
            EXPECT_TRUE(cvl::tk::bmpFileOfDib(exact.get(), b.dib.size()).empty());
        }
        // The good form decodes into a destination of exactly its size.
        std::unique_ptr<uint8_t[]> dst(new uint8_t[3 * 2 * 4]);
        EXPECT_TRUE(cvl::tk::decodeDib(good.data(), good.size(), 255, dst.get(), 3 * 2 * 4)) << f.name;
    }
}

TEST(Dib, EncodedBitmapsRoundTripThroughBmpFiles) {
    const uint8_t rgba[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The alphas 4, 8, 12 and 16 are all different from the default 255 passed to decodeDib below,
    // so a lost alpha channel fails the comparison.
    const Bytes dib = cvl::tk::encodeDib(rgba, 2, 2);
    const Bytes file = cvl::tk::bmpFileOfDib(dib.data(), dib.size());
    ASSERT_EQ(file.size(), dib.size() + 14);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[10], 54);  // rows right after the 40-byte header
    // A file whose rows start further on than the header's end.
    Bytes gap(file.begin(), file.begin() + 54);
    // Six filler bytes push the rows from 54 to 60, and the offset field at byte 10 is changed to
    // match. A reader that assumes the rows follow the header would decode 0xEE as pixels.
    gap.insert(gap.end(), 6, 0xEE);
    gap.insert(gap.end(), file.begin() + 54, file.end());
    put32(gap, 10, 60);
    // The cast gives both pointers the same type, which the braced list needs: &file is already a
    // pointer to const, &gap is not.
    for (const Bytes* f : {&file, static_cast<const Bytes*>(&gap)}) {
        const Bytes back = cvl::tk::dibOfBmpFile(f->data(), f->size());
        uint8_t out[16];
        ASSERT_TRUE(cvl::tk::decodeDib(back.data(), back.size(), 255, out, sizeof out));
        EXPECT_EQ(0, std::memcmp(out, rgba, sizeof out));
    }
    // A bare bitmap begins with its header size, 40, instead of the letters of a BMP file, so it
    // must not be taken for one.
    EXPECT_TRUE(cvl::tk::dibOfBmpFile(dib.data(), dib.size()).empty());
}

}  // namespace
