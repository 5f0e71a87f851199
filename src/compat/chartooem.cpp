#include "compat/chartooem.h"

#include "compat/cp1251_cp866.h"

namespace compat {

int CharToOemA(const char* src, char* dst)
{
    // Byte by byte, so src and dst may be the same buffer, as on Windows.
    for (; *src != '\0'; ++src, ++dst)
        *dst = static_cast<char>(cp1251_to_cp866[static_cast<unsigned char>(*src)]);
    *dst = '\0';
    return 1;
}

} // namespace compat
