// Signals during the key wait: one that ends a process ends it, by that
// signal, with the terminal put back first; one ignored at the start stays
// ignored; a write past the file size limit (SIGXFSZ) leaves the terminal as
// it was. A new signal goes in the table of support/signals.cpp.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <tuple>

#include "support/on_terminal.h"
#include "support/pty.h"
#include "support/report.h"
#include "support/signals.h"

namespace {

// A signal during the wait: one that ends a process ends it, by that signal,
// with the terminal put back first; any other leaves it waiting. Under each
// limit on queued signals.
using signalled_case = std::tuple<signal_case, queue_limit>;

class Signalled : public OnTerminal, public ::testing::WithParamInterface<signalled_case> {};

TEST_P(Signalled, DuringTheWaitLeavesTheTerminalAsItWas)
{
    const signal_case& s = std::get<0>(GetParam());
    const std::string why = unsendable(s);
    if (!why.empty())
        GTEST_SKIP() << why;
    start_with w;
    w.sigpending = std::get<1>(GetParam()).pending;
    ASSERT_TRUE(start(w));
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, s.sig), 0);

    if (s.action == by_default::ends) {
        int status = end_status(patience_ms());
        ASSERT_NE(status, no_status) << "the signal did not end it";
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), s.sig);
        EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
    } else {
        EXPECT_EQ(end_status(300), no_status) << "the signal ended the wait";
        EXPECT_TRUE(is_raw(settings()));
        expect_key_ends_it("a");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Signalled,
    ::testing::Combine(::testing::ValuesIn(signals_that([](const signal_case& s) {
                           return s.action != by_default::stops;
                       })),
                       ::testing::ValuesIn(queue_limits())),
    [](const ::testing::TestParamInfo<signalled_case>& i) {
        const std::string& limit = std::get<1>(i.param).name;
        return std::get<0>(i.param).name + (limit.empty() ? "" : "_" + limit);
    });

// Escape alone ends the wait once the key's gap has passed with nothing
// after it, even while continues come every 20 ms, closer than the gap: its
// time runs on through them rather than starting again with each.
TEST_F(OnTerminal, EscapeAloneEndsTheWaitWhileSignalsKeepComing)
{
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    const auto until = pressed + std::chrono::milliseconds(1500);
    while (end_of(pid) == no_status && std::chrono::steady_clock::now() < until) {
        kill(pid, SIGCONT);
        next_event(20);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - pressed);
    EXPECT_LT(took.count(), 500) << "the wait went on while the signals came";
    expect_ended_by_key();
}

// A signal ignored when the program starts (nohup, a shell's background job)
// stays ignored: it does not end the wait.
class IgnoredAtStart : public OnTerminal, public ::testing::WithParamInterface<signal_case> {};

TEST_P(IgnoredAtStart, StaysIgnored)
{
    start_with w;
    w.ignored = GetParam().sig;
    ASSERT_TRUE(start(w));
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, GetParam().sig), 0);
    EXPECT_EQ(end_status(300), no_status) << "the ignored signal ended the wait";
    EXPECT_TRUE(is_raw(settings()));
    expect_key_ends_it("a");
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredAtStart,
                         ::testing::ValuesIn(signals_that([](const signal_case& s) {
                             return s.sig == SIGHUP || s.sig == SIGINT || s.sig == SIGQUIT ||
                                    s.sig == SIGTSTP || s.sig == SIGPIPE;
                         })),
                         case_name);

// The report into a file that reaches its size limit (prlimit --fsize):
// the program dies of SIGXFSZ with the terminal as it was, or, with SIGXFSZ
// ignored, waits for its key and ends with status 1.
class FileSizeLimit : public OnTerminal {
  protected:
    int file = -1;
    const std::string pad = std::string(900, '.');
    static constexpr rlim_t limit = 1024;

    void SetUp() override
    {
        OnTerminal::SetUp();
        std::string name = ::testing::TempDir() + "merge_demo_report.XXXXXX";
        file = mkstemp(&name[0]);
        ASSERT_GE(file, 0);
        unlink(name.c_str());
        fcntl(file, F_SETFD, FD_CLOEXEC);
        fcntl(file, F_SETFL, O_APPEND);
        ASSERT_EQ(write(file, pad.data(), pad.size()), static_cast<ssize_t>(pad.size()));
    }

    void TearDown() override
    {
        OnTerminal::TearDown();
        close_fd(file);
    }

    bool start(int ignored)
    {
        start_with w;
        w.out = file;
        w.fsize = limit;
        w.ignored = ignored;
        return OnTerminal::start(w);
    }

    // The file holds what was written of the report, up to the limit.
    void expect_file_filled()
    {
        std::string got(limit + 1, '\0');
        ssize_t n = pread(file, &got[0], got.size(), 0);
        ASSERT_GE(n, 0);
        got.resize(static_cast<std::size_t>(n));
        EXPECT_PRED_FORMAT2(same_report, got, pad + report_cp866().substr(0, limit - pad.size()));
    }
};

TEST_F(FileSizeLimit, KillsItWithTheTerminalAsItWas)
{
    ASSERT_TRUE(start(0));
    int status = end_status(patience_ms());
    ASSERT_NE(status, no_status) << "it did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
    EXPECT_EQ(unread_input(), "");
    expect_file_filled();
}

TEST_F(FileSizeLimit, WithSigxfszIgnoredIsAFailureAfterTheKey)
{
    ASSERT_TRUE(start(SIGXFSZ));
    ASSERT_TRUE(raw_within(patience_ms())) << "it did not wait for a key";
    EXPECT_EQ(end_status(300), no_status) << "it did not wait for a key";
    expect_key_ends_it("a", 1);
    expect_file_filled();
}

} // namespace
