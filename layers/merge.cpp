// The merge loop. The zero-mode test and the preset index are decided once
// per call; the early exit, the untouched-destination case and the opaque
// Normal case stay inside the loop so that fully transparent and fully opaque
// Normal pixels never reach the floating-point stage. Rows are shared among
// worker threads, in small chunks so that one held-up worker does not hold up
// the merge, when the blocks cannot see each other's writes.
#include "layers/merge.h"

// The AVX2 vectors below never cross a call boundary (every user is inlined).
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

#include "core/engine.h"
#include "core/parallel.h"
#include "layers/alpha_modes.h"
#include "layers/blend.h"
#include "layers/layer_table.h"

namespace cvl {

namespace {


struct LoopParams {
    int32_t code;     // folded: 48..69 -> 48
    int32_t preset;   // code - 48 for the Lum4 family
    bool zeroMode;    // decided from the code before the alpha stage
    bool masked;
    bool sameMode;
    bool alphaLock;
    int32_t opacity;
    int32_t opacity2;
    const AlphaModeState* alpha;
    const NormTables* norm;
};

// ((second opacity + 1) x A) >> 8; the second opacity is held within -1..255.
inline uint32_t secondOpacity(uint32_t a, int32_t opacity2) {
    const int32_t o = opacity2 < -1 ? -1 : opacity2 > 255 ? 255 : opacity2;
    return static_cast<uint32_t>(o + 1) * a >> 8;
}

inline void store(uint16_t* d, const uint32_t v[4], bool alphaLock) {
    d[0] = static_cast<uint16_t>(v[0]);
    d[1] = static_cast<uint16_t>(v[1]);
    d[2] = static_cast<uint16_t>(v[2]);
    if (!alphaLock) d[3] = static_cast<uint16_t>(v[3]);
}

// Every code, mask and same-mode variant.
void rowGeneric(const uint16_t* s, const uint16_t* m, uint16_t* d, int32_t n, const LoopParams& p) {
    for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        uint32_t a = s[3];
        if (a == 0 && p.code < 32) continue;
        if (p.masked) {
            const uint16_t* mp = m + i * 4;
            if (mp[3] != 0) a = static_cast<uint32_t>((uint64_t{(uint32_t{mp[0]} + mp[1] + mp[2]) / 3u} * a) >> 16);
        }
        a = secondOpacity(a, p.opacity2);
        SourcePixel sp{s[0], s[1], s[2], a};
        int32_t stage = p.code;
        bool take = false;
        if (p.sameMode && p.code >= 32 && p.code <= 73) {
            const SameMode rule = sameModeStage(p.code, p.preset, sp, *p.alpha, stage);
            if (rule == SameMode::Take) take = true;
            else if (rule == SameMode::Multiply) stage = 1;
        } else {
            stage = alphaStage(p.code, p.preset, sp, *p.alpha);
        }
        uint32_t v[4] = {d[0], d[1], d[2], d[3]};
        if (compositePixel(v, sp, stage, p.opacity, p.zeroMode, take)) store(d, v, p.alphaLock);
    }
}

// The Normal and Multiply colour stage on four pixels at once with AVX2, one
// channel per vector: the same normalisation (c x 1/65280 and a x 1/65535
// rounded to float equal the divisions for every 16-bit value), the same rows
// and the same limits as the scalar colour stage (max and min against 0 and 1
// treat NaN as the scalar limit does), so the results agree to the bit.
// One pixel's r, g, b, a normalised, as floats.
__attribute__((target("avx2,fma"), always_inline)) inline __m128 unit(const uint16_t* px) {
    const __m256d scale = _mm256_set_pd(1.0 / 65535.0, 1.0 / 65280.0, 1.0 / 65280.0, 1.0 / 65280.0);
    const __m128i wide = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(px)));
    return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(wide), scale));
}

