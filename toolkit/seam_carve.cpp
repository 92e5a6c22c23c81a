// Content-aware width change: seams of least energy (a connected path of one
// pixel per row) are removed to narrow an image, or duplicated to widen it.
// A protection plane makes the pixels it protects expensive to cross.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "toolkit/geometry.h"

namespace cvl::tk {

namespace {

// A packed working image with a per-pixel protection cost and, for each
// pixel, the column it came from in the image the current round started with.
struct Work {
    int32_t w = 0, h = 0, bpp = 0;
    int32_t capacity = 0;             // columns allocated per row
    std::vector<uint8_t> px;          // h rows of capacity * bpp bytes
    std::vector<int32_t> cost;        // h rows of capacity
    std::vector<int32_t> origin;      // h rows of capacity
    uint8_t* row(int32_t y) { return px.data() + static_cast<size_t>(y) * capacity * bpp; }
};

int32_t level(const uint8_t* p, int32_t bpp) {
    int32_t s = 0;
    for (int32_t c = 0; c < bpp; ++c) s += p[c];
    return s;
}

// Dual-gradient energy plus the protection cost.
void computeEnergy(Work& im, std::vector<int32_t>& e) {
    e.assign(static_cast<size_t>(im.w) * im.h, 0);
    const int32_t w = im.w, h = im.h, bpp = im.bpp;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* r = im.row(y);
        const uint8_t* up = im.row(y > 0 ? y - 1 : y);
        const uint8_t* dn = im.row(y < h - 1 ? y + 1 : y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t xl = x > 0 ? x - 1 : x, xr = x < w - 1 ? x + 1 : x;
            const int32_t gx = level(r + xr * bpp, bpp) - level(r + xl * bpp, bpp);
            const int32_t gy = level(dn + x * bpp, bpp) - level(up + x * bpp, bpp);
            e[static_cast<size_t>(y) * w + x] =
                std::abs(gx) + std::abs(gy) + im.cost[static_cast<size_t>(y) * im.capacity + x];
        }
    }
}

// The cumulative least energy of a seam ending at each pixel.
void cumulate(const std::vector<int32_t>& e, int32_t w, int32_t h, std::vector<int64_t>& cum) {
    cum.assign(static_cast<size_t>(w) * h, 0);
    for (int32_t x = 0; x < w; ++x) cum[x] = e[x];
    for (int32_t y = 1; y < h; ++y) {
        const int64_t* prev = cum.data() + static_cast<size_t>(y - 1) * w;
        int64_t* cur = cum.data() + static_cast<size_t>(y) * w;
        const int32_t* er = e.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            int64_t m = prev[x];
            if (x > 0) m = std::min(m, prev[x - 1]);
            if (x < w - 1) m = std::min(m, prev[x + 1]);
            cur[x] = er[x] + m;
        }
    }
}

// Up to `want` seams that share no pixel, taken from one cumulative map in
// order of total energy; each is marked in `taken` (w x h). The first one is
// the exact seam of least energy. Returns how many were found.
int32_t findSeams(const std::vector<int64_t>& cum, int32_t w, int32_t h, int32_t want, std::vector<uint8_t>& taken) {
    taken.assign(static_cast<size_t>(w) * h, 0);
    const int64_t* last = cum.data() + static_cast<size_t>(h - 1) * w;
    std::vector<int32_t> ends(w);
    for (int32_t x = 0; x < w; ++x) ends[x] = x;
    std::stable_sort(ends.begin(), ends.end(), [&](int32_t a, int32_t b) { return last[a] < last[b]; });
    std::vector<int32_t> path(h);
    int32_t found = 0;
    for (int32_t i = 0; i < w && found < want; ++i) {
        int32_t x = ends[i];
        if (taken[static_cast<size_t>(h - 1) * w + x]) continue;
        path[h - 1] = x;
        bool ok = true;
        for (int32_t y = h - 2; y >= 0 && ok; --y) {
            const int64_t* r = cum.data() + static_cast<size_t>(y) * w;
            const uint8_t* t = taken.data() + static_cast<size_t>(y) * w;
            int32_t best = -1;
            for (int32_t c : {x, x - 1, x + 1})
                if (c >= 0 && c < w && !t[c] && (best < 0 || r[c] < r[best])) best = c;
            // Hemmed in by earlier seams of this map: step sideways to the
            // nearest free pixel, so that every row still loses one.
            for (int32_t d = 2; best < 0 && d < w; ++d)
                for (int32_t c : {x - d, x + d})
                    if (c >= 0 && c < w && !t[c] && (best < 0 || r[c] < r[best])) best = c;
            ok = best >= 0;
            x = best;
            path[y] = best;
        }
        if (!ok) continue;
        for (int32_t y = 0; y < h; ++y) taken[static_cast<size_t>(y) * w + path[y]] = 1;
        ++found;
    }
    return found;
}

// Removes the `count` marked pixels of every row.
void removeSeams(Work& im, const std::vector<uint8_t>& taken, int32_t count) {
    const int32_t bpp = im.bpp, w = im.w;
    for (int32_t y = 0; y < im.h; ++y) {
        uint8_t* r = im.row(y);
        int32_t* c = im.cost.data() + static_cast<size_t>(y) * im.capacity;
        int32_t* o = im.origin.data() + static_cast<size_t>(y) * im.capacity;
        const uint8_t* t = taken.data() + static_cast<size_t>(y) * w;
        int32_t n = 0;
        for (int32_t x = 0; x < w; ++x) {
            if (t[x]) continue;
            if (n != x) {
                std::memcpy(r + n * bpp, r + x * bpp, bpp);
                c[n] = c[x];
                o[n] = o[x];
            }
            ++n;
        }
    }
    im.w -= count;
}

