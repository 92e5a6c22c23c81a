// Colour replacement, flood fills and colour-match maps.
//
// The fills first mark, in parallel, every pixel that matches the reference
// colour in a map of one byte per pixel; a scan-line pass then walks the
// region around the seed on that map alone (spans on an explicit stack, no
// recursion); the region's pixels are finally written in parallel.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/parallel.h"
#include "toolkit/drawing.h"

namespace cvl::tk {

namespace {

constexpr uint8_t kMatch = 1, kReached = 2;

bool usable(const uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride) {
    return img && w > 0 && h > 0 && bpp > 0 && stride >= static_cast<int64_t>(w) * bpp;
}

// Rows per chunk of a pass over an image `w` pixels wide: about 64K pixels.
int grainFor(int32_t w) { return std::max(1, 65536 / std::max(w, 1)); }

int32_t clampTolerance(int32_t t) { return t < 0 ? 0 : t; }

// Squared distance of a pixel's first (up to) three bytes from a reference.
inline int32_t distance3(const uint8_t* p, const uint8_t ref[4], int32_t bpp) {
    int32_t d = 0;
    for (int32_t c = 0; c < std::min(bpp, 3); ++c) {
        const int32_t e = int32_t{p[c]} - ref[c];
        d += e * e;
    }
    return d;
}

void unpack(uint32_t colour, uint8_t out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(colour >> (8 * c));
}

// Marks with kMatch every pixel within `tol` (squared distance over the
// chosen bytes, scaled to three bytes) of `ref`; 0 elsewhere.
void matchMap(const uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, const uint8_t ref[4],
              const bool chosen[4], int32_t tol, uint8_t* map, int32_t mapStride) {
    int32_t n = 0;
    for (int c = 0; c < std::min(bpp, 4); ++c) n += chosen[c] ? 1 : 0;
    const int64_t limit = n == 0 ? 0 : int64_t{tol} * n;  // 3 d^2 / n <= tol, in integers
    const bool rgb = bpp >= 3 && chosen[0] && chosen[1] && chosen[2] && !(bpp > 3 && chosen[3]);
    parallel_rows(h, grainFor(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* p = img + int64_t{y} * stride;
            uint8_t* m = map + int64_t{y} * mapStride;
            if (rgb) {
                for (int32_t x = 0; x < w; ++x, p += bpp) {
                    const int32_t dr = int32_t{p[0]} - ref[0], dg = int32_t{p[1]} - ref[1],
                                  db = int32_t{p[2]} - ref[2];
                    m[x] = (dr * dr + dg * dg + db * db) <= tol ? kMatch : 0;
                }
                continue;
            }
            for (int32_t x = 0; x < w; ++x, p += bpp) {
                int64_t d = 0;
                for (int c = 0; c < std::min(bpp, 4); ++c) {
                    if (!chosen[c]) continue;
                    const int32_t e = int32_t{p[c]} - ref[c];
                    d += e * e;
                }
                m[x] = n > 0 && d * 3 <= limit ? kMatch : 0;
            }
        }
    });
}

struct Seed {
    int32_t x, y;
};

// Marks with kReached the region of kMatch bytes around (sx, sy): the span
// through a seed is filled, then the rows above and below it are searched for
// runs of kMatch, each run's first pixel becoming a new seed.
void markRegion(uint8_t* map, int32_t w, int32_t h, int32_t stride, int32_t sx, int32_t sy, bool four) {
    std::vector<Seed> stack;
    stack.push_back({sx, sy});
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        uint8_t* row = map + int64_t{s.y} * stride;
        if (row[s.x] != kMatch) continue;
        int32_t xl = s.x, xr = s.x;
        while (xl > 0 && row[xl - 1] == kMatch) --xl;
        while (xr < w - 1 && row[xr + 1] == kMatch) ++xr;
        std::memset(row + xl, kReached, static_cast<size_t>(xr - xl + 1));
        const int32_t from = four ? xl : std::max(xl - 1, 0), to = four ? xr : std::min(xr + 1, w - 1);
        for (int32_t ny = s.y - 1; ny <= s.y + 1; ny += 2) {
            if (ny < 0 || ny >= h) continue;
            const uint8_t* next = map + int64_t{ny} * stride;
            for (int32_t i = from; i <= to; ++i) {
                if (next[i] != kMatch) continue;
                stack.push_back({i, ny});
                while (i < to && next[i + 1] == kMatch) ++i;  // one seed per run
            }
        }
    }
}

