// The smoothing filters of the own filter library: the directional passes
// ("Anti Alias", "Value Blur", "Noise Reduction", "Noise Reduction RGB"),
// "Adaptive Blur" and "Detail Blur". "Box Blur" has its own file.
#include <cstdlib>

#include "imaging/own_filters_pixels.h"

namespace cvl::ownf {

namespace {

// The float64 nearest one ninth; block means multiply by it in extended
// precision, so that nine 255s give 254 (the product lies just below 255).
constexpr long double kNinth = 0.1111111111111111;
inline int64_t ninth(int32_t s) { return static_cast<int64_t>(static_cast<long double>(s) * kNinth); }

struct Pass {
    bool horizontal;
    int32_t x0, x1, dx, y0, y1, dy;
};

// The eight passes over a W x H image, in order. At each visit the rule sees
// P (x, y), its neighbour Q along the pass and the diagonal C, and may write
// Q. The passes read the destination (the continue flag is set first), and
// their ranges keep P, Q and C inside the image, so the rule gets the
// destination's bytes directly.
template <class Rule>
void directionalPasses(Rule&& rule) {
    OwnFilterContext& c = ctx();
    c.continueFlag = 1;
    const int32_t W = c.width, H = c.height;
    uint8_t* const img = c.destination;
    const int64_t stride = c.stride;
    const Pass passes[8] = {
        {true, 0, W - 2, 1, 0, H - 2, 1},   {true, W - 1, 1, -1, H - 1, 1, -1},
        {true, W - 1, 1, -1, 1, H - 1, 1},  {true, 0, W - 2, 1, H - 1, 1, -1},
        {false, 0, W - 2, 1, 0, H - 2, 1},  {false, W - 1, 1, -1, H - 1, 1, -1},
        {false, W - 1, 1, -1, 0, H - 2, 1}, {false, 0, W - 2, 1, H - 1, 1, -1},
    };
    for (const Pass& p : passes) {
        const int64_t qStep = p.horizontal ? p.dx * 4 : p.dy * stride;
        const int64_t cStep = p.dx * 4 + p.dy * stride;
        for (int32_t y = p.y0; p.dy > 0 ? y < p.y1 : y > p.y1; y += p.dy)
            for (int32_t x = p.x0; p.dx > 0 ? x < p.x1 : x > p.x1; x += p.dx) {
                uint8_t* P = img + y * stride + static_cast<int64_t>(x) * 4;
                rule(static_cast<const uint8_t*>(P), P + qStep, static_cast<const uint8_t*>(P + cStep));
            }
    }
}

inline int32_t g3(const uint8_t* p) { return (p[0] + p[1] + p[2]) / 3; }

// ((w q >> 8) + ((65535 - w) p >> 8)) >> 8, clamped to a byte.
inline uint8_t mix(int64_t w, int64_t q, int64_t p) {
    return clampByte((((w * q) >> 8) + (((65535 - w) * p) >> 8)) >> 8);
}

}  // namespace

void antiAlias() {
    const int32_t t1 = static_cast<int32_t>((1 - P(3)) * 255), t2 = static_cast<int32_t>((1 - P(4)) * 255);
    const double p1 = P(1), p2 = P(2);
    directionalPasses([&](const uint8_t* p, uint8_t* q, const uint8_t* c) {
        const int32_t gp = g3(p), gq = g3(q), gc = g3(c);
        double k;
        if (gp - gq > t1 && gp <= gc)
            k = p1;
        else if (gq - gp > t2 && gc <= gp)
            k = p2;
        else
            return;
        for (int i = 0; i < 4; ++i) q[i] = clampByte(static_cast<int64_t>((1 - k) * p[i] + k * q[i]));
    });
}

void valueBlur() {
    const int64_t w1 = static_cast<int64_t>(P(1) * 65535), w2 = static_cast<int64_t>(P(2) * 65535);
    directionalPasses([&](const uint8_t* p, uint8_t* q, const uint8_t*) {
        const int32_t gp = g3(p), gq = g3(q);
        const int64_t w = gp > gq ? w1 : (gq > gp ? w2 : 0);
        if (w <= 0) return;
        for (int i = 0; i < 4; ++i) q[i] = mix(w, q[i], p[i]);
    });
}

void noiseReduction() {
    OwnFilterContext& c = ctx();
    c.p[0] = 1 - c.p[0] * 0.5;
    const int32_t t = static_cast<int32_t>(P(2) * 255);
    const int64_t w = static_cast<int64_t>(P(1) * 65535);
    directionalPasses([&](const uint8_t* p, uint8_t* q, const uint8_t*) {
        if (std::abs(g3(p) - g3(q)) >= t) return;
        for (int i = 0; i < 4; ++i) q[i] = mix(w, q[i], p[i]);
    });
}

void noiseReductionRGB() {
    OwnFilterContext& c = ctx();
    for (int i : {0, 2, 4}) c.p[i] = 1 - c.p[i] * 0.5;
    int32_t t[3];
    int64_t w[3];
    for (int ch = 0; ch < 3; ++ch) {
        t[ch] = static_cast<int32_t>(P(2 * ch + 2) * 255);
        w[ch] = static_cast<int64_t>(P(2 * ch + 1) * 65535);
    }
    directionalPasses([&](const uint8_t* p, uint8_t* q, const uint8_t*) {
        for (int ch = 0; ch < 3; ++ch)
            if (std::abs(p[ch] - q[ch]) < t[ch]) q[ch] = mix(w[ch], q[ch], p[ch]);
    });
}

void adaptiveBlur() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    const double h = (1 - P(1)) * 255;
    static const int32_t kN[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // left, right, up, down
    for (int32_t y = 1; y <= H - 2; ++y)
        for (int32_t x = 1; x <= W - 2; ++x) {
            const Px p = readRGBA(x, y);
            Px n[4];
            for (int i = 0; i < 4; ++i) n[i] = readRGBA(x + kN[i][0], y + kN[i][1]);
            const int32_t gp = gray(p);
            // The first neighbour that differs by more than h decides.
            bool edge = false;
            double w = 0;
            for (int i = 0; i < 4 && !edge; ++i) {
                const int32_t gn = gray(n[i]);
                if (gp - gn > h) {
                    edge = true;
                    w = P(2);
                } else if (gn - gp > h) {
                    edge = true;
                    w = P(3);
                }
            }
            if (!edge) continue;
            int64_t out[4];
            for (int ch = 0; ch < 4; ++ch) {
                const double f = static_cast<int64_t>((1 - w) * p[ch]);
                const double a1 = static_cast<int64_t>(f + w * n[0][ch]);
                const double a2 = static_cast<int64_t>(a1 + f + w * n[1][ch]);
                const double a3 = static_cast<int64_t>(a2 + f + w * n[2][ch]);
                const int64_t a4 = static_cast<int64_t>(a3 + f + w * n[3][ch]);
                out[ch] = a4 / 4;
            }
            writeRGBA(x, y, out[0], out[1], out[2], out[3]);
        }
}

void detailBlur() {
    const OwnFilterContext& c = ctx();
    const int32_t W = c.width, H = c.height;
    const int32_t t = static_cast<int32_t>(P(1) * 255);
    for (int32_t y = 1; y <= H - 2; ++y)
        for (int32_t x = 1; x <= W - 2; ++x) {
            int32_t s = 0, sc[4] = {0, 0, 0, 0};
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const Px q = readRGBA(x + dx, y + dy);
                    s += gray(q);
                    for (int ch = 0; ch < 4; ++ch) sc[ch] += q[ch];
                }
            const int32_t m = static_cast<int32_t>(ninth(s));
            if (std::abs(grayAt(x, y) - m) <= t) continue;
            writeRGBA(x, y, ninth(sc[0]), ninth(sc[1]), ninth(sc[2]), ninth(sc[3]));
        }
}

}  // namespace cvl::ownf
