#ifndef SUPPORT_CRLF_H
#define SUPPORT_CRLF_H

// Line ends as a terminal shows them and as the Windows program writes them.

#include <string>

// text with each LF made CR LF.
inline std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

#endif
