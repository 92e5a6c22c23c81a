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

// Rows per chunk of a pass over an image `w` pixels wide.
int grainFor(int32_t w) { return parallel_grain(w); }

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

// One row of each hot pass, with every value a parameter so that the byte
// stores cannot alias them and the loops vectorise.
void matchRow4(const uint8_t* p, uint8_t* m, int32_t n, int32_t r0, int32_t g0, int32_t b0, int32_t tol) {
    for (int32_t x = 0; x < n; ++x) {
        uint32_t v;
        std::memcpy(&v, p + 4 * x, 4);
        const int32_t dr = int32_t(v & 0xFF) - r0, dg = int32_t((v >> 8) & 0xFF) - g0, db = int32_t((v >> 16) & 0xFF) - b0;
        m[x] = (dr * dr + dg * dg + db * db) <= tol ? kMatch : 0;
    }
}

void replaceRow4(uint8_t* row, int32_t n, int32_t r0, int32_t g0, int32_t b0, int32_t tol, uint32_t keep,
                 uint32_t put) {
    for (int32_t x = 0; x < n; ++x) {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        const int32_t dr = int32_t(v & 0xFF) - r0, dg = int32_t((v >> 8) & 0xFF) - g0, db = int32_t((v >> 16) & 0xFF) - b0;
        v = (dr * dr + dg * dg + db * db) <= tol ? (v & keep) | put : v;
        std::memcpy(row + 4 * x, &v, 4);
    }
}

void paintReachedRow4(uint8_t* row, const uint8_t* m, int32_t n, uint32_t put) {
    for (int32_t x = 0; x < n; ++x) {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        v = m[x] == kReached ? (v & 0xFF000000u) | put : v;
        std::memcpy(row + 4 * x, &v, 4);
    }
}

// Marks with kMatch every pixel within `tol` (squared distance over the
// chosen bytes, scaled to three bytes) of `ref`; 0 elsewhere.
void matchMap(const uint8_t* img, int32_t w, int32_t h, int32_t bpp, int32_t stride, const uint8_t ref[4],
              const bool chosen[4], int32_t tol, uint8_t* map, int32_t mapStride) {
    int32_t n = 0;
    for (int c = 0; c < std::min(bpp, 4); ++c) n += chosen[c] ? 1 : 0;
    const int64_t limit = n == 0 ? 0 : int64_t{tol} * n;  // 3 d^2 / n <= tol, in integers
    const bool rgb = bpp >= 3 && chosen[0] && chosen[1] && chosen[2] && !(bpp > 3 && chosen[3]);
    const int32_t r0 = ref[0], g0 = ref[1], b0 = ref[2];
    parallel_rows(h, grainFor(w), [&, r0, g0, b0, tol, w, bpp, stride](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* p = img + int64_t{y} * stride;
            uint8_t* m = map + int64_t{y} * mapStride;
            if (rgb && bpp == 4) {
                matchRow4(p, m, w, r0, g0, b0, tol);
                continue;
            }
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

constexpr uint64_t kAllMatch = 0x0101010101010101ull;

// The last index of the run of kMatch bytes that starts at i, at most `to`.
int32_t runEnd(const uint8_t* row, int32_t i, int32_t to) {
    while (i + 8 <= to) {
        uint64_t word;
        std::memcpy(&word, row + i + 1, 8);
        if (word != kAllMatch) break;
        i += 8;
    }
    while (i < to && row[i + 1] == kMatch) ++i;
    return i;
}

// The first index of the run of kMatch bytes that ends at i, at least 0.
int32_t runStart(const uint8_t* row, int32_t i) {
    while (i >= 8) {
        uint64_t word;
        std::memcpy(&word, row + i - 8, 8);
        if (word != kAllMatch) break;
        i -= 8;
    }
    while (i > 0 && row[i - 1] == kMatch) --i;
    return i;
}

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
        const int32_t xl = runStart(row, s.x), xr = runEnd(row, s.x, w - 1);
        std::memset(row + xl, kReached, static_cast<size_t>(xr - xl + 1));
        const int32_t from = four ? xl : std::max(xl - 1, 0), to = four ? xr : std::min(xr + 1, w - 1);
        for (int32_t ny = s.y - 1; ny <= s.y + 1; ny += 2) {
            if (ny < 0 || ny >= h) continue;
            const uint8_t* next = map + int64_t{ny} * stride;
            for (int32_t i = from; i <= to; ++i) {
                const void* hit = std::memchr(next + i, kMatch, static_cast<size_t>(to - i + 1));
                if (!hit) break;
                i = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - next);
                stack.push_back({i, ny});
                i = runEnd(next, i, to);  // one seed per run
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
    if (bpp == 4) {
        const uint32_t keep = write == 4 ? 0 : 0xFF000000u, put = to & ~keep;
        const int32_t r0 = ref[0], g0 = ref[1], b0 = ref[2];
        parallel_rows(h, grainFor(w), [=](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                replaceRow4(img + int64_t{y} * stride, w, r0, g0, b0, tol, keep, put);
            }
        });
        return 1;
    }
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
    const uint32_t put = colour & 0xFFFFFFu;
    uint8_t* const reached = map.get();
    parallel_rows(h, grainFor(w), [=](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = img + int64_t{y} * stride;
            const uint8_t* m = reached + int64_t{y} * w;
            if (bpp == 4) {
                paintReachedRow4(p, m, w, put);
                continue;
            }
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
