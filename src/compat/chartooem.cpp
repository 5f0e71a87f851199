#include "compat/chartooem.h"

#include <cstdint>
#include <cstring>

#include "compat/chartooem_impl.h"
#include "compat/cp1251_cp866.h"

namespace compat {

namespace {

constexpr std::uint64_t bit7 = 0x8080808080808080U;

// Eight bytes at once, for the words that Russian text is made of: ASCII stays
// as it is, А to п (0xC0 to 0xEF) lose bit 6 and р to я (0xF0 to 0xFF) lose
// bit 4, which is what the table says for them. A word holding any byte from
// 0x80 to 0xBF gives false and goes through the table byte by byte.
bool translate_word(std::uint64_t w, std::uint64_t& out)
{
    // Shifting left by k brings each byte's bit 7 - k up to its bit 7.
    const std::uint64_t high = w & bit7;
    const std::uint64_t b6 = (w << 1) & bit7;
    if ((high & ~b6) != 0)
        return false;
    const std::uint64_t from_f0 = high & b6 & (w << 2) & (w << 3);
    const std::uint64_t from_c0 = high & ~from_f0;
    out = w ^ (from_c0 >> 1) ^ (from_f0 >> 3);
    return true;
}

char translate(char c)
{
    return static_cast<char>(cp1251_to_cp866[static_cast<unsigned char>(c)]);
}

} // namespace

void translate_plain(const char* src, char* dst, std::size_t n)
{
    // Each word is read before it is written, so src and dst may be the same
    // buffer, as on Windows.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w = 0;
        std::uint64_t oem = 0;
        std::memcpy(&w, src + i, 8);
        if (translate_word(w, oem)) {
            std::memcpy(dst + i, &oem, 8);
        } else {
            for (std::size_t j = i; j < i + 8; ++j)
                dst[j] = translate(src[j]);
        }
    }
    for (; i < n; ++i)
        dst[i] = translate(src[i]);
}

std::vector<oem_path> oem_paths()
{
    std::vector<oem_path> paths{oem_path::plain};
#ifdef COMPAT_OEM_X86
    const std::vector<oem_path> vector = vector_paths();
    paths.insert(paths.end(), vector.begin(), vector.end());
#endif
    return paths;
}

// By path, in the order of oem_path. A path this build lacks is never in
// oem_paths(), and never asked for.
translator translators[] = {
    translate_plain,
#ifdef COMPAT_OEM_X86
    translate_ssse3,
    translate_avx2,
#else
    translate_plain,
    translate_plain,
#endif
};

namespace {

void convert(translator t, const char* src, char* dst)
{
    // glibc's strlen is vectorised already: finding the NUL first costs less
    // than looking for it in every vector, and lets the vector code read
    // whole vectors without ever passing the end of src.
    const std::size_t n = std::strlen(src);
    t(src, dst, n);
    dst[n] = '\0';
}

} // namespace

void char_to_oem(oem_path p, const char* src, char* dst)
{
    convert(translators[static_cast<int>(p)], src, dst);
}

oem_path oem_path_in_use()
{
    // Picked once: the CPU does not change under us.
    static const oem_path best = oem_paths().back();
    return best;
}

const char* oem_path_name(oem_path p)
{
    switch (p) {
    case oem_path::plain:
        return "plain";
    case oem_path::ssse3:
        return "ssse3";
    case oem_path::avx2:
        return "avx2";
    }
    return "unknown";
}

int CharToOemA(const char* src, char* dst)
{
    char_to_oem(oem_path_in_use(), src, dst);
    return 1;
}

} // namespace compat
