#ifndef SUPPORT_ICONV_REF_H
#define SUPPORT_ICONV_REF_H

// The C library's iconv (glibc's; on macOS, libiconv) as the reference for
// what our conversion must write.

#include <iconv.h>

#include <optional>
#include <string>
#include <vector>

// in converted from one code page to another, or nothing when iconv has no
// conversion for some byte of it.
inline std::optional<std::string> iconv_convert(const char* from, const char* to,
                                                const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string src = in;
    std::vector<char> dst(in.size() * 4 + 16);
    char* ip = src.data();
    size_t il = src.size();
    char* op = dst.data();
    size_t ol = dst.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || il != 0)
        return std::nullopt;
    return std::string(dst.data(), op);
}

#endif