template <int Code>
__attribute__((target("avx2,fma"), always_inline)) inline void blendFourAvx2(const uint16_t* s, __m128i ai,
                                                                        uint16_t* d, bool alphaLock) {
    __m128 s0 = unit(s), s1 = unit(s + 4), s2 = unit(s + 8), s3 = unit(s + 12);
    __m128 d0 = unit(d), d1 = unit(d + 4), d2 = unit(d + 8), d3 = unit(d + 12);
    _MM_TRANSPOSE4_PS(s0, s1, s2, s3);  // s0: red of the four pixels, ...
    _MM_TRANSPOSE4_PS(d0, d1, d2, d3);  // d3: destination alphas
    const __m128 saf = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(ai), _mm256_set1_pd(1.0 / 65535.0)));
    const __m128 daf = d3;
    const __m256d sa = _mm256_cvtps_pd(saf), da = _mm256_cvtps_pd(daf);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    __m256d unlimited;
    defaultAlphaInto(unlimited, sa, da);
    const __m256d ao = _mm256_min_pd(_mm256_max_pd(unlimited, zero), one);
    const __m128 sc[3] = {s0, s1, s2}, dc[3] = {d0, d1, d2};
    // Over an opaque destination (da = 1) ao = (sa + 1) - sa is exactly 1, as
    // sa has 24 significant bits: X / ao is X and the division can be left out.
    const bool opaque = (d[3] & d[7] & d[11] & d[15]) == 65535;
    __m128i out[4];
    for (int c = 0; c < 3; ++c) {
        const __m256d S = _mm256_cvtps_pd(_mm_mul_ps(sc[c], saf));
        const __m256d D = _mm256_cvtps_pd(_mm_mul_ps(dc[c], daf));
        __m256d X;
        if (Code == 0)
            normalRowInto(X, S, D, sa, da);
        else
            multiplyRowInto(X, S, D, sa, da);
        const __m256d C = _mm256_min_pd(_mm256_max_pd(opaque ? X : _mm256_div_pd(X, ao), zero), one);
        out[c] = _mm256_cvttpd_epi32(_mm256_mul_pd(C, _mm256_set1_pd(65280.0)));
    }
    out[3] = alphaLock ? _mm_set_epi32(d[15], d[11], d[7], d[3])
                       : _mm256_cvttpd_epi32(_mm256_mul_pd(ao, _mm256_set1_pd(65535.0)));
    __m128 o0 = _mm_castsi128_ps(out[0]), o1 = _mm_castsi128_ps(out[1]);
    __m128 o2 = _mm_castsi128_ps(out[2]), o3 = _mm_castsi128_ps(out[3]);
    _MM_TRANSPOSE4_PS(o0, o1, o2, o3);  // back to one pixel per vector
    const __m128i p01 = _mm_packus_epi32(_mm_castps_si128(o0), _mm_castps_si128(o1));
    const __m128i p23 = _mm_packus_epi32(_mm_castps_si128(o2), _mm_castps_si128(o3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), p01);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), p23);
}

// x / den for whole numbers x of 0..65535 and den 65280 or 65535, as the
// correctly rounded float quotient: the product with the rounded reciprocal,
// corrected once by its residual. For every such x and both divisors this is
// the division's own result (each of the 2 x 65536 quotients has been checked
// against the division), at the cost of a multiplication and two fused
// multiply-adds instead of a division.
__attribute__((target("avx2,fma"), always_inline)) inline __m256 quotient(__m256 x, __m256 den, __m256 recip) {
    const __m256 q = _mm256_mul_ps(x, recip);
    return _mm256_fmadd_ps(_mm256_fnmadd_ps(q, den, x), recip, q);
}

