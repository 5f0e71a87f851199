#include "oem_text.h"

#include <memory>

#include "compat/chartooem.h"

std::string to_oem(const std::string& text)
{
    // CharToOemA writes into a caller's buffer: room for every byte and the NUL.
    std::unique_ptr<char[]> buf(new char[text.size() + 1]);
    compat::CharToOemA(text.c_str(), buf.get());
    std::string oem(buf.get());
    return oem;
}
