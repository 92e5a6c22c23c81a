// The two run-length line codecs.
#include "exchange/rle.h"

#include <cstring>

namespace cvl {

namespace {

// The four high bytes of a pixel packed into one word, so a run compares once.
inline uint32_t pixelKey(const uint16_t* p) {
    // Low bytes are ignored: 0x1200 and 0x12FF count as equal and join one run.
    return uint32_t(p[0] >> 8) | uint32_t(p[1] >> 8) << 8 | uint32_t(p[2] >> 8) << 16 |
           uint32_t(p[3] >> 8) << 24;
}

// Writes the count, then r, g, b, a. Shifting the key fixes this order whatever the machine's byte
// order.
inline uint8_t* putPixelRun(uint8_t* out, uint32_t run, uint32_t key) {
    out[0] = static_cast<uint8_t>(run);
    out[1] = static_cast<uint8_t>(key);
    out[2] = static_cast<uint8_t>(key >> 8);
    out[3] = static_cast<uint8_t>(key >> 16);
    out[4] = static_cast<uint8_t>(key >> 24);
    return out + 5;
}

}  // namespace

// Returns the bytes written, 5 per run. For 300 equal pixels it writes runs of 255 and 45, 10
// bytes in all.
int32_t rleEncodePixels(const uint16_t* src, uint8_t* dst, int32_t count) {
    if (!src || !dst || count <= 0) return 0;
    uint8_t* out = dst;
    uint32_t key = pixelKey(src);
    uint32_t run = 1;
    for (int32_t i = 1; i < count; ++i) {
        const uint32_t next = pixelKey(src + int64_t{i} * 4);
        // The count is stored in one byte, so a run is closed at 255 even if the colour goes on.
        if (next == key && run < 255) {
            ++run;
        } else {
            out = putPixelRun(out, run, key);
            key = next;
            run = 1;
        }
    }
    // The loop writes a run only when the next one begins, so the last is still pending here.
    out = putPixelRun(out, run, key);
    return static_cast<int32_t>(out - dst);
}

// Stops at count pixels, at a zero run or at the end of the source. A negative srcBytes means that
// no source length is checked.
void rleDecodePixels(const uint8_t* src, uint16_t* dst, int32_t count, int64_t srcBytes) {
    if (!src || !dst) return;
    int32_t done = 0;
    int64_t at = 0;
    while (done < count) {
        // An incomplete record at the end is not read.
        if (srcBytes >= 0 && at + 5 > srcBytes) break;
        const uint8_t* rec = src + at;
        at += 5;
        int32_t n = rec[0];
        // A zero run would not advance done, so it ends the line; pixels not reached keep their
        // old values.
        if (n == 0) break;
        if (n > count - done) n = count - done;
        // The byte returns as the high byte with a zero low byte: 0xFF becomes 0xFF00, not 0xFFFF.
        const uint16_t r = uint16_t(rec[1] << 8), g = uint16_t(rec[2] << 8),
                       b = uint16_t(rec[3] << 8), a = uint16_t(rec[4] << 8);
        uint16_t* p = dst + int64_t{done} * 4;
        for (int32_t k = 0; k < n; ++k, p += 4) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
        done += n;
    }
}

// The same scheme for single values, 2 bytes per run: high bytes 7, 7, 9 become 2, 7, 1, 9.
int32_t rleEncodeValues(const uint16_t* src, uint8_t* dst, int32_t count) {
    if (!src || !dst || count <= 0) return 0;
    uint8_t* out = dst;
    uint8_t value = static_cast<uint8_t>(src[0] >> 8);
    uint32_t run = 1;
    for (int32_t i = 1; i < count; ++i) {
        const uint8_t next = static_cast<uint8_t>(src[i] >> 8);
        if (next == value && run < 255) {
            ++run;
        } else {
            out[0] = static_cast<uint8_t>(run);
            out[1] = value;
            out += 2;
            value = next;
            run = 1;
        }
    }
    out[0] = static_cast<uint8_t>(run);
    out[1] = value;
    out += 2;
    return static_cast<int32_t>(out - dst);
}

void rleDecodeValues(const uint8_t* src, uint16_t* dst, int32_t count, int64_t srcBytes) {
    if (!src || !dst) return;
    int32_t done = 0;
    int64_t at = 0;
    while (done < count) {
        if (srcBytes >= 0 && at + 2 > srcBytes) break;
        int32_t n = src[at];
        if (n == 0) break;
        const uint16_t v = uint16_t(src[at + 1] << 8);
        at += 2;
        // Cuts a run that would pass the end of dst's count values.
        if (n > count - done) n = count - done;
        for (int32_t k = 0; k < n; ++k) dst[done + k] = v;
        done += n;
    }
}

}  // namespace cvl