// Four pixels over an opaque destination (every destination alpha 65535),
// each needing the colour stage. With da = 1, D = d x 1 is d, ao is exactly 1
// (see above) and S x (1 - da) is +0, so X is S + D x (1 - sa) for Normal and
// S x D + D x (1 - sa) for Multiply, rounded as the full rows round them; the
// alpha written is 65535, the destination's own. X is never below 0 (no term
// is), and limiting X to 1 before the scaling or the truncated value to 65280
// after it gives the same integer, as the rounded product grows with X. The
// pixels stay interleaved:
// the low halves of the 32-bit words hold red and blue, the high halves green
// and alpha, and each half is normalised by its own division (a float
// division by 65280 or 65535 is correctly rounded, as is the double quotient
// rounded to float, and no quotient of a 16-bit value lies near enough to a
// float halfway point for the two to part).
template <int Code>
__attribute__((target("avx2,fma"), always_inline)) inline void blendFourOpaqueAvx2(const uint16_t* s, uint16_t* d) {
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256 colourScale = _mm256_set1_ps(65280.0f);
    const __m256 pairScale = _mm256_setr_ps(65280.0f, 65535.0f, 65280.0f, 65535.0f, 65280.0f, 65535.0f, 65280.0f,
                                            65535.0f);
    const __m256 colourRecip = _mm256_set1_ps(1.0f / 65280.0f);
    const __m256 pairRecip = _mm256_setr_ps(1.0f / 65280.0f, 1.0f / 65535.0f, 1.0f / 65280.0f, 1.0f / 65535.0f,
                                            1.0f / 65280.0f, 1.0f / 65535.0f, 1.0f / 65280.0f, 1.0f / 65535.0f);
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    // rb: r0 b0 r1 b1 ..., ga: g0 a0 g1 a1 ... normalised.
    const __m256 srb = quotient(_mm256_cvtepi32_ps(_mm256_and_si256(sv, low16)), colourScale, colourRecip);
    const __m256 sga = quotient(_mm256_cvtepi32_ps(_mm256_srli_epi32(sv, 16)), pairScale, pairRecip);
    const __m256 drb = quotient(_mm256_cvtepi32_ps(_mm256_and_si256(dv, low16)), colourScale, colourRecip);
    const __m256 dga = quotient(_mm256_cvtepi32_ps(_mm256_srli_epi32(dv, 16)), pairScale, pairRecip);
    const __m256 saf = _mm256_permute_ps(sga, 0xF5);  // sa of each pixel in both of its lanes
    const __m256 S[2] = {_mm256_mul_ps(srb, saf), _mm256_mul_ps(sga, saf)};
    const __m256 D[2] = {drb, dga};
    const __m256d one = _mm256_set1_pd(1.0), full = _mm256_set1_pd(65280.0);
    const __m256i limit = _mm256_set1_epi32(65280);
    const __m256d k[2] = {_mm256_sub_pd(one, _mm256_cvtps_pd(_mm256_castps256_ps128(saf))),
                          _mm256_sub_pd(one, _mm256_cvtps_pd(_mm256_extractf128_ps(saf, 1)))};
    __m256i out[2];
    for (int c = 0; c < 2; ++c) {
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m256d Sd = _mm256_cvtps_pd(h ? _mm256_extractf128_ps(S[c], 1) : _mm256_castps256_ps128(S[c]));
            const __m256d Dd = _mm256_cvtps_pd(h ? _mm256_extractf128_ps(D[c], 1) : _mm256_castps256_ps128(D[c]));
            const __m256d X = Code == 0 ? _mm256_add_pd(Sd, _mm256_mul_pd(Dd, k[h]))
                                        : _mm256_add_pd(_mm256_mul_pd(Sd, Dd), _mm256_mul_pd(Dd, k[h]));
            half[h] = _mm256_cvttpd_epi32(_mm256_mul_pd(X, full));
        }
        out[c] = _mm256_min_epi32(_mm256_inserti128_si256(_mm256_castsi128_si256(half[0]), half[1], 1), limit);
    }
    const __m256i packed = _mm256_or_si256(out[0], _mm256_slli_epi32(out[1], 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blend_epi16(packed, dv, 0x88));
}

// The green channels of two groups of four pixels, pixel j of each side by side.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i greens(__m256i a, __m256i b) {
    const __m256i low16q = _mm256_set1_epi64x(0xFFFF);
    return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi64(a, 16), low16q),
                           _mm256_slli_epi64(_mm256_and_si256(_mm256_srli_epi64(b, 16), low16q), 32));
}
__attribute__((target("avx2,fma"), always_inline)) inline __m256 unitColour(__m256i v) {
    return quotient(_mm256_cvtepi32_ps(v), _mm256_set1_ps(65280.0f), _mm256_set1_ps(1.0f / 65280.0f));
}

