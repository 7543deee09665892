/*
 * Searches UTF-16 text for three "<" in a row, in blocks where the processor allows it. On x86-64
 * find takes AVX2 when present and SSE2 otherwise; elsewhere it runs the plain loop. The vector
 * forms compare a block with "<" at offsets 0, 1 and 2 and combine the results, then hand the tail
 * to scalar, which also supplies their -1.
 */
#include "MarkerOpeningScan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace MarkerOpeningScan {

qsizetype scalar(QStringView text, qsizetype from)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    // A negative from starts at 0, and one past the end never enters the loop. The bound keeps
    // data[i + 2] inside the text.
    for (qsizetype i = std::max<qsizetype>(0, from); i + 3 <= size; ++i) {
        if (data[i] == u'<' && data[i + 1] == u'<' && data[i + 2] == u'<')
            return i;
    }
    return -1;
}

#if defined(__x86_64__)

bool hasSse2()
{
    // SSE2 belongs to the x86-64 baseline, so there is nothing to ask at run time.
    return true;
}

// Eight characters a step: a "<" anywhere in the step, then whether three in
// a row start there.
qsizetype sse2(QStringView text, qsizetype from)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = std::max<qsizetype>(0, from);
    const __m128i angle = _mm_set1_epi16(short(u'<'));
    // The third load reads up to data[i + 9], so 10 characters must remain although a step
    // advances by 8. A run that crosses into the next step is still found.
    for (; i + 10 <= size; i += 8) {
        const __m128i first = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)), angle);
        if (_mm_movemask_epi8(first) == 0)
            continue;
        const __m128i second = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 1)), angle);
        const __m128i third = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + 2)), angle);
        const int mask = _mm_movemask_epi8(_mm_and_si128(first, _mm_and_si128(second, third)));
        // The mask holds two bits per character, hence the halving: a run at i + 3 sets bits 6 and
        // 7, ctz gives 6 and the result is i + 3.
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
    // Starts before i are ruled out by now, so only the tail is left.
    return scalar(text, i);
}

bool hasAvx2()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// Sixteen characters a step, the same way.
__attribute__((target("avx2"))) qsizetype avx2(QStringView text, qsizetype from)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = std::max<qsizetype>(0, from);
    const __m256i angle = _mm256_set1_epi16(short(u'<'));
    // The third load ends at data[i + 17], hence 18.
    for (; i + 18 <= size; i += 16) {
        const __m256i first = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i)), angle);
        // testz is true when no bit is set, that is, when no opening can start in this step.
        if (_mm256_testz_si256(first, first))
            continue;
        const __m256i second = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 1)), angle);
        const __m256i third = _mm256_cmpeq_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 2)), angle);
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(first, _mm256_and_si256(second, third))));
        if (mask != 0)
            return i + __builtin_ctz(mask) / 2;
    }
    return scalar(text, i);
}

qsizetype find(QStringView text, qsizetype from)
{
    return hasAvx2() ? avx2(text, from) : sse2(text, from);
}

#else

bool hasSse2()
{
    return false;
}

qsizetype sse2(QStringView text, qsizetype from)
{
    return scalar(text, from);
}

bool hasAvx2()
{
    return false;
}

qsizetype avx2(QStringView text, qsizetype from)
{
    return scalar(text, from);
}

qsizetype find(QStringView text, qsizetype from)
{
    return scalar(text, from);
}

#endif

} // namespace MarkerOpeningScan
