// The plain dab's pixel run, plain and in AVX2 vectors.
#include "brush/dab_fast.h"

#include <immintrin.h>

#include <algorithm>

namespace cvl {

namespace {

constexpr uint32_t kFull = 65535;

// One pixel of plain paint; the same arithmetic as the general row loop.
inline void plainPixel(const PlainRun& p, int32_t x) {
    uint32_t A = (p.tipRow[p.cols[x]] * p.scale) >> 7;
    uint32_t m = kFull;
    if (p.mask) {
        m = p.mask[x];
        if (p.weightByMask && m < kFull) A = (m * A) >> 16;
    }
    if (A == 0) return;
    uint16_t* T = p.row + static_cast<int64_t>(x) * 4;
    const uint32_t C0 = p.colour[0], C1 = p.colour[1], C2 = p.colour[2], CA = p.colour[3];
    const uint32_t DA = T[3];
    uint32_t O0, O1, O2, OA;
    if (DA == 0) {
        O0 = C0, O1 = C1, O2 = C2;
        OA = (A * CA) >> 16;
    } else {
        const uint32_t w = (A * CA) >> 16, iw = kFull - w;
        OA = (((kFull - DA) * w) >> 16) + DA;
        const ExactDivide byAlpha(OA);
        auto channel = [&](uint32_t Dc, uint32_t Cc) {
            const uint32_t X = ((iw * ((Dc * DA) >> 16)) >> 16) + ((w * Cc) >> 16);
            return std::min(kFull, byAlpha(X << 16));
        };
        O0 = channel(T[0], C0);
        O1 = channel(T[1], C1);
        O2 = channel(T[2], C2);
    }
    if (p.writeColour) {
        T[0] = static_cast<uint16_t>(O0);
        T[1] = static_cast<uint16_t>(O1);
        T[2] = static_cast<uint16_t>(O2);
    }
    if (!p.takesAlpha) return;
    if (p.blob && !(DA > 8191 && OA > 8191)) return;
    uint32_t a = p.alphaLevel > 0 ? p.alphaLevel : OA;
    if (!p.weightByMask && p.mask) a = std::min(a, m);
    T[3] = static_cast<uint16_t>(std::min<uint32_t>(a, kFull));
}

// The four pixels' per-lane values, and the constants of the mix.
struct Lanes {
    __m128i w, iw, empty, writeColour, alpha, C;
    __m256d bias, cap;
};

// Mixes one pixel (its four 16-bit channels in the low half of packed) with
// the lane values of pixel I (a shuffle pattern that broadcasts its lane) and
// its reciprocal rb in every lane; the result is the pixel to store.
template <int I>
__attribute__((target("avx2"), always_inline)) inline __m128i mixPixel(const Lanes& l, __m128i packed, __m256d rb) {
    const __m128i D = _mm_cvtepu16_epi32(packed);
    const __m128i DAb = _mm_shuffle_epi32(D, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i wb = _mm_shuffle_epi32(l.w, I), iwb = _mm_shuffle_epi32(l.iw, I);
    const __m128i Q = _mm_srli_epi32(_mm_mullo_epi32(D, DAb), 16);
    const __m128i X = _mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi32(iwb, Q), 16),
                                    _mm_srli_epi32(_mm_mullo_epi32(wb, l.C), 16));
    __m256d q = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(X), rb), l.bias);
    q = _mm256_min_pd(q, l.cap);  // a NaN (empty pixel, 0 / 0) takes the cap too
    __m128i O = _mm256_cvttpd_epi32(q);
    O = _mm_blendv_epi8(O, l.C, _mm_shuffle_epi32(l.empty, I));
    const __m128i res = _mm_blendv_epi8(D, O, _mm_shuffle_epi32(l.writeColour, I));
    return _mm_blend_epi32(res, _mm_shuffle_epi32(l.alpha, I), 0x8);
}