// Eight pixels over an opaque destination, as above, with the green channels
// and source alphas of two groups of four gathered into one vector each, so
// that no lane carries a value that is thrown away: 32-bit lane pairs hold
// pixel j of the first group and pixel j of the second.
template <int Code>
__attribute__((target("avx2,fma"), always_inline)) inline void blendEightOpaqueAvx2(const uint16_t* s, uint16_t* d) {
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    const __m256i low32q = _mm256_set1_epi64x(0xFFFFFFFF), high32q = _mm256_set1_epi64x(int64_t(0xFFFFFFFF00000000));
    const __m256 alphaScale = _mm256_set1_ps(65535.0f);
    const __m256i sA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i sB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 16));
    const __m256i dA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i dB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 16));
    const __m256i alphas = _mm256_or_si256(_mm256_srli_epi64(sA, 48), _mm256_slli_epi64(_mm256_srli_epi64(sB, 48), 32));
    const __m256 sa = quotient(_mm256_cvtepi32_ps(alphas), alphaScale, _mm256_set1_ps(1.0f / 65535.0f));
    const __m256 saA = _mm256_permute_ps(sa, 0xA0), saB = _mm256_permute_ps(sa, 0xF5);
    const __m256 S[3] = {_mm256_mul_ps(unitColour(_mm256_and_si256(sA, low16)), saA),
                         _mm256_mul_ps(unitColour(_mm256_and_si256(sB, low16)), saB),
                         _mm256_mul_ps(unitColour(greens(sA, sB)), sa)};
    const __m256 D[3] = {unitColour(_mm256_and_si256(dA, low16)), unitColour(_mm256_and_si256(dB, low16)), unitColour(greens(dA, dB))};
    const __m256d one = _mm256_set1_pd(1.0), full = _mm256_set1_pd(65280.0);
    const __m256d k0 = _mm256_sub_pd(one, _mm256_cvtps_pd(_mm256_castps256_ps128(sa)));
    const __m256d k1 = _mm256_sub_pd(one, _mm256_cvtps_pd(_mm256_extractf128_ps(sa, 1)));
    const __m256d k[3][2] = {{_mm256_permute_pd(k0, 0x0), _mm256_permute_pd(k1, 0x0)},
                             {_mm256_permute_pd(k0, 0xF), _mm256_permute_pd(k1, 0xF)},
                             {k0, k1}};
    const __m256i limit = _mm256_set1_epi32(65280);
    __m256i out[3];
    for (int c = 0; c < 3; ++c) {
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m256d Sd = _mm256_cvtps_pd(h ? _mm256_extractf128_ps(S[c], 1) : _mm256_castps256_ps128(S[c]));
            const __m256d Dd = _mm256_cvtps_pd(h ? _mm256_extractf128_ps(D[c], 1) : _mm256_castps256_ps128(D[c]));
            const __m256d X = Code == 0 ? _mm256_add_pd(Sd, _mm256_mul_pd(Dd, k[c][h]))
                                        : _mm256_add_pd(_mm256_mul_pd(Sd, Dd), _mm256_mul_pd(Dd, k[c][h]));
            half[h] = _mm256_cvttpd_epi32(_mm256_mul_pd(X, full));
        }
        out[c] = _mm256_min_epi32(_mm256_inserti128_si256(_mm256_castsi128_si256(half[0]), half[1], 1), limit);
    }
    const __m256i rA = _mm256_or_si256(out[0], _mm256_slli_epi64(_mm256_and_si256(out[2], low32q), 16));
    const __m256i rB = _mm256_or_si256(out[1], _mm256_srli_epi64(_mm256_and_si256(out[2], high32q), 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blend_epi16(rA, dA, 0x88));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 16), _mm256_blend_epi16(rB, dB, 0x88));
}

