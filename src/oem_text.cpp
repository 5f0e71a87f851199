#include "oem_text.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "compat/chartooem.h"

namespace {

// Whether dst lies 1 to 31 bytes past src modulo 4096. A copy front to back
// (memcpy, whichever way glibc does it) then runs some 20 times slower: each
// load has the low 12 address bits of a store just made, and the CPU holds it
// until it knows the two do not overlap. Back to front, no load follows a
// store that looks like its own.
bool copy_aliases(const char* dst, const char* src)
{
    const auto gap =
        (reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src)) % 4096;
    return gap != 0 && gap < 32;
}

// 64 bytes a step, all loaded before any is stored.
void copy_back_to_front(char* dst, const char* src, std::size_t n)
{
    while (n >= 64) {
        n -= 64;
        char v[64];
        std::memcpy(v, src + n, 64);
        std::memcpy(dst + n, v, 64);
    }
    std::memcpy(dst, src, n);
}

} // namespace

std::string to_oem(const std::string& text)
{
    const std::size_t n = text.size();
    // The result's block is taken first, so that where it lies is known before
    // the buffer is copied into it. (In this order glibc's heap rarely puts it
    // just past the buffer; in the other, it did for every n near 4096.)
    std::string oem;
    oem.reserve(n);
    // CharToOemA writes into a caller's buffer: room for every byte and the NUL.
    std::unique_ptr<char[]> buf(new char[n + 1]);
    compat::CharToOemA(text.c_str(), buf.get());
    // Up to the first NUL, where the translation stopped: the text may hold one.
    if (!copy_aliases(oem.data(), buf.get())) {
        oem.assign(buf.get());
        return oem;
    }
    // A string cannot be written past its size, hence the fill first.
    oem.resize(std::strlen(buf.get()));
    copy_back_to_front(oem.data(), buf.get(), oem.size());
    return oem;
}
