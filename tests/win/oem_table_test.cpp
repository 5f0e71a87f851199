// Holds our portable Windows-1251 to CP866 table against the platform's own
// CharToOemA, byte by byte, so that every build writes the same bytes.

#include <windows.h>

#include <cstdio>

#include "code_pages.h"
#include "compat/cp1251_cp866.h"

int main()
{
    // On any other pair of code pages the platform's table is another one.
    if (!russian_code_pages())
        return skip_code;
    int differ = 0;
    for (int b = 1; b < 256; ++b) {
        char src[2] = {static_cast<char>(b), '\0'};
        char dst[2] = {'\0', 'x'};
        CharToOemA(src, dst);
        const unsigned platform = static_cast<unsigned char>(dst[0]);
        const unsigned ours = compat::cp1251_to_cp866[b];
        if (platform != ours || dst[1] != '\0') {
            std::printf("0x%02x: platform 0x%02x, table 0x%02x\n", static_cast<unsigned>(b),
                        platform, ours);
            ++differ;
        }
    }
    std::printf("%d passed, %d failed\n", 255 - differ, differ);
    return differ == 0 ? 0 : 1;
}