// True when each of the four pixels needs the colour stage over an opaque
// destination: source alpha not 0 (nor 0xFF00 or more for Normal) and
// destination alpha 65535.
template <int Code>
__attribute__((target("avx2,fma"), always_inline)) inline bool opaqueFour(const uint16_t* s, const uint16_t* d) {
    const __m256i sA = _mm256_srli_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), 48);
    const __m256i dA = _mm256_srli_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)), 48);
    __m256i other = _mm256_or_si256(_mm256_cmpeq_epi64(sA, _mm256_setzero_si256()),
                                    _mm256_xor_si256(_mm256_cmpeq_epi64(dA, _mm256_set1_epi64x(65535)),
                                                     _mm256_set1_epi64x(-1)));
    if (Code == 0) other = _mm256_or_si256(other, _mm256_cmpgt_epi64(sA, _mm256_set1_epi64x(0xFEFF)));
    return _mm256_testz_si256(other, other);
}

// Codes 0 and 1 without a mask: no alpha stage, the shortcuts inline.
inline uint32_t fastSourceAlpha(uint32_t a, const LoopParams& p) {
    if (p.opacity2 < 255) a = secondOpacity(a, p.opacity2);
    if (p.opacity < 255) a = static_cast<uint32_t>((int64_t{p.opacity > -1 ? p.opacity : -1} + 1) * a >> 8);
    return a;
}
template <int Code>
__attribute__((always_inline)) inline void fastPixel(const uint16_t* s, uint16_t* d, uint32_t a,
                                                     const LoopParams& p) {
    constexpr auto rule = Code == 0 ? ruleNormal : ruleMultiply;
    if (d[3] == 0 || (Code == 0 && a >= 0xFF00)) {
        const uint32_t v[4] = {a ? s[0] : 0u, a ? s[1] : 0u, a ? s[2] : 0u, a};
        store(d, v, p.alphaLock);
    } else if (a != 0) {
        uint32_t v[4] = {d[0], d[1], d[2], d[3]};
        colourStageWith<rule>(*p.norm, SourcePixel{s[0], s[1], s[2], a}, v);
        store(d, v, p.alphaLock);
    }
}

template <int Code>
void rowFast(const uint16_t* s, const uint16_t*, uint16_t* d, int32_t n, const LoopParams& p) {
    for (int32_t i = 0; i < n; ++i, s += 4, d += 4)
        if (s[3] != 0) fastPixel<Code>(s, d, fastSourceAlpha(s[3], p), p);
}

// With AVX2, runs of four pixels that all need the colour stage go through it
// side by side.
template <int Code>
__attribute__((target("avx2,fma"))) void rowFastAvx2(const uint16_t* s, const uint16_t*, uint16_t* d, int32_t n,
                                                 const LoopParams& p) {
    const bool scaleA = p.opacity2 < 255 || p.opacity < 255;
    const __m256i zero = _mm256_setzero_si256(), opaqueFrom = _mm256_set1_epi64x(0xFEFF);
    const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, s += 16, d += 16) {
        if (!scaleA && i + 8 <= n && opaqueFour<Code>(s, d) && opaqueFour<Code>(s + 16, d + 16)) {
            blendEightOpaqueAvx2<Code>(s, d);
            i += 4, s += 16, d += 16;  // the second four; the loop steps past the first
            continue;
        }
        if (!scaleA) {
            // The alphas as they stand: test the four pixels side by side.
            const __m256i sA = _mm256_srli_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), 48);
            const __m256i dA = _mm256_srli_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)), 48);
            __m256i other = _mm256_or_si256(_mm256_cmpeq_epi64(sA, zero), _mm256_cmpeq_epi64(dA, zero));
            if (Code == 0) other = _mm256_or_si256(other, _mm256_cmpgt_epi64(sA, opaqueFrom));
            if (_mm256_testz_si256(other, other)) {
                if (_mm256_movemask_epi8(_mm256_cmpeq_epi64(dA, _mm256_set1_epi64x(65535))) == -1) {
                    blendFourOpaqueAvx2<Code>(s, d);
                    continue;
                }
                blendFourAvx2<Code>(s, _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(sA, lowHalves)), d,
                                    p.alphaLock);
                continue;
            }
        }
        uint32_t a[4];
        bool all = true;
        for (int k = 0; k < 4; ++k) {
            a[k] = fastSourceAlpha(s[k * 4 + 3], p);
            all &= s[k * 4 + 3] != 0 && a[k] != 0 && d[k * 4 + 3] != 0 && (Code != 0 || a[k] < 0xFF00);
        }
        if (all) {
            blendFourAvx2<Code>(s, _mm_set_epi32(int(a[3]), int(a[2]), int(a[1]), int(a[0])), d, p.alphaLock);
            continue;
        }
        for (int k = 0; k < 4; ++k)
            if (s[k * 4 + 3] != 0) fastPixel<Code>(s + k * 4, d + k * 4, a[k], p);
    }
    for (; i < n; ++i, s += 4, d += 4)
        if (s[3] != 0) fastPixel<Code>(s, d, fastSourceAlpha(s[3], p), p);
}

