// CharToOemA's stand-in off Windows: the Windows-1251 to CP866 table, byte by
// byte, as the platform converts between two single-byte code pages.

#include "compat/chartooem.h"

#include "compat/cp1251_cp866.h"

namespace compat {

int CharToOemA(const char* src, char* dst)
{
    for (; *src != '\0'; ++src, ++dst)
        *dst = static_cast<char>(cp1251_to_cp866[static_cast<unsigned char>(*src)]);
    *dst = '\0';
    return 1;
}

} // namespace compat
