// The CharToOemA stand-in's vector paths for x86-64: the same bytes as the
// table, 16 or 32 at a time. Each function is built for its own instruction
// set and chosen at run time, so the program runs on any x86-64.

#include "compat/chartooem_impl.h"

#ifdef COMPAT_OEM_X86

#include <immintrin.h>

#include "compat/cp1251_cp866.h"

// The helpers below are built for their instruction set, as the functions
// that call them are, and inlined into them.
#define OEM_SSSE3 __attribute__((target("ssse3"), always_inline)) inline
#define OEM_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace compat {

namespace {

// Outside 0x80..0xBF the table moves all 16 bytes of a high nibble by one
// amount: ASCII by 0, А to п by 0x40, р to я by 0x10. So one 16-entry shuffle
// by high nibble gives what to subtract. The signs in 0x80..0xBF follow no
// rule: they are looked up in the table's own four rows of 16.
struct offsets {
    bool fit = true;
    unsigned char by_nibble[16] = {};
};

offsets derive()
{
    offsets o;
    for (int h = 0; h < 16; ++h) {
        if (h >= 0x8 && h <= 0xB)
            continue;
        const int first = h * 16;
        o.by_nibble[h] = static_cast<unsigned char>(first - cp1251_to_cp866[first]);
        for (int b = first; b < first + 16; ++b)
            if (static_cast<unsigned char>(b - o.by_nibble[h]) != cp1251_to_cp866[b])
                o.fit = false;
    }
    return o;
}

const offsets& table_offsets()
{
    static const offsets o = derive();
    return o;
}

const unsigned char* sign_row(std::size_t k)
{
    return cp1251_to_cp866 + 0x80 + 16 * k;
}

// --- SSSE3: 16 bytes ---

struct consts16 {
    __m128i offset;
    __m128i row[4];
};

OEM_SSSE3 consts16 tables16()
{
    consts16 k{};
    k.offset = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table_offsets().by_nibble));
    for (std::size_t r = 0; r < 4; ++r)
        k.row[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sign_row(r)));
    return k;
}

// Bytes 0x80..0xBF, read as signed, are -128..-65: below -64.
OEM_SSSE3 __m128i signs16(__m128i v)
{
    return _mm_cmplt_epi8(v, _mm_set1_epi8(-64));
}

// Right for every byte outside 0x80..0xBF.
OEM_SSSE3 __m128i letters16(__m128i v, const consts16& k)
{
    // There is no byte shift: shift 16-bit lanes and drop what crossed over.
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0f));
    return _mm_sub_epi8(v, _mm_shuffle_epi8(k.offset, hi));
}

// b where m is set, a elsewhere (SSSE3 has no byte blend).
OEM_SSSE3 __m128i pick16(__m128i m, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_andnot_si128(m, a), _mm_and_si128(m, b));
}

OEM_SSSE3 __m128i bit16(__m128i v, char bit)
{
    const __m128i b = _mm_set1_epi8(bit);
    return _mm_cmpeq_epi8(_mm_and_si128(v, b), b);
}

// Right for every byte: the letters' rule, and for the signs the table's row
// (bits 4 and 5 pick one of four) at the low nibble.
OEM_SSSE3 __m128i all16(__m128i v, const consts16& k)
{
    const __m128i lo = _mm_and_si128(v, _mm_set1_epi8(0x0f));
    const __m128i b4 = bit16(v, 0x10);
    const __m128i r89 = pick16(b4, _mm_shuffle_epi8(k.row[0], lo), _mm_shuffle_epi8(k.row[1], lo));
    const __m128i rab = pick16(b4, _mm_shuffle_epi8(k.row[2], lo), _mm_shuffle_epi8(k.row[3], lo));
    const __m128i sign = pick16(bit16(v, 0x20), r89, rab);
    return pick16(signs16(v), letters16(v, k), sign);
}

// Most vectors of Russian text hold no sign: one test spares them the rows.
OEM_SSSE3 __m128i one16(__m128i v, const consts16& k)
{
    if (_mm_movemask_epi8(signs16(v)) == 0)
        return letters16(v, k);
    return all16(v, k);
}

OEM_SSSE3 __m128i load16(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

OEM_SSSE3 void store16(char* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// --- AVX2: 32 bytes, the same steps; a shuffle works in each 16-byte half, so
// each table is there twice ---

struct consts32 {
    __m256i offset;
    __m256i row[4];
};

OEM_AVX2 consts32 tables32()
{
    consts32 k{};
    k.offset = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table_offsets().by_nibble)));
    for (std::size_t r = 0; r < 4; ++r)
        k.row[r] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sign_row(r))));
    return k;
}

OEM_AVX2 __m256i signs32(__m256i v)
{
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v);
}

OEM_AVX2 __m256i letters32(__m256i v, const consts32& k)
{
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0f));
    return _mm256_sub_epi8(v, _mm256_shuffle_epi8(k.offset, hi));
}

