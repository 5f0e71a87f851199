// to_oem: a message translated for the console, as the platform's CharToOemA
// (or its stand-in, compat/chartooem.h) translates it.

#include "oem_text.h"

#include <memory>

#include "compat/chartooem.h"

std::string to_oem(const std::string& text)
{
    // CharToOemA writes into a caller's buffer: room for every byte and the NUL.
    const std::size_t n = text.size();
    std::unique_ptr<char[]> buf(new char[n + 1]);
    compat::CharToOemA(text.c_str(), buf.get());
    // Up to the first NUL, where the translation stopped: the text may hold one.
    return {buf.get()};
}
