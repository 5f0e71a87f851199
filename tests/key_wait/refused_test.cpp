// The key wait on a terminal that refuses one of its calls, once (strace
// makes it fail, as a hang-up, a sandbox or a signal can): what can be tried
// again is, and the terminal is never left raw.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/on_terminal.h"
#include "support/pty.h"
#include "support/report.h"
#include "support/strace.h"

namespace {

// Which of the wait's calls to the terminal fails, found in a trace of a
// run where none did.
enum class call {
    the_switch,       // making it raw
    after_the_switch, // any look at it after that, before the key
    put_back_look,    // reading it to put it back
    put_back,         // putting it back
};

struct refusal {
    const char* name;
    call which;
    const char* error;
    bool raw; // whether it still waits raw
};

void PrintTo(const refusal& r, std::ostream* os)
{
    *os << r.name;
}

const refusal refusals[] = {
    {"switch_refused", call::the_switch, "EIO", false},
    {"switch_interrupted", call::the_switch, "EINTR", true},
    {"look_after_the_switch_fails", call::after_the_switch, "EIO", true},
    {"put_back_look_interrupted", call::put_back_look, "EINTR", true},
    {"put_back_look_fails", call::put_back_look, "EIO", true},
    {"put_back_interrupted", call::put_back, "EINTR", true},
    {"put_back_busy", call::put_back, "EAGAIN", true},
};

bool is(const std::string& logged, const char* request)
{
    return logged.find(request) != std::string::npos;
}

class Refused : public OnTerminal, public ::testing::WithParamInterface<refusal> {
  protected:
    void SetUp() override
    {
        OnTerminal::SetUp();
        const std::string why = strace_missing();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // One run to its key, with every ioctl logged: the numbers of the calls
    // that the rows fail (from 1, in strace's count), each a list.
    std::vector<int> calls_of(call which)
    {
        const std::string log = log_file();
        start_with w;
        w.under = strace_logging("ioctl", log);
        EXPECT_TRUE(start(w));
        expect_waiting_with_report_shown();
        expect_key_ends_it("a");
        // A run that did not end has a log that never ends either.
        const std::vector<std::string> calls =
            HasFatalFailure() ? std::vector<std::string>() : logged_calls(log);
        std::remove(log.c_str());
        restart();
        if (HasFatalFailure())
            return {};

        std::vector<int> found;
        std::size_t first_set = calls.size();
        std::size_t last_set = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (is(calls[i], "TCSETS")) {
                first_set = first_set == calls.size() ? i : first_set;
                last_set = i;
            }
        // put_back begins by asking who has the terminal.
        std::size_t put_back_begins = calls.size();
        for (std::size_t i = first_set; i < calls.size(); ++i)
            if (is(calls[i], "TIOCGPGRP")) {
                put_back_begins = i;
                break;
            }
        EXPECT_LT(put_back_begins, last_set) << "no switch and put-back in the trace";
        if (put_back_begins >= last_set)
            return found;
        const auto number = [](std::size_t i) { return static_cast<int>(i) + 1; };
        switch (which) {
        case call::the_switch:
            found.push_back(number(first_set));
            break;
        case call::after_the_switch:
            for (std::size_t i = first_set + 1; i < put_back_begins; ++i)
                found.push_back(number(i));
            break;
        case call::put_back_look:
            found.push_back(number(put_back_begins + 1));
            break;
        case call::put_back:
            found.push_back(number(last_set));
            break;
        }
        return found;
    }
};

TEST_P(Refused, NeverLeavesTheTerminalRaw)
{
    const refusal& r = GetParam();
    for (int n : calls_of(r.which)) {
        SCOPED_TRACE("ioctl " + std::to_string(n) + " failing with " + r.error);
        start_with w;
        w.under = strace_failing("ioctl", n, r.error);
        ASSERT_TRUE(start(w));
        if (r.raw) {
            expect_waiting_with_report_shown();
            expect_key_ends_it("a");
        } else {
            // Waiting on the terminal as it is: cooked, the key is echoed,
            // and read once Enter ends its line.
            ASSERT_PRED_FORMAT2(same_report, shown(report_on_screen().size()), report_on_screen());
            EXPECT_TRUE(same_settings(before, settings())) << "not waiting as the terminal was";
            EXPECT_EQ(end_status(300), no_status) << "it did not wait for a key";
            ASSERT_EQ(write(master, "a\r", 2), 2);
            const int status = end_after_key();
            ASSERT_TRUE(status != no_status && WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(same_settings(before, settings())) << "the terminal was changed";
        }
        restart();
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, Refused, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<refusal>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
