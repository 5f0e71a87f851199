// The report in the program's bytes, from its UTF-8 text.

#include "support/report.h"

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
