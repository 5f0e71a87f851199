// The translations held against each other, byte by byte, on any system:
// - the platform's CharToOemA against the platform's conversion from the
//   system's ANSI code page to its OEM one, with which the report test works
//   out the bytes the program must write on that system;
// - our portable Windows-1251 to CP866 table, which the other builds use,
//   against the platform's conversion between those two code pages, named
//   (every Windows has them), so that every build writes the same bytes.

#include <windows.h>

#include <cstdio>
#include <string>

#include "code_pages.h"
#include "compat/cp1251_cp866.h"

namespace {

std::string byte(unsigned b)
{
    return std::string(1, static_cast<char>(b));
}

// Up to the first NUL, as CharToOemA's result is read.
std::string text(const std::string& s)
{
    return s.c_str();
}

std::string char_to_oem(unsigned b)
{
    const char src[2] = {static_cast<char>(b), '\0'};
    char dst[3] = {'x', 'x', '\0'}; // a NUL left out shows as an x
    CharToOemA(src, dst);
    return dst;
}

struct table {
    const char* name;
    std::string (*translate)(unsigned b);
    std::string (*reference)(unsigned b);
};

const table tables[] = {
    {"CharToOemA against this system's code pages", char_to_oem,
     [](unsigned b) { return text(ansi_to_oem(byte(b))); }},
    {"our table against the platform's 1251 to 866",
     [](unsigned b) { return text(byte(compat::cp1251_to_cp866[b])); },
     [](unsigned b) { return text(convert(1251, 866, byte(b))); }},
};

std::string hex(const std::string& s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, " %02x", c);
        out += buf;
    }
    return out.empty() ? " (nothing)" : out;
}

} // namespace

int main()
{
    std::printf("code pages: ANSI %u, OEM %u\n", GetACP(), GetOEMCP());
    int passed = 0, failed = 0;
    for (const table& t : tables) {
        int differ = 0;
        for (unsigned b = 0; b < 256; ++b) {
            const std::string got = t.translate(b), want = t.reference(b);
            if (got != want) {
                std::printf("%s: 0x%02x gives%s, expected%s\n", t.name, b, hex(got).c_str(),
                            hex(want).c_str());
                ++differ;
            }
        }
        std::printf("%s: %s\n", t.name, differ ? "FAILED" : "all 256 bytes match");
        passed += 256 - differ;
        failed += differ;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
