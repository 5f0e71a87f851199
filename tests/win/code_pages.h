#ifndef CODE_PAGES_H
#define CODE_PAGES_H

// The platform's own conversions between code pages, which the Windows tests
// take for their reference: CharToOemA converts from the system's ANSI code
// page to its OEM one, so what the program must write follows the system it
// runs on (ANSI 1251 and OEM 866 on a Russian Windows, 1252 and 437 on an
// English one).

#include <windows.h>

#include <string>

// text, in code page from, written in code page to by way of UTF-16. No flags:
// a character that code page to lacks takes its best fit, as in CharToOemA.
inline std::string convert(UINT from, UINT to, const std::string& text)
{
    if (text.empty())
        return text;
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(from, 0, text.data(), size, &wide[0], n);
    const int m = WideCharToMultiByte(to, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(to, 0, wide.data(), n, &out[0], m, nullptr, nullptr);
    return out;
}

// What CharToOemA makes of text on this system.
inline std::string ansi_to_oem(const std::string& text)
{
    return convert(CP_ACP, CP_OEMCP, text);
}

#endif
