#include "oem_text.h"

#include <memory>

#include "compat/chartooem.h"

std::string to_oem(const std::string& text)
{
    const std::size_t n = text.size();
    // The result's block is taken before the buffer's, so that glibc's heap
    // puts it below the buffer. Taken after, it lies 16 bytes past the buffer
    // modulo 4096 whenever n is within 8 of a multiple of 4096, and the copy
    // out of the buffer then runs some 20 times slower: each load waits on a
    // store whose address has the same low 12 bits. In this order the same
    // placement comes back only for n from 4056 to 4071 modulo 4096.
    std::string oem;
    oem.reserve(n);
    // CharToOemA writes into a caller's buffer: room for every byte and the NUL.
    std::unique_ptr<char[]> buf(new char[n + 1]);
    compat::CharToOemA(text.c_str(), buf.get());
    // Up to the first NUL, where the translation stopped: the text may hold one.
    oem.assign(buf.get());
    return oem;
}