// Codes below 32 other than Normal and Multiply, without a mask.
void rowPlainTable(const uint16_t* s, const uint16_t*, uint16_t* d, int32_t n, const LoopParams& p) {
    for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
        uint32_t a = s[3];
        if (a == 0) continue;
        a = secondOpacity(a, p.opacity2);
        uint32_t v[4] = {d[0], d[1], d[2], d[3]};
        if (compositePixel(v, SourcePixel{s[0], s[1], s[2], a}, p.code, p.opacity, p.zeroMode))
            store(d, v, p.alphaLock);
    }
}

using RowFn = void (*)(const uint16_t*, const uint16_t*, uint16_t*, int32_t, const LoopParams&);

// True when [a, a + an) and [b, b + bn) share memory.
bool overlaps(const uint16_t* a, int64_t an, const uint16_t* b, int64_t bn) {
    const auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + uintptr_t(bn) * 2 && pb < pa + uintptr_t(an) * 2;
}
int64_t extentOf(const PlaneRef& p) { return int64_t{p.stride} * (p.height - 1) + int64_t{p.width} * 4; }

}  // namespace

void mergeRGBA64(const MergeJob& job) {
    if (!job.src.pixels || !job.dst.pixels) return;
    // Clip the rectangle to the source, destination and mask blocks.
    int32_t x0 = job.srcX, y0 = job.srcY;
    int64_t x1 = int64_t{job.srcX} + job.width, y1 = int64_t{job.srcY} + job.height;
    const int64_t ox = int64_t{job.dstX} - job.srcX, oy = int64_t{job.dstY} - job.srcY;
    x0 = static_cast<int32_t>(std::max<int64_t>({x0, 0, -ox}));
    y0 = static_cast<int32_t>(std::max<int64_t>({y0, 0, -oy}));
    x1 = std::min<int64_t>({x1, job.src.width, job.dst.width - ox});
    y1 = std::min<int64_t>({y1, job.src.height, job.dst.height - oy});
    const bool masked = job.mask.pixels && job.maskFlag == 73;
    if (masked) {
        x1 = std::min<int64_t>(x1, job.mask.width);
        y1 = std::min<int64_t>(y1, job.mask.height);
    }
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t cols = static_cast<int32_t>(x1 - x0);

    LoopParams p;
    p.preset = lum4Preset(job.code);
    p.code = lum4Family(job.code);
    p.zeroMode = isZeroMode(p.code);
    p.masked = masked;
    p.sameMode = job.sameMode;
    p.alphaLock = job.alphaLock;
    p.opacity = job.opacity;
    p.opacity2 = job.opacity2;
    p.alpha = &engine().layers.alphaModes;
    p.norm = &normTables();

    RowFn row = rowGeneric;
    if (!masked && p.code >= 0 && p.code < 32) {
        static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        if (p.code == 0) row = avx2 ? rowFastAvx2<0> : rowFast<0>;
        else if (p.code == 1) row = avx2 ? rowFastAvx2<1> : rowFast<1>;
        else row = rowPlainTable;
    }

    // Rows are independent unless a block read by the loop is also written at
    // another position: then the rows run in order on this thread.
    bool independent = true;
    const int64_t dstExtent = extentOf(job.dst);
    auto sees = [&](const PlaneRef& r, int64_t rx, int64_t ry) {
        if (!overlaps(r.pixels, extentOf(r), job.dst.pixels, dstExtent)) return false;
        return !(r.pixels == job.dst.pixels && r.stride == job.dst.stride && rx == 0 && ry == 0);
    };
    if (sees(job.src, ox, oy)) independent = false;
    if (masked && sees(job.mask, ox, oy)) independent = false;

    const int64_t rows = y1 - y0;
    const PlaneRef src = job.src, mask = job.mask, dst = job.dst;
    auto runRow = [&](int64_t y) {
        const uint16_t* s = src.pixels + y * src.stride + int64_t{x0} * 4;
        const uint16_t* m = masked ? mask.pixels + y * mask.stride + int64_t{x0} * 4 : nullptr;
        uint16_t* d = dst.pixels + (y + oy) * dst.stride + (x0 + ox) * 4;
        row(s, m, d, cols, p);
    };
    if (independent) {
        parallel_rows(static_cast<int>(rows), parallel_grain(int64_t{cols} * 4), [&](int r0, int r1) {
            for (int64_t y = y0 + r0; y < y0 + r1; ++y) runRow(y);
        });
    } else {
        for (int64_t y = y0; y < y1; ++y) runRow(y);
    }
}

