#ifndef SUPPORT_REPORT_H
#define SUPPORT_REPORT_H

// The report in the bytes the program writes off Windows, from the one copy
// of its text (report.txt, as report_text in UTF-8).

#include <string>

#include "support/crlf.h"
#include "support/report_text.h"

// The report as the program writes it: CP866, by the C library's iconv, with
// LF line ends.
std::string report_cp866();

// The report as a terminal shows it.
std::string report_on_screen();

#endif
