// The plain dab's pixel run, plain and in AVX2 vectors.
#include "brush/dab_fast.h"

#include <immintrin.h>

#include <algorithm>

namespace cvl {

namespace {

// Blends one row of a dab over 16-bit RGBA pixels: tip and mask give a weight, the weight mixes
// the dab colour over what is there, and the locks decide which channels are stored. paintPlainRun
// tries the vector form first and falls back to the scalar loop when the processor lacks AVX2. The
// vector form takes eight pixels at a time, then four, and leaves the rest to plainPixel, so a run
// of 15 splits into 8 + 4 + 3. The three pixel paths must truncate at the same steps, so a change
// to the arithmetic of one has to be made in the others.
constexpr uint32_t kFull = 65535;

// One pixel of plain paint; the same arithmetic as the general row loop.
inline void plainPixel(const PlainRun& p, int32_t x) {
    // A tip value of 40000 with scale 64 gives 40000 * 64 >> 7 = 20000. A scale of at most 128
    // keeps the weight within 16 bits, which the 32-bit products further down rely on.
    uint32_t A = (p.tipRow[p.cols[x]] * p.scale) >> 7;
    uint32_t m = kFull;
    if (p.mask) {
        m = p.mask[x];
        // A full mask value skips the product, because 65535 * A >> 16 comes out one below A and
        // would thin paint that the mask lets through whole.
        if (p.weightByMask && m < kFull) A = (m * A) >> 16;
    }
    if (A == 0) return;
    uint16_t* T = p.row + static_cast<int64_t>(x) * 4;
    const uint32_t C0 = p.colour[0], C1 = p.colour[1], C2 = p.colour[2], CA = p.colour[3];
    const uint32_t DA = T[3];
    uint32_t O0, O1, O2, OA;
    // An empty pixel has no colour worth mixing, and its mixed alpha could be 0 as a divisor. The
    // dab colour is therefore taken unmixed and the weight becomes the alpha.
    if (DA == 0) {
        O0 = C0, O1 = C1, O2 = C2;
        OA = (A * CA) >> 16;
    } else {
        const uint32_t w = (A * CA) >> 16, iw = kFull - w;
        // The dab fills a share w of the transparency that is left, so the result is never below
        // DA. That makes it at least 1 here, as ExactDivide needs.
        OA = (((kFull - DA) * w) >> 16) + DA;
        const ExactDivide byAlpha(OA);
        auto channel = [&](uint32_t Dc, uint32_t Cc) {
            // The old channel is multiplied by its alpha before mixing, and the division by the
            // new alpha undoes that. X stays below 65536, so X << 16 fits in 32 bits.
            const uint32_t X = ((iw * ((Dc * DA) >> 16)) >> 16) + ((w * Cc) >> 16);
            // Truncation can make X equal to OA. White at A = CA = 65535 over alpha 1 gives w =
            // 65534, OA = 65533 and X = 65533, so the quotient is 65536 and would wrap to 0 in 16
            // bits without the cap.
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
    // With blob set, alpha changes only where both the old and the mixed alpha exceed 8191. The
    // colour has already been stored by then, so this test holds back alpha alone.
    if (p.blob && !(DA > 8191 && OA > 8191)) return;
    // A fixed level replaces the mixed alpha, but the blob test above still judges the mixed one.
    // A mask that did not thin the weight acts here as a ceiling on alpha instead.
    uint32_t a = p.alphaLevel > 0 ? p.alphaLevel : OA;
    if (!p.weightByMask && p.mask) a = std::min(a, m);
    T[3] = static_cast<uint16_t>(std::min<uint32_t>(a, kFull));
}

// The four pixels' per-lane values, and the constants of the mix.
struct Lanes {
    // w, iw, empty, writeColour and alpha hold one pixel per lane, while C holds the dab's four
    // channels, one per lane. mixPixel therefore broadcasts a lane of the former but uses C as it
    // stands.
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
    // Products reach nearly 2^32, so the shifts must be logical; an arithmetic shift would treat
    // the large ones as negative.
    const __m128i X = _mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi32(iwb, Q), 16),
                                    _mm_srli_epi32(_mm_mullo_epi32(wb, l.C), 16));
    // rb is already 65536 / OA, so this product stands for (X << 16) / OA in the scalar form.
    __m256d q = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(X), rb), l.bias);
    // The operand order matters: the minimum returns its second operand when either is NaN, so cap
    // has to come second.
    q = _mm256_min_pd(q, l.cap);  // a NaN (empty pixel, 0 / 0) takes the cap too
    __m128i O = _mm256_cvttpd_epi32(q);
    O = _mm_blendv_epi8(O, l.C, _mm_shuffle_epi32(l.empty, I));
    const __m128i res = _mm_blendv_epi8(D, O, _mm_shuffle_epi32(l.writeColour, I));
    // Lane 3 went through the colour mix along with the others, and that result is dropped here.
    // The alpha lane was settled by the caller and already holds the old value where alpha must
    // stay.
    return _mm_blend_epi32(res, _mm_shuffle_epi32(l.alpha, I), 0x8);
}