PlaneRef layerMaskAbove(int32_t layer) {
    LayersState& t = engine().layers;
    if (layer < 0) return {};
    for (int32_t i = layer + 1; i <= t.topLayerSlot && i < kLayerSlots; ++i) {
        const LayerSlot& s = t.layers[i];
        if (s.pixels && s.visible) return s.blendMode == 73 ? planeOf(s) : PlaneRef{};
    }
    return {};
}

namespace {
bool mergeWidened(const PlaneRef& dst, int32_t code, int32_t maskFlag, int32_t opacity, bool alphaLock,
                  bool sameMode, const uint8_t* image8, const uint16_t* image16) {
    const CoreState& core = engine().core;
    const int64_t count = int64_t{core.canvasWidth} * core.canvasHeight * 4;
    if (count <= 0 || !dst.pixels) return false;
    uint16_t* temp = newShortUndoReduce(count);
    if (!temp) return false;
    if (image8) {
        const int64_t rowElems = int64_t{core.canvasWidth} * 4;
        parallel_rows(core.canvasHeight, parallel_grain(rowElems / 4), [&](int r0, int r1) {
            for (int64_t i = r0 * rowElems; i < r1 * rowElems; ++i) temp[i] = static_cast<uint16_t>(image8[i] << 8);
        });
    } else if (image16) {
        std::memcpy(temp, image16, static_cast<size_t>(count) * 2);
    }
    MergeJob job;
    job.src = {temp, core.canvasWidth, core.canvasHeight, core.canvasWidth * 4};
    job.width = core.canvasWidth;
    job.height = core.canvasHeight;
    job.dst = dst;
    job.code = code;
    job.maskFlag = maskFlag;
    job.opacity = opacity;
    job.alphaLock = alphaLock;
    job.sameMode = sameMode;
    mergeRGBA64(job);
    freeBlock(temp);
    return true;
}
}  // namespace

bool mergeImageRGBA32(const uint8_t* image, const PlaneRef& dst, int32_t code, int32_t maskFlag,
                      int32_t opacity, bool alphaLock, bool sameMode) {
    if (!image) return false;
    return mergeWidened(dst, code, maskFlag, opacity, alphaLock, sameMode, image, nullptr);
}

bool mergeImageRGBA64(const uint16_t* image, const PlaneRef& dst, int32_t code, int32_t maskFlag,
                      int32_t opacity, bool alphaLock) {
    if (!image) return false;
    return mergeWidened(dst, code, maskFlag, opacity, alphaLock, false, nullptr, image);
}

}  // namespace cvl