// Narrows by `k` seams, several per energy map when many are wanted; each
// removed pixel is reported to `onRemoved` (row, its origin column).
template <class F>
void narrow(Work& im, int32_t k, F&& onRemoved) {
    std::vector<int32_t> e;
    std::vector<int64_t> cum;
    std::vector<uint8_t> taken;
    while (k > 0 && im.w > 1) {
        const int32_t batch = std::min(k, std::max(1, im.w / 10));
        computeEnergy(im, e);
        cumulate(e, im.w, im.h, cum);
        const int32_t found = findSeams(cum, im.w, im.h, batch, taken);
        if (found == 0) break;
        for (int32_t y = 0; y < im.h; ++y)
            for (int32_t x = 0; x < im.w; ++x)
                if (taken[static_cast<size_t>(y) * im.w + x])
                    onRemoved(y, im.origin[static_cast<size_t>(y) * im.capacity + x]);
        removeSeams(im, taken, found);
        k -= found;
    }
}

Work load(const uint8_t* src, int32_t w, int32_t h, int32_t bpp, int32_t stride, const uint16_t* prot,
          int32_t protStride, int32_t weight) {
    Work im;
    im.w = im.capacity = w;
    im.h = h;
    im.bpp = bpp;
    im.px.resize(static_cast<size_t>(w) * h * bpp);
    im.cost.assign(static_cast<size_t>(w) * h, 0);
    im.origin.resize(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        std::memcpy(im.row(y), src + static_cast<int64_t>(y) * stride, static_cast<size_t>(w) * bpp);
        for (int32_t x = 0; x < w; ++x) {
            im.origin[static_cast<size_t>(y) * w + x] = x;
            if (prot)
                // Fully protected pixels cost up to weight x 100, far above any gradient.
                im.cost[static_cast<size_t>(y) * w + x] = static_cast<int32_t>(
                    (65535 - prot[static_cast<int64_t>(y) * protStride + x]) * int64_t{weight} * 100 / 65535);
        }
    }
    return im;
}

// One widening round: `k` seams found on a shrinking copy are duplicated in `im`.
Work widen(Work& im, int32_t k) {
    Work probe = im;
    for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x) probe.origin[static_cast<size_t>(y) * probe.capacity + x] = x;
    std::vector<uint8_t> marked(static_cast<size_t>(im.w) * im.h, 0);
    narrow(probe, k, [&](int32_t y, int32_t origin) { marked[static_cast<size_t>(y) * im.w + origin] = 1; });
    Work out;
    out.w = out.capacity = im.w + k;
    out.h = im.h;
    out.bpp = im.bpp;
    const int32_t bpp = im.bpp;
    out.px.resize(static_cast<size_t>(out.w) * out.h * bpp);
    out.cost.resize(static_cast<size_t>(out.w) * out.h);
    out.origin.resize(static_cast<size_t>(out.w) * out.h);
    for (int32_t y = 0; y < im.h; ++y) {
        const uint8_t* r = im.row(y);
        uint8_t* d = out.row(y);
        const int32_t* c = im.cost.data() + static_cast<size_t>(y) * im.capacity;
        int32_t* dc = out.cost.data() + static_cast<size_t>(y) * out.capacity;
        int32_t n = 0;
        for (int32_t x = 0; x < im.w; ++x) {
            std::memcpy(d + n * bpp, r + x * bpp, bpp);
            dc[n++] = c[x];
            if (marked[static_cast<size_t>(y) * im.w + x]) {
                // The copy is the mean of the seam pixel and its right neighbour.
                const uint8_t* nb = r + std::min(x + 1, im.w - 1) * bpp;
                for (int32_t ch = 0; ch < bpp; ++ch)
                    d[n * bpp + ch] = static_cast<uint8_t>((r[x * bpp + ch] + nb[ch] + 1) >> 1);
                dc[n++] = c[x];
            }
        }
    }
    return out;
}

}  // namespace

int32_t seamCarveImage(const uint8_t* src, int32_t width, int32_t height, int32_t bpp, int32_t srcStride,
                       const uint16_t* protection, int32_t protectionStride, uint8_t* dst, int32_t dstStride,
                       int32_t delta, int32_t protectWeight, int32_t /*flags*/) {
    if (!src || !dst || width <= 0 || height <= 0 || bpp <= 0 || srcStride < static_cast<int64_t>(width) * bpp)
        return 0;
    const int64_t newWidth = static_cast<int64_t>(width) + delta;
    if (newWidth < 1 || newWidth > 100000 || dstStride < newWidth * bpp) return 0;
    if (protection && protectionStride < width) return 0;
    Work im = load(src, width, height, bpp, srcStride, protection, protectionStride, std::max(0, protectWeight));
    if (delta < 0) {
        narrow(im, -delta, [](int32_t, int32_t) {});
    } else {
        int32_t left = delta;
        while (left > 0) {
            // At most half the width per round, so that seams stay distinct.
            const int32_t k = std::min(left, std::max(1, im.w / 2));
            im = widen(im, k);
            left -= k;
        }
    }
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<int64_t>(y) * dstStride, im.row(y), static_cast<size_t>(im.w) * bpp);
    return 1;
}

}  // namespace cvl::tk