// One colour channel of eight pixels: the mixed value over a covered
// pixel, the colour itself over an empty one.
__attribute__((target("avx2"), always_inline)) inline __m256i mixChannel8(__m256i Dc, __m256i Cc, __m256i DA,
                                                                           __m256i w, __m256i iw, __m256i empty,
                                                                           __m256d rLo, __m256d rHi, __m256d bias,
                                                                           __m256d cap) {
    const __m256i Q = _mm256_srli_epi32(_mm256_mullo_epi32(Dc, DA), 16);
    const __m256i X = _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(iw, Q), 16),
                                       _mm256_srli_epi32(_mm256_mullo_epi32(w, Cc), 16));
    // Four doubles fill a vector, so the eight lanes are divided in two halves. rLo belongs to
    // lanes 0 to 3 and rHi to lanes 4 to 7, in the same interleaved order as X.
    __m256d qLo = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(X)), rLo), bias);
    __m256d qHi = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(X, 1)), rHi), bias);
    qLo = _mm256_min_pd(qLo, cap);  // a NaN (empty pixel, 0 / 0) takes the cap too
    qHi = _mm256_min_pd(qHi, cap);
    const __m256i O = _mm256_set_m128i(_mm256_cvttpd_epi32(qHi), _mm256_cvttpd_epi32(qLo));
    return _mm256_blendv_epi8(O, Cc, empty);
}