// A canvas-sized byte map, or none when it cannot be had.
std::unique_ptr<uint8_t[]> newMap(int32_t w, int32_t h) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(w) * h]);
}

bool inside(const int32_t seed[2], int32_t w, int32_t h) {
    return seed && seed[0] >= 0 && seed[1] >= 0 && seed[0] < w && seed[1] < h;
}

}  // namespace

int32_t colorReplaceImage(uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, uint32_t from,
                          uint32_t to, int32_t tolerance, int32_t options) {
    if (!usable(img, w, h, bpp, stride)) return 0;
    uint8_t ref[4], val[4];
    unpack(from, ref);
    unpack(to, val);
    const int32_t tol = clampTolerance(tolerance);
    const int32_t write = std::min(bpp, (options & 2) && bpp >= 4 ? 4 : 3);
    parallel_rows(h, grainFor(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = img + int64_t{y} * stride;
            for (int32_t x = 0; x < w; ++x, p += bpp)
                if (distance3(p, ref, bpp) <= tol)
                    for (int32_t c = 0; c < write; ++c) p[c] = val[c];
        }
    });
    return 1;
}

int32_t floodFillImage(uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, const int32_t seed[2],
                       uint32_t colour, int32_t connectivity, int32_t tolerance, int32_t /*flags*/) {
    if (!usable(img, w, h, bpp, stride) || !inside(seed, w, h)) return 0;
    auto map = newMap(w, h);
    if (!map) return 0;
    uint8_t ref[4] = {}, val[4];
    std::memcpy(ref, img + int64_t{seed[1]} * stride + int64_t{seed[0]} * bpp, std::min(bpp, 4));
    unpack(colour, val);
    const bool rgb[4] = {true, true, true, false};
    matchMap(img, w, h, bpp, stride, ref, rgb, clampTolerance(tolerance), map.get(), w);
    markRegion(map.get(), w, h, w, seed[0], seed[1], connectivity == 1);
    const int32_t write = std::min(bpp, 3);
    parallel_rows(h, grainFor(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = img + int64_t{y} * stride;
            const uint8_t* m = map.get() + int64_t{y} * w;
            for (int32_t x = 0; x < w; ++x, p += bpp)
                if (m[x] == kReached)
                    for (int32_t c = 0; c < write; ++c) p[c] = val[c];
        }
    });
    return 1;
}

int32_t colorMatchMask(const uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, uint8_t* map,
                       int32_t mapStride, const int32_t seed[2], uint32_t channels, int32_t connected,
                       int32_t tolerance, int32_t /*flags*/) {
    if (!usable(img, w, h, bpp, stride) || !map || mapStride < w || !inside(seed, w, h)) return 0;
    uint8_t ref[4] = {};
    std::memcpy(ref, img + int64_t{seed[1]} * stride + int64_t{seed[0]} * bpp, std::min(bpp, 4));
    bool chosen[4];
    for (int c = 0; c < 4; ++c) chosen[c] = c < bpp && ((channels >> (8 * c)) & 0xFF) != 0;
    matchMap(img, w, h, bpp, stride, ref, chosen, clampTolerance(tolerance), map, mapStride);
    if (connected != 1) return 1;
    markRegion(map, w, h, mapStride, seed[0], seed[1], true);
    parallel_rows(h, grainFor(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* m = map + int64_t{y} * mapStride;
            for (int32_t x = 0; x < w; ++x) m[x] = m[x] == kReached ? 1 : 0;
        }
    });
    return 1;
}

}  // namespace cvl::tk
