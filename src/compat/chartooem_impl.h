#ifndef COMPAT_CHARTOOEM_IMPL_H
#define COMPAT_CHARTOOEM_IMPL_H

// Inside the CharToOemA stand-in: the ways it can translate, so that the
// tests can hold each one to the table, whatever the CPU would pick.

#include <cstddef>
#include <vector>

// The vector paths need x86-64 and a compiler that can build a function for
// an instruction set the rest of the program is not built for.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define COMPAT_OEM_X86 1
#endif

namespace compat {

enum class oem_path {
    plain, // the table, and a 64-bit word at a time for letters
    ssse3, // 16 bytes at a time
    avx2,  // 32 bytes at a time, checked 128 at a time for signs
};

// The paths this CPU can take, plain first and the fastest last.
std::vector<oem_path> oem_paths();

// The path CharToOemA takes, picked on its first call: the widest this CPU
// has, the last of oem_paths().
oem_path oem_path_in_use();

// The path's name, as the tests and the benchmark show it.
const char* oem_path_name(oem_path p);

// What CharToOemA does, on the path asked for, which must be one of
// oem_paths(): src up to its NUL translated into dst, and the NUL.
// CharToOemA itself is char_to_oem(oem_path_in_use(), ...).
void char_to_oem(oem_path p, const char* src, char* dst);

// The translation that each path runs, indexed by oem_path, and looked up on
// every call: a test can put a translation of its own in a path's place, to
// see that it is the one CharToOemA runs.
using translator = void (*)(const char* src, char* dst, std::size_t n);
extern translator translators[3];

// The n bytes at src translated into dst, which is either src itself or
// does not overlap it.
void translate_plain(const char* src, char* dst, std::size_t n);

#ifdef COMPAT_OEM_X86
// The vector paths this CPU has, slower first.
std::vector<oem_path> vector_paths();

void translate_ssse3(const char* src, char* dst, std::size_t n);
void translate_avx2(const char* src, char* dst, std::size_t n);

// What the vector paths subtract from a byte outside 0x80..0xBF, by its high
// nibble, taken from the table; false when the table does not have that
// shape, and then the vector paths are not offered.
bool oem_offsets(unsigned char (&offset)[16]);
#endif

} // namespace compat

#endif