// Eight pixels at a time, one channel a vector: the pixels sit in the lanes
// in the order 0 4 1 5 2 6 3 7, which is how two four-pixel loads split into
// their red-green and blue-alpha halves.
__attribute__((target("avx2"))) int32_t plainRunAvx2By8(const PlainRun& p) {
    const __m256i full = _mm256_set1_epi32(static_cast<int>(kFull));
    const __m256i low16 = full;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i scale = _mm256_set1_epi32(static_cast<int>(p.scale));
    const __m256i C0 = _mm256_set1_epi32(static_cast<int>(p.colour[0]));
    const __m256i C1 = _mm256_set1_epi32(static_cast<int>(p.colour[1]));
    const __m256i C2 = _mm256_set1_epi32(static_cast<int>(p.colour[2]));
    const __m256i CA = _mm256_set1_epi32(static_cast<int>(p.colour[3]));
    const __m256i level = _mm256_set1_epi32(static_cast<int>(p.alphaLevel));
    const __m256i blobFloor = _mm256_set1_epi32(8191);
    // Tip and mask values are loaded in pixel order and must go through this permutation before
    // they meet the interleaved pixel data. Otherwise pixel 1 would get the weight of pixel 4.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256d one = _mm256_set1_pd(1.0), shift16 = _mm256_set1_pd(65536.0);
    const __m256d bias = _mm256_set1_pd(0x1p-17), cap = _mm256_set1_pd(65535.0);
    const __m256i colourOn = p.writeColour ? ones : zero;
    const __m256i alphaOn = p.takesAlpha ? ones : zero;
    const bool capByMask = !p.weightByMask && p.mask, weightByMask = p.weightByMask, blob = p.blob;
    const bool useLevel = p.alphaLevel > 0;
    const uint16_t* tip = p.tipRow;
    const int32_t* cols = p.cols;
    const uint16_t* maskRow = p.mask;
    uint16_t* row = p.row;
    const int32_t x1 = p.x1;
    int32_t x = p.x0;
    // The bound keeps the eight-wide mask load and the two pixel loads inside the run. Fewer than
    // eight pixels are left for the caller.
    for (; x + 8 <= x1; x += 8) {
        const int32_t* c = cols + x;
        // The sample columns rise strictly, so seven apart means side by side.
        __m256i A = c[7] - c[0] == 7
                        ? _mm256_permutevar8x32_epi32(
                              _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tip + c[0]))), order)
                        : _mm256_setr_epi32(tip[c[0]], tip[c[4]], tip[c[1]], tip[c[5]], tip[c[2]], tip[c[6]],
                                            tip[c[3]], tip[c[7]]);
        A = _mm256_srli_epi32(_mm256_mullo_epi32(A, scale), 7);
        __m256i m = full;
        if (maskRow) {
            m = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(maskRow + x)));
            m = _mm256_permutevar8x32_epi32(m, order);
            if (weightByMask) {
                const __m256i thinned = _mm256_srli_epi32(_mm256_mullo_epi32(m, A), 16);
                // Lanes with a full mask keep the unthinned weight, matching the m < kFull test in
                // plainPixel.
                A = _mm256_blendv_epi8(thinned, A, _mm256_cmpeq_epi32(m, full));
            }
        }
        const __m256i live = _mm256_xor_si256(_mm256_cmpeq_epi32(A, zero), ones);
        // A block with no weight at all is left unwritten. A block with some weight is stored
        // whole, so its weightless pixels are written back with their old values.
        if (_mm256_testz_si256(live, live)) continue;

        uint16_t* T = row + static_cast<int64_t>(x) * 4;
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(T));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(T + 16));
        // Shifting v1 up by 32 bits moves its red-green pairs into the odd lanes, where the blend
        // picks them. The result is RG0 RG4 RG1 RG5 and so on.
        const __m256i RG = _mm256_blend_epi32(v0, _mm256_slli_epi64(v1, 32), 0xAA);
        const __m256i BA = _mm256_blend_epi32(_mm256_srli_epi64(v0, 32), v1, 0xAA);
        const __m256i D0 = _mm256_and_si256(RG, low16), D1 = _mm256_srli_epi32(RG, 16);
        const __m256i D2 = _mm256_and_si256(BA, low16), DA = _mm256_srli_epi32(BA, 16);

        const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(A, CA), 16);
        const __m256i iw = _mm256_sub_epi32(full, w);
        const __m256i over =
            _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(full, DA), w), 16), DA);
        const __m256i empty = _mm256_cmpeq_epi32(DA, zero);
        // For DA = 0 the general formula gives (65535 * w) >> 16, which is w - 1 for any w above
        // 0. The blend puts back w itself, as the scalar branch has it.
        const __m256i OA = _mm256_blendv_epi8(over, w, empty);
        const __m128i overLo = _mm256_castsi256_si128(over), overHi = _mm256_extracti128_si256(over, 1);
        // The divisor is over rather than OA. It can be 0 only in an empty lane, and mixChannel8
        // replaces the quotient there with the dab colour.
        const __m256d rLo = _mm256_mul_pd(_mm256_div_pd(one, _mm256_cvtepi32_pd(overLo)), shift16);
        const __m256d rHi = _mm256_mul_pd(_mm256_div_pd(one, _mm256_cvtepi32_pd(overHi)), shift16);

        const __m256i writeColour = _mm256_and_si256(live, colourOn);
        __m256i O0 = D0, O1 = D1, O2 = D2;
        if (!_mm256_testz_si256(writeColour, writeColour)) {
            O0 = _mm256_blendv_epi8(D0, mixChannel8(D0, C0, DA, w, iw, empty, rLo, rHi, bias, cap), writeColour);
            O1 = _mm256_blendv_epi8(D1, mixChannel8(D1, C1, DA, w, iw, empty, rLo, rHi, bias, cap), writeColour);
            O2 = _mm256_blendv_epi8(D2, mixChannel8(D2, C2, DA, w, iw, empty, rLo, rHi, bias, cap), writeColour);
        }
        __m256i alpha = useLevel ? level : OA;
        if (capByMask) alpha = _mm256_min_epu32(alpha, m);
        // A level above 65535 has to be cut before the alpha is shifted up by 16 bits, or its high
        // bits would be lost and a wrong alpha stored.
        alpha = _mm256_min_epu32(alpha, full);
        __m256i writeAlpha = _mm256_and_si256(live, alphaOn);
        if (blob)
            writeAlpha = _mm256_and_si256(writeAlpha, _mm256_and_si256(_mm256_cmpgt_epi32(DA, blobFloor),
                                                                       _mm256_cmpgt_epi32(OA, blobFloor)));
        alpha = _mm256_blendv_epi8(DA, alpha, writeAlpha);

        // Joining two channels with OR needs both to fit in 16 bits. The cap ensures that for
        // mixed values, and the entries of colour must keep to it themselves.
        const __m256i rg = _mm256_or_si256(O0, _mm256_slli_epi32(O1, 16));
        const __m256i ba = _mm256_or_si256(O2, _mm256_slli_epi32(alpha, 16));
        // This undoes the earlier split: the even lanes of rg and ba rebuild pixels 0 to 3, the
        // odd lanes pixels 4 to 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(T), _mm256_blend_epi32(rg, _mm256_slli_epi64(ba, 32), 0xAA));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(T + 16),
                            _mm256_blend_epi32(_mm256_srli_epi64(rg, 32), ba, 0xAA));
    }
    return x;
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
    // The return value is the first pixel not yet handled, so at most seven remain and the loop
    // below runs once or not at all.
    int32_t x = plainRunAvx2By8(p);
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
        // Each half holds two alphas in its low lanes, so joining the low halves gives the alphas
        // of pixels 0 to 3 in order.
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
        // The pack at the end reads its lanes as signed, so a level of 2^31 or more would be
        // stored as 0. The unsigned minimum turns it into 65535 first.
        alpha = _mm_min_epu32(alpha, full);
        __m128i writeAlpha = p.takesAlpha ? live : zero;
        if (p.blob)
            writeAlpha = _mm_and_si128(writeAlpha, _mm_and_si128(_mm_cmpgt_epi32(DA, blobFloor),
                                                                 _mm_cmpgt_epi32(OA, blobFloor)));
        alpha = _mm_blendv_epi8(DA, alpha, writeAlpha);
        const __m128i writeColour = _mm_and_si128(live, colourOn);

        const Lanes l{w, iw, empty, writeColour, alpha, Cv, bias, cap};
        const __m128i o0 = mixPixel<0x00>(l, t01, _mm256_permute4x64_pd(r, 0x00));
        // mixPixel widens the low half of its input, so the second pixel of a pair is moved down
        // first. The pattern 0x55 repeats lane 1 in both the integer shuffles and the reciprocal
        // permute.
        const __m128i o1 = mixPixel<0x55>(l, _mm_unpackhi_epi64(t01, t01), _mm256_permute4x64_pd(r, 0x55));
        const __m128i o2 = mixPixel<0xAA>(l, t23, _mm256_permute4x64_pd(r, 0xAA));
        const __m128i o3 = mixPixel<0xFF>(l, _mm_unpackhi_epi64(t23, t23), _mm256_permute4x64_pd(r, 0xFF));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(T), _mm_packus_epi32(o0, o1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(T + 8), _mm_packus_epi32(o2, o3));
    }
    for (; x < p.x1; ++x) plainPixel(p, x);
}

// The processor is asked once, on the first call, and the answer is kept. The AVX2 functions carry
// their own target attribute and may run only after this check succeeds.
bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

}  // namespace

void paintPlainRunScalar(const PlainRun& p) {
    for (int32_t x = p.x0; x < p.x1; ++x) plainPixel(p, x);
}

// A false result means that no pixel was touched, so the caller can paint the same run in another
// way without applying the dab twice.
bool paintPlainRunWide(const PlainRun& p) {
    if (!haveAvx2()) return false;
    plainRunAvx2(p);
    return true;
}

void paintPlainRun(const PlainRun& p) {
    if (!paintPlainRunWide(p)) paintPlainRunScalar(p);
}

}  // namespace cvl
