/*
 * Draws premultiplied 32-bit pixels over others row by row, choosing at run time between an
 * eight-pixel AVX2 loop, a four-pixel SSE2 loop and a one-pixel loop. sourceOver walks the rows by
 * their byte strides and hands each row to blendRowAvx2 when hasAvx2 reports support, else to
 * blendRow. The wider loop passes its leftover pixels to blendRow, which leaves its last width % 4
 * pixels to blendPixel. Every path computes the same bytes as ScopeBlend::byteMul, so a pixel's
 * result does not depend on which loop it lands in.
 */
#include "ScopeBlend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Defined only where the target attribute and __builtin_cpu_supports used below exist; the AVX2
// loop is then compiled in but run only after a check at run time.
#define NIMBREL_BLEND_AVX2 1
#endif

namespace {

inline void blendPixel(quint32 &target, quint32 source)
{
    // An alpha byte of 0xff makes the unsigned value at least 0xff000000, so the source replaces
    // the target; a zero pixel leaves the target untouched.
    if (source >= 0xff000000u)
        target = source;
    else if (source != 0)
        target = source + ScopeBlend::byteMul(target, 255 - (source >> 24));
}

void blendRow(quint32 *target, const quint32 *source, int width)
{
    int x = 0;
#if defined(__SSE2__)
    // 0x00ff00ff keeps the blue and red bytes of each pixel in the low byte of its two 16-bit
    // halves, so each product fits in 16 bits: at most 255 × 255 = 65025.
    const __m128i colorMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xff);
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + x));
        const __m128i alphas = _mm_and_si128(s, alphaMask);
        // Wholly opaque: copied; wholly clear: nothing to do.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(target + x), s);
            continue;
        }
        // Only reached when some pixel is not opaque; a group of four zero pixels changes nothing.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff)
            continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(target + x));
        // 255 - alpha of each pixel, in both 16-bit halves of it.
        __m128i a = _mm_srli_epi32(s, 24);
        a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        a = _mm_sub_epi16(full, a);
        // Green and alpha move to the low bytes of the 16-bit halves; blue and red are masked in
        // place.
        __m128i ag = _mm_srli_epi16(d, 8);
        __m128i rb = _mm_and_si128(d, colorMask);
        ag = _mm_mullo_epi16(ag, a);
        rb = _mm_mullo_epi16(rb, a);
        // The rounding of byteMul on each 16-bit lane: t + (t >> 8) + 0x80, then >> 8. For a
        // target byte of 200 under alpha 128: 200 × 127 = 25400, 25400 + 99 + 128 = 25627, and >>
        // 8 gives 100. The sum stays below 65536 (65025 + 254 + 128).
        rb = _mm_add_epi16(rb, _mm_srli_epi16(rb, 8));
        ag = _mm_add_epi16(ag, _mm_srli_epi16(ag, 8));
        rb = _mm_add_epi16(rb, half);
        ag = _mm_add_epi16(ag, half);
        rb = _mm_srli_epi16(rb, 8);
        // Green and alpha stay in the high bytes, where they belong in the pixel, so unlike red
        // and blue they need no shift back.
        ag = _mm_andnot_si128(colorMask, ag);
        // Opaque or clear lanes in a mixed group come out right too: 255 − 255 gives 0 for the
        // target, and a clear source multiplies the target by 255, which rounds back to itself
        // (200 gives 200).
        d = _mm_add_epi8(s, _mm_or_si128(ag, rb));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(target + x), d);
    }
#endif
    // The last width % 4 pixels, or the whole row without SSE2.
    for (; x < width; ++x)
        blendPixel(target[x], source[x]);
}

#if defined(NIMBREL_BLEND_AVX2)
// The same, eight pixels at a time, on processors that have AVX2.
__attribute__((target("avx2"))) void blendRowAvx2(quint32 *target, const quint32 *source, int width)
{
    int x = 0;
    const __m256i colorMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i full = _mm256_set1_epi16(0xff);
    const __m256i alphaMask = _mm256_set1_epi32(int(0xff000000u));
    for (; x + 8 <= width; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(source + x));
        const __m256i alphas = _mm256_and_si256(s, alphaMask);
        // movemask gives all 32 bits set, -1 as an int, only when all eight alphas are 0xff.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, alphaMask)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(target + x), s);
            continue;
        }
        // testz of s with itself is true only when all eight pixels are zero.
        if (_mm256_testz_si256(s, s))
            continue;
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(target + x));
        __m256i a = _mm256_srli_epi32(s, 24);
        a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        a = _mm256_sub_epi16(full, a);
        __m256i ag = _mm256_srli_epi16(d, 8);
        __m256i rb = _mm256_and_si256(d, colorMask);
        ag = _mm256_mullo_epi16(ag, a);
        rb = _mm256_mullo_epi16(rb, a);
        rb = _mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8));
        ag = _mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8));
        rb = _mm256_add_epi16(rb, half);
        ag = _mm256_add_epi16(ag, half);
        rb = _mm256_srli_epi16(rb, 8);
        ag = _mm256_andnot_si256(colorMask, ag);
        d = _mm256_add_epi8(s, _mm256_or_si256(ag, rb));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(target + x), d);
    }
    // The rest: four at a time, then one at a time.
    blendRow(target + x, source + x, width - x);
}

bool hasAvx2()
{
    // A function-local static, so the processor is queried once and its initialization is
    // thread-safe for callers on several threads.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

void ScopeBlend::sourceOver(uchar *target, qsizetype targetStride, const uchar *source,
                            qsizetype sourceStride, int width, int height)
{
    // A height of zero or less simply runs no rows.
    if (width <= 0)
        return;
#if defined(NIMBREL_BLEND_AVX2)
    if (hasAvx2()) {
        for (int y = 0; y < height; ++y) {
            // Strides are in bytes, so each row starts y × stride bytes past the first; rows need
            // not be contiguous.
            blendRowAvx2(reinterpret_cast<quint32 *>(target + y * targetStride),
                         reinterpret_cast<const quint32 *>(source + y * sourceStride), width);
        }
        return;
    }
#endif
    for (int y = 0; y < height; ++y) {
        blendRow(reinterpret_cast<quint32 *>(target + y * targetStride),
                 reinterpret_cast<const quint32 *>(source + y * sourceStride), width);
    }
}
