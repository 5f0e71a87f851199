// The report in the program's bytes, from its UTF-8 text, and how a
// difference from it reads.

#include "support/report.h"

#include <cstdio>
#include <vector>

#include "support/iconv_ref.h"

std::string report_cp866()
{
    auto r = iconv_convert("UTF-8", "CP866", report_text);
    return r ? *r : std::string();
}

std::string report_on_screen()
{
    return crlf(report_cp866());
}

namespace {

// Where the expected text comes from, for whoever reads a failure.
const char report_file[] = "tests/support/report.txt";

// text cut at each LF, which is left out; no lines at all when it is empty.
std::vector<std::string> lines_of(const std::string& text)
{
    if (text.empty())
        return {};
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// A line as a person reads it, quoted so that its blanks show: its CP866
// decoded to UTF-8, and a byte that is not text (CR, ESC) as \xNN.
std::string readable(const std::string& line)
{
    std::string escaped;
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            escaped += hex;
        } else {
            escaped += c;
        }
    }
    const auto utf8 = iconv_convert("CP866", "UTF-8", escaped);
    return "\"" + (utf8 ? *utf8 : escaped) + "\"";
}

} // namespace

::testing::AssertionResult same_report(const char* got_expr, const char* want_expr,
                                       const std::string& got, const std::string& want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    const std::vector<std::string> g = lines_of(got);
    const std::vector<std::string> w = lines_of(want);
    auto failure = ::testing::AssertionFailure();
    failure << got_expr << " is not " << want_expr << ", made from " << report_file << " ("
            << want.size() << " bytes expected, " << got.size() << " written). Line by line, "
            << "decoded from CP866, '-' expected and '+' written:\n";
    for (std::size_t i = 0; i < g.size() || i < w.size(); ++i) {
        if (i < g.size() && i < w.size() && g[i] == w[i]) {
            failure << "  " << readable(w[i]) << "\n";
            continue;
        }
        if (i < w.size())
            failure << "- " << readable(w[i]) << "\n";
        if (i < g.size())
            failure << "+ " << readable(g[i]) << "\n";
    }
    return failure;
}