OEM_AVX2 __m256i all32(__m256i v, const consts32& k)
{
    const __m256i lo = _mm256_and_si256(v, _mm256_set1_epi8(0x0f));
    // A blend looks at bit 7 of each byte: shifting left by 3 (by 2) brings
    // bit 4 (bit 5) up there; what crosses from the byte below lands in bits 0..2.
    const __m256i b4 = _mm256_slli_epi16(v, 3);
    const __m256i r89 = _mm256_blendv_epi8(_mm256_shuffle_epi8(k.row[0], lo),
                                           _mm256_shuffle_epi8(k.row[1], lo), b4);
    const __m256i rab = _mm256_blendv_epi8(_mm256_shuffle_epi8(k.row[2], lo),
                                           _mm256_shuffle_epi8(k.row[3], lo), b4);
    const __m256i sign = _mm256_blendv_epi8(r89, rab, _mm256_slli_epi16(v, 2));
    return _mm256_blendv_epi8(letters32(v, k), sign, signs32(v));
}

OEM_AVX2 __m256i one32(__m256i v, const consts32& k)
{
    if (_mm256_movemask_epi8(signs32(v)) == 0)
        return letters32(v, k);
    return all32(v, k);
}

OEM_AVX2 __m256i load32(const char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

OEM_AVX2 void store32(char* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// At least 32 bytes. Kept apart from translate_avx2 so that short text does
// not pay for this one's set-up (saved registers, a stack aligned for spills).
__attribute__((target("avx2"), noinline)) void avx2_long(const char* src, char* dst, std::size_t n)
{
    const consts32 k = tables32();
    // Read first, written last, as in translate_ssse3.
    const __m256i last = one32(load32(src + n - 32), k);
    std::size_t i = 0;
    // One test for 128 bytes: their smallest signed byte is below -64 only
    // if one of them is in 0x80..0xBF.
    for (; i + 128 <= n; i += 128) {
        const __m256i v0 = load32(src + i);
        const __m256i v1 = load32(src + i + 32);
        const __m256i v2 = load32(src + i + 64);
        const __m256i v3 = load32(src + i + 96);
        const __m256i least = _mm256_min_epi8(_mm256_min_epi8(v0, v1), _mm256_min_epi8(v2, v3));
        if (_mm256_movemask_epi8(signs32(least)) == 0) {
            store32(dst + i, letters32(v0, k));
            store32(dst + i + 32, letters32(v1, k));
            store32(dst + i + 64, letters32(v2, k));
            store32(dst + i + 96, letters32(v3, k));
        } else {
            store32(dst + i, all32(v0, k));
            store32(dst + i + 32, all32(v1, k));
            store32(dst + i + 64, all32(v2, k));
            store32(dst + i + 96, all32(v3, k));
        }
    }
    for (; i + 32 < n; i += 32)
        store32(dst + i, one32(load32(src + i), k));
    store32(dst + n - 32, last);
}

} // namespace

std::vector<oem_path> vector_paths()
{
    std::vector<oem_path> paths;
    // A table of another shape would need other steps: keep to the plain path.
    if (!table_offsets().fit)
        return paths;
    // Needed when this runs before the constructors that would call it.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3"))
        paths.push_back(oem_path::ssse3);
    if (__builtin_cpu_supports("avx2"))
        paths.push_back(oem_path::avx2);
    return paths;
}

bool oem_offsets(unsigned char (&offset)[16])
{
    for (int h = 0; h < 16; ++h)
        offset[h] = table_offsets().by_nibble[h];
    return table_offsets().fit;
}

__attribute__((target("ssse3"))) void translate_ssse3(const char* src, char* dst, std::size_t n)
{
    if (n < 16) {
        translate_plain(src, dst, n);
        return;
    }
    const consts16 k = tables16();
    // The last 16 bytes, which overlap the ones before when n is not a
    // multiple of 16, are read before anything is written: translating in
    // place, they would otherwise be read already translated.
    const __m128i last = one16(load16(src + n - 16), k);
    // The messages are 24 to 35 bytes: the first 16 and the last 16 cover
    // them, or all but a few bytes in the middle.
    if (n <= 32) {
        store16(dst, one16(load16(src), k));
        store16(dst + n - 16, last);
        return;
    }
    std::size_t i = 0;
    // Russian text seldom holds a sign from 0x80..0xBF: 64 bytes without one
    // take the letters' rule alone.
    for (; i + 64 <= n; i += 64) {
        const __m128i v0 = load16(src + i);
        const __m128i v1 = load16(src + i + 16);
        const __m128i v2 = load16(src + i + 32);
        const __m128i v3 = load16(src + i + 48);
        const __m128i any = _mm_or_si128(_mm_or_si128(signs16(v0), signs16(v1)),
                                         _mm_or_si128(signs16(v2), signs16(v3)));
        if (_mm_movemask_epi8(any) == 0) {
            store16(dst + i, letters16(v0, k));
            store16(dst + i + 16, letters16(v1, k));
            store16(dst + i + 32, letters16(v2, k));
            store16(dst + i + 48, letters16(v3, k));
        } else {
            store16(dst + i, all16(v0, k));
            store16(dst + i + 16, all16(v1, k));
            store16(dst + i + 32, all16(v2, k));
            store16(dst + i + 48, all16(v3, k));
        }
    }
    for (; i + 16 < n; i += 16)
        store16(dst + i, one16(load16(src + i), k));
    store16(dst + n - 16, last);
}

__attribute__((target("avx2"))) void translate_avx2(const char* src, char* dst, std::size_t n)
{
    if (n < 32)
        translate_ssse3(src, dst, n);
    else
        avx2_long(src, dst, n);
}

} // namespace compat

#undef OEM_SSSE3
#undef OEM_AVX2

#endif
