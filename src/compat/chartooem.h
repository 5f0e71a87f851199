#ifndef COMPAT_CHARTOOEM_H
#define COMPAT_CHARTOOEM_H

// CharToOemA(src, dst): translates the NUL-terminated src from the ANSI code
// page into the OEM code page, into dst, which has room for it and its NUL.
// Windows has it in user32; elsewhere we bring a stand-in for the Cyrillic
// pair, Windows-1251 to CP866, that writes the same bytes.

#ifdef _WIN32
#include <windows.h>
namespace compat {
using ::CharToOemA;
}
#else
namespace compat {
int CharToOemA(const char* src, char* dst);
}
#endif

#endif