// Four pixels at a time. Weights, alphas and reciprocals are held one pixel
// a lane; each pixel's channels are mixed in a vector of their own. The
// reciprocal and the quotients take the same double steps as ExactDivide (no
// fused multiply-add here), so the bytes are those of the plain form.
__attribute__((target("avx2"))) void plainRunAvx2(const PlainRun& p) {
    const __m128i full = _mm_set1_epi32(static_cast<int>(kFull));
    const __m128i zero = _mm_setzero_si128();
    const __m128i scale = _mm_set1_epi32(static_cast<int>(p.scale));
    const __m128i CA = _mm_set1_epi32(static_cast<int>(p.colour[3]));
    const __m128i Cv = _mm_setr_epi32(static_cast<int>(p.colour[0]), static_cast<int>(p.colour[1]),
                                      static_cast<int>(p.colour[2]), static_cast<int>(p.colour[3]));
    const __m128i level = _mm_set1_epi32(static_cast<int>(p.alphaLevel));
    const __m128i blobFloor = _mm_set1_epi32(8191);
    const __m256d one = _mm256_set1_pd(1.0), shift16 = _mm256_set1_pd(65536.0);
    const __m256d bias = _mm256_set1_pd(0x1p-17), cap = _mm256_set1_pd(65535.0);
    const __m128i colourOn = p.writeColour ? _mm_set1_epi32(-1) : zero;
    const bool capByMask = !p.weightByMask && p.mask;
    int32_t x = p.x0;
    for (; x + 4 <= p.x1; x += 4) {
        const int32_t* c = p.cols + x;
        __m128i A = _mm_setr_epi32(p.tipRow[c[0]], p.tipRow[c[1]], p.tipRow[c[2]], p.tipRow[c[3]]);
        A = _mm_srli_epi32(_mm_mullo_epi32(A, scale), 7);
        __m128i m = full;
        if (p.mask) {
            m = _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.mask + x)));
            if (p.weightByMask) {
                const __m128i thinned = _mm_srli_epi32(_mm_mullo_epi32(m, A), 16);
                A = _mm_blendv_epi8(thinned, A, _mm_cmpeq_epi32(m, full));
            }
        }
        const __m128i live = _mm_xor_si128(_mm_cmpeq_epi32(A, zero), _mm_set1_epi32(-1));
        if (_mm_testz_si128(live, live)) continue;

        uint16_t* T = p.row + static_cast<int64_t>(x) * 4;
        const __m128i t01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T));
        const __m128i t23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T + 8));
        // Alphas of the four pixels, one a lane.
        const __m128i a01 = _mm_shuffle_epi32(_mm_srli_epi64(t01, 48), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i a23 = _mm_shuffle_epi32(_mm_srli_epi64(t23, 48), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i DA = _mm_unpacklo_epi64(a01, a23);
        const __m128i w = _mm_srli_epi32(_mm_mullo_epi32(A, CA), 16);
        const __m128i iw = _mm_sub_epi32(full, w);
        const __m128i over = _mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi32(_mm_sub_epi32(full, DA), w), 16), DA);
        const __m128i empty = _mm_cmpeq_epi32(DA, zero);
        const __m128i OA = _mm_blendv_epi8(over, w, empty);
        // 65536 / OA per pixel (power-of-two scaling keeps each rounding).
        const __m256d r = _mm256_mul_pd(_mm256_div_pd(one, _mm256_cvtepi32_pd(over)), shift16);

        __m128i alpha = p.alphaLevel > 0 ? level : OA;
        if (capByMask) alpha = _mm_min_epu32(alpha, m);
        alpha = _mm_min_epu32(alpha, full);
        __m128i writeAlpha = p.takesAlpha ? live : zero;
        if (p.blob)
            writeAlpha = _mm_and_si128(writeAlpha, _mm_and_si128(_mm_cmpgt_epi32(DA, blobFloor),
                                                                 _mm_cmpgt_epi32(OA, blobFloor)));
        alpha = _mm_blendv_epi8(DA, alpha, writeAlpha);
        const __m128i writeColour = _mm_and_si128(live, colourOn);

        const Lanes l{w, iw, empty, writeColour, alpha, Cv, bias, cap};
        const __m128i o0 = mixPixel<0x00>(l, t01, _mm256_permute4x64_pd(r, 0x00));
        const __m128i o1 = mixPixel<0x55>(l, _mm_unpackhi_epi64(t01, t01), _mm256_permute4x64_pd(r, 0x55));
        const __m128i o2 = mixPixel<0xAA>(l, t23, _mm256_permute4x64_pd(r, 0xAA));
        const __m128i o3 = mixPixel<0xFF>(l, _mm_unpackhi_epi64(t23, t23), _mm256_permute4x64_pd(r, 0xFF));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(T), _mm_packus_epi32(o0, o1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(T + 8), _mm_packus_epi32(o2, o3));
    }
    for (; x < p.x1; ++x) plainPixel(p, x);
}

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

}  // namespace

void paintPlainRunScalar(const PlainRun& p) {
    for (int32_t x = p.x0; x < p.x1; ++x) plainPixel(p, x);
}

bool paintPlainRunWide(const PlainRun& p) {
    if (!haveAvx2()) return false;
    plainRunAvx2(p);
    return true;
}

void paintPlainRun(const PlainRun& p) {
    if (!paintPlainRunWide(p)) paintPlainRunScalar(p);
}

}  // namespace cvl
