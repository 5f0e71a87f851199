#ifndef CODE_PAGES_H
#define CODE_PAGES_H

// The platform's translation follows the system's code pages, and the program
// is written for a Russian Windows (ANSI 1251, OEM 866). Elsewhere it rightly
// writes other bytes, so a test that holds it to the Russian ones says why it
// cannot run and exits with skip_code, which CTest reports as skipped.

#include <windows.h>

#include <cstdio>

constexpr int skip_code = 77;

inline bool russian_code_pages()
{
    if (GetACP() == 1251 && GetOEMCP() == 866)
        return true;
    std::printf("skipped: the code pages are ANSI %u and OEM %u, not 1251 and 866\n", GetACP(),
                GetOEMCP());
    return false;
}

#endif
