#ifndef SUPPORT_REPORT_H
#define SUPPORT_REPORT_H

// The report in the bytes the program writes off Windows, from the one copy
// of its text (report.txt, as report_text in UTF-8), and the comparison that
// shows a person how what the program wrote differs from it.

#include <gtest/gtest.h>

#include <string>

#include "support/crlf.h"
#include "support/report_text.h"

// The report as the program writes it: CP866, by the C library's iconv, with
// LF line ends.
std::string report_cp866();

// The report as a terminal shows it.
std::string report_on_screen();

// Whether what the program wrote (got) is the text expected of it (want,
// made from the report). If not, the message shows both line by line as
// text, decoded from CP866 to UTF-8 with the bytes that are not text as \xNN,
// and names report.txt. For EXPECT_PRED_FORMAT2 and ASSERT_PRED_FORMAT2.
::testing::AssertionResult same_report(const char* got_expr, const char* want_expr,
                                       const std::string& got, const std::string& want);

#endif
