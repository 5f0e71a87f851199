// Job control during the key wait: stopped and continued, in the foreground
// and in the background, by the test's own shell; a deadly signal while the
// shell holds the terminal; a continue as the wait ends; two programs on one
// terminal.

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "compat/term_mode.h"
#include "support/on_terminal.h"
#include "support/pty.h"
#include "support/report.h"
#include "support/shell.h"
#include "support/signals.h"
#include "support/strace.h"

namespace {

// How SIGCONT comes in from the parent. A continued process goes on
// whatever its action or mask, so the wait must too.
enum class cont_as { is, ignored, blocked };

const char* cont_name(cont_as c)
{
    return c == cont_as::ignored ? "CONT_ignored" : c == cont_as::blocked ? "CONT_blocked" : "CONT";
}

void PrintTo(cont_as c, std::ostream* os)
{
    *os << "SIG" << cont_name(c);
}

using stop_case = std::tuple<signal_case, cont_as>;

// Stopped during the wait and continued: the shell puts its own settings back
// while the program is stopped, as shells do; continued, the program makes
// the terminal raw again, and one key, not echoed, ends the wait.
class StopThenContinue : public OnTerminal, public ::testing::WithParamInterface<stop_case> {};

TEST_P(StopThenContinue, TakesTheWaitUpAgain)
{
    const int sig = std::get<0>(GetParam()).sig;
    start_with w;
    if (std::get<1>(GetParam()) == cont_as::ignored)
        w.ignored = SIGCONT;
    if (std::get<1>(GetParam()) == cont_as::blocked)
        w.blocked = SIGCONT;
    ASSERT_TRUE(start(w));
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, sig), 0);
    int status = stop_status(patience_ms());
    ASSERT_NE(status, no_status) << "it did not stop";
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_EQ(WSTOPSIG(status), sig);
    if (sig == SIGTSTP) {
        EXPECT_TRUE(same_settings(before, settings())) << "stopped with the terminal raw";
    }

    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_TRUE(raw_within(patience_ms())) << "not raw again once continued";
    EXPECT_EQ(end_status(300), no_status) << "it did not go on waiting";
    expect_key_ends_it("a");
}

std::string stop_case_name(const ::testing::TestParamInfo<stop_case>& i)
{
    const cont_as c = std::get<1>(i.param);
    return std::get<0>(i.param).name + (c == cont_as::is ? "" : std::string("_") + cont_name(c));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopThenContinue,
    ::testing::Combine(::testing::ValuesIn(signals_that([](const signal_case& s) {
                           return s.action == by_default::stops;
                       })),
                       ::testing::Values(cont_as::is, cont_as::ignored, cont_as::blocked)),
    stop_case_name);

// Under a shell with job control, which takes the terminal back when the
// program stops and leaves the settings as the program left them (bash would
// put its own back and hide a fault): stopped and brought back with fg
// twice, the program hands the shell its settings at each stop and is raw
// again after each fg.
TEST_F(OnTerminal, StoppedTwiceTakesTheWaitUpEachTime)
{
    start_with w;
    w.job_control = true;
    ASSERT_TRUE(start(w));
    expect_waiting_with_report_shown();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(kill(pid, SIGTSTP), 0);
        int status = stop_status(patience_ms());
        ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
        EXPECT_TRUE(same_settings(before, settings())) << "stopped with the terminal raw";
        command(shell_command::fg);
        ASSERT_TRUE(raw_within(patience_ms())) << "not raw again after fg";
        EXPECT_EQ(end_status(300), no_status) << "it did not go on waiting";
    }
    expect_key_ends_it("a");
}

// Started on a terminal that is raw already (`stty raw -echo -iexten`), so
// that its switch changes nothing; stopped, by SIGTSTP or by SIGSTOP, which
// it cannot catch, and the terminal made cooked while it is stopped (`stty
// sane`, or a shell that resets its terminal): fg makes that one raw, and
// the key puts that one back, never the raw one of the start.
class StartedRaw : public OnTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(StartedRaw, PutsBackWhatItIsGivenAtFg)
{
    const termios cooked = before;
    termios raw = before;
    cfmakeraw(&raw); // as stty raw, with no echo and no IEXTEN
    set_terminal(raw);
    start_with w;
    w.job_control = true;
    ASSERT_TRUE(start(w));
    ASSERT_PRED_FORMAT2(same_report, shown(report_cp866().size()), report_cp866());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(kill(pid, GetParam()), 0);
        const int status = stop_status(patience_ms());
        ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &cooked), 0);
        command(shell_command::fg);
        ASSERT_TRUE(settings_within(compat::raw_from(cooked), patience_ms()))
            << "not raw from the settings it was given at fg";
    }
    ASSERT_EQ(write(master, "a", 1), 1);
    const int status = end_after_key();
    ASSERT_TRUE(status != no_status && WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(same_settings(cooked, settings())) << "the raw settings of the start came back";
}

INSTANTIATE_TEST_SUITE_P(Stops, StartedRaw, ::testing::Values(SIGTSTP, SIGSTOP),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == SIGTSTP ? "TSTP" : "STOP");
                         });

// A continue that comes while the stop's handler puts the terminal back
// (a kill -TSTP and a kill -CONT from a script, a job manager; strace
// slows each call to the terminal here, as a busy one would): the continue
// came first, so the stop is not taken, and it goes on waiting raw.
TEST_F(OnTerminal, AContinueThatComesAsItStopsKeepsItWaiting)
{
    const std::string why = strace_missing();
    if (!why.empty())
        GTEST_SKIP() << why;
    start_with w;
    w.under = strace_slowing("ioctl", 50);
    ASSERT_TRUE(start(w));
    // Slowed, it may show nothing for longer than shown() allows.
    ASSERT_PRED_FORMAT2(same_report, read_for(master, report_on_screen().size(), patience_ms()),
                        report_on_screen());
    ASSERT_TRUE(is_raw(settings()));
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    // The continue comes once the handler has put the terminal back, while
    // that call, slowed, has yet to return: sooner, before the handler,
    // the system would drop the stop instead.
    ASSERT_TRUE(settings_within(before, patience_ms()))
        << "the terminal was not put back for the stop";
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    // Then raw again, or stopped for good.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms());
    while (!is_raw(settings()) && std::chrono::steady_clock::now() < until) {
        const shell_event e = next_event(5);
        ASSERT_FALSE(e.pid == pid && WIFSTOPPED(e.status)) << "left stopped";
    }
    ASSERT_TRUE(is_raw(settings())) << "not waiting raw again";
    EXPECT_EQ(stop_status(300), no_status) << "it stopped";
    // Slowed, it takes longer after its key than end_after_key gives a
    // program that has taken its key: its end is waited for.
    ASSERT_EQ(write(master, "a", 1), 1);
    end_status(patience_ms());
    expect_ended_by_key();
}

// Stopped, then continued in the background (bg), where its read stops it
// again, once; fg takes the wait up. Stopped a second time as it is
// continued, it still stops only once.
class InTheBackground : public OnTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(InTheBackground, LeavesTheTerminalToTheShellUntilFg)
{
    start_with w;
    w.job_control = true;
    ASSERT_TRUE(start(w));
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    int status = stop_status(patience_ms());
    ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    if (GetParam() != 0) {
        ASSERT_EQ(kill(pid, GetParam()), 0);
    }
    status = stop_status(patience_ms());
    ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
    if (GetParam() == 0) {
        EXPECT_EQ(WSTOPSIG(status), SIGTTIN) << "it did not stop for input in the background";
    }
    EXPECT_EQ(stop_status(300), no_status) << "it stopped again";
    EXPECT_TRUE(same_settings(before, settings())) << "it changed the shell's settings";

    command(shell_command::fg);
    ASSERT_TRUE(raw_within(patience_ms())) << "not raw again in the foreground";
    EXPECT_EQ(end_status(300), no_status) << "it did not go on waiting";
    expect_key_ends_it("a");
}

INSTANTIATE_TEST_SUITE_P(Stops, InTheBackground, ::testing::Values(0, SIGTSTP),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0 ? "reads" : "stopped_again");
                         });

// Brought to the foreground by fg from the background, under a shell whose
// line editor has settings of its own while it holds the terminal at its
// prompt (busybox sh, fish): once fg has given the program the terminal, with
// the settings the shell gives its jobs, the program waits raw, and its key
// leaves those settings, not the line editor's. It got to the background by
// starting there (`merge_demo &`), or by Ctrl-Z while it was still writing
// the report and then bg, or by a stop during the wait and then bg.
enum class to_background { started_there, stopped_writing_the_report, stopped_waiting };

void PrintTo(to_background b, std::ostream* os)
{
    *os << static_cast<int>(b);
}

class FromTheBackground : public OnTerminal, public ::testing::WithParamInterface<to_background> {};

TEST_P(FromTheBackground, PutsBackTheSettingsTheShellGivesItInTheForeground)
{
    const to_background how = GetParam();
    start_with w;
    w.job_control = true;
    w.line_editor = true;
    w.in_background = how == to_background::started_there;
    if (how == to_background::stopped_writing_the_report) {
        // Its first write waits, as on a terminal that is slow to take it.
        ASSERT_EQ(tcflow(slave, TCOOFF), 0);
    }
    ASSERT_TRUE(start(w));
    if (how != to_background::started_there) {
        if (how == to_background::stopped_writing_the_report)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        else
            expect_waiting_with_report_shown();
        ASSERT_EQ(kill(pid, SIGTSTP), 0);
        const int status = stop_status(patience_ms());
        ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
        ASSERT_EQ(tcflow(slave, TCOON), 0);
        ASSERT_EQ(kill(pid, SIGCONT), 0); // bg
    }
    if (how != to_background::stopped_waiting) {
        ASSERT_PRED_FORMAT2(same_report, shown(report_on_screen().size()), report_on_screen());
    }
    // Its read, which stops it, follows the report at once: a program that
    // never reads is not waited for to the end of the patience.
    const int status = stop_status(patience_ms() / 10);
    ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTTIN) << "it did not stop for input in the background";
    const termios at_prompt = line_editor_settings(before);
    EXPECT_TRUE(same_settings(at_prompt, settings())) << "it changed the line editor's settings";

    command(shell_command::fg);
    ASSERT_TRUE(settings_within(compat::raw_from(before), patience_ms()))
        << "not raw, from the settings fg gave it";
    EXPECT_EQ(end_status(300), no_status) << "it did not go on waiting";
    expect_key_ends_it("a");
}

INSTANTIATE_TEST_SUITE_P(Stops, FromTheBackground,
                         ::testing::Values(to_background::started_there,
                                           to_background::stopped_writing_the_report,
                                           to_background::stopped_waiting),
                         [](const ::testing::TestParamInfo<to_background>& i) {
                             return std::string(i.param == to_background::started_there
                                                    ? "started_there"
                                                : i.param == to_background::stopped_waiting
                                                    ? "stopped_waiting"
                                                    : "stopped_writing_the_report");
                         });

// Stopped by SIGSTOP, which leaves the terminal raw under a shell that does
// not put its own settings back when a job stops (dash, and the test's own),
// continued in the background (bg), where its read stops it, then continued
// and stopped again (`kill -CONT %1; kill -TSTP %1`): it ends up stopped, for
// input or by SIGTSTP, without touching the terminal from the background
// (which would stop it for terminal output instead, and put the settings
// back under the shell); fg takes the wait up raw, and one key ends it with
// the shell's settings back.
TEST_F(OnTerminal, SigstoppedThenStoppedAgainInTheBackground)
{
    start_with w;
    w.job_control = true;
    ASSERT_TRUE(start(w));
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    int status = stop_status(patience_ms());
    ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
    const termios left = settings();
    ASSERT_EQ(kill(pid, SIGCONT), 0); // bg
    status = stop_status(patience_ms());
    ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTTIN);

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    // What jobs would show: the last change of its state. The first may be
    // slow to come; after it, none for 500 ms is the end of them.
    int last = stop_status(patience_ms());
    while ((status = stop_status(500)) != no_status)
        last = status;
    ASSERT_TRUE(last != no_status && WIFSTOPPED(last)) << last;
    EXPECT_NE(WSTOPSIG(last), SIGTTOU) << "it changed the terminal from the background";
    EXPECT_TRUE(same_settings(left, settings())) << "it changed the terminal from the background";

    command(shell_command::fg);
    ASSERT_TRUE(raw_within(patience_ms())) << "not raw again after fg";
    EXPECT_EQ(end_status(300), no_status) << "it did not go on waiting";
    expect_key_ends_it("a");
}

// With no shell that could continue it, its process group orphaned: as a
// terminal window's own command or after the shell's exec (a session's
// leader, the terminal its own), or under `setsid -w` (a session of its own,
// the terminal not its controlling one). The system discards a stop then:
// the program must go on waiting raw, and one key, not echoed, end it.
class WithNoShell : public ::testing::TestWithParam<bool> {};

TEST_P(WithNoShell, AStopTheSystemDiscardsLeavesItWaitingRaw)
{
    const bool controlling = GetParam();
    pty t;
    ASSERT_GE(t.slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(t.slave, &before), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (controlling)
            ioctl(t.slave, TIOCSCTTY, 0);
        exec_program(t.slave, start_with());
    }
    ASSERT_GT(pid, 0);
    const auto settings = [&] {
        termios now{};
        tcgetattr(t.slave, &now);
        return now;
    };
    EXPECT_PRED_FORMAT2(same_report, read_for(t.master, report_on_screen().size(), patience_ms()),
                        report_on_screen());
    for (int round = 1; round <= 2 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(same_settings(compat::raw_from(before), settings())) << "not waiting raw";
        ASSERT_EQ(kill(pid, SIGTSTP), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG | WUNTRACED), 0)
            << "it stopped or ended: " << status;
    }
    EXPECT_TRUE(same_settings(compat::raw_from(before), settings())) << "not raw after the stop";
    ASSERT_EQ(write(t.master, "a", 1), 1);
    const int status = wait_after_key(pid, t.slave);
    if (status == no_status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_NE(status, no_status) << "the key did not end the wait";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_for(t.master, 1, 100), "") << "the key was echoed";
    EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
}

INSTANTIATE_TEST_SUITE_P(Orphaned, WithNoShell, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "session_leader" : "setsid");
                         });

// A deadly signal that reaches the program while the shell holds the
// terminal (it was stopped, and perhaps continued in the background, as
// `kill %1` sends SIGTERM and SIGCONT): it dies of that signal and leaves the
// terminal to the shell; changing it from the background would stop it
// with SIGTTOU instead. Stopped by SIGSTOP it had no chance to put its
// settings back, so the terminal still holds them then.
// Where the signal finds it: still stopped; continued with bg and stopped
// again by its read; or running in the background, just continued.
enum class found { stopped, stopped_in_background, running_in_background };

struct background_case {
    const char* name;
    int stop; // how it was stopped
    found when;
};

void PrintTo(const background_case& c, std::ostream* os)
{
    *os << c.name;
}

const background_case background_cases[] = {
    {"stopped", SIGTSTP, found::stopped},
    {"stopped_by_sigstop", SIGSTOP, found::stopped},
    {"stopped_in_the_background", SIGTSTP, found::stopped_in_background},
    {"sigstopped_in_the_background", SIGSTOP, found::stopped_in_background},
    {"running_in_the_background", SIGTSTP, found::running_in_background},
    {"sigstopped_running_in_the_background", SIGSTOP, found::running_in_background},
};

class DeadlyInTheBackground : public OnTerminal,
                              public ::testing::WithParamInterface<background_case> {};

TEST_P(DeadlyInTheBackground, EndsItWithTheTerminalLeftToTheShell)
{
    const background_case& c = GetParam();
    if (c.when == found::running_in_background && !emulator().empty())
        GTEST_SKIP() << emulator()[0] << " stops the program for its read in the background "
                     << "some time after the SIGTTIN came: a SIGCONT sent meanwhile is lost, "
                     << "and it stays stopped";
    start_with w;
    w.job_control = true;
    ASSERT_TRUE(start(w));
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, c.stop), 0);
    int status = stop_status(patience_ms());
    ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
    const termios shells = settings();
    if (c.when != found::stopped) {
        ASSERT_EQ(kill(pid, SIGCONT), 0);
    }
    if (c.when == found::stopped_in_background) {
        status = stop_status(patience_ms());
        ASSERT_TRUE(status != no_status && WIFSTOPPED(status)) << status;
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0); // in case its read in the background stopped it

    // Running in the background, it may reach its read, and stop for input,
    // before the signal comes: a stop for SIGTTIN on the way is no fault.
    do
        status = stop_status(patience_ms());
    while (status != no_status && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTTIN);
    ASSERT_NE(status, no_status) << "it did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << (WIFSTOPPED(status) ? "stopped by " : "status ")
                                     << (WIFSTOPPED(status) ? WSTOPSIG(status) : status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(same_settings(shells, settings())) << "it changed the shell's settings";
}

INSTANTIATE_TEST_SUITE_P(Signals, DeadlyInTheBackground, ::testing::ValuesIn(background_cases),
                         [](const ::testing::TestParamInfo<background_case>& i) {
                             return std::string(i.param.name);
                         });

// A continue as the wait ends must not make the terminal raw again once it
// has been put back. The shell continues the program over and over, from
// another CPU where there is one, while the key arrives; in some runs a
// continue comes in at that moment.
TEST_F(OnTerminal, AContinueAsTheWaitEndsDoesNotMakeItRawAgain)
{
    for (int run = 0; run < 40 && !HasFailure(); ++run) {
        SCOPED_TRACE(run);
        if (run > 0)
            restart();
        start_with w;
        w.no_leak_check = true;
        ASSERT_TRUE(start(w));
        ASSERT_PRED_FORMAT2(same_report, shown(report_on_screen().size()), report_on_screen());
        command(shell_command::keep_continuing);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(write(master, "a", 1), 1);
        int status = end_after_key();
        ASSERT_TRUE(status != no_status && WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(same_settings(before, settings())) << "raw again after it was put back";
    }
}

// Two programs waiting on one terminal, the second started once the first
// had made it raw, so that it found the first's settings. Neither can tell
// the other's raw settings from its own, so the first to end puts the
// shell's back, and the other then reads its key once the line ends; but the
// last to end never puts raw settings back.
class TwoPrograms : public OnTerminal, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoPrograms, LeaveTheTerminalAsTheShellHadIt)
{
    const bool first_killed = GetParam();
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    command(shell_command::start_second);
    second = next_start();
    ASSERT_GT(second, 0);
    expect_waiting_with_report_shown();

    if (first_killed) {
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = end_status(patience_ms(), pid);
        ASSERT_TRUE(status != no_status && WIFSIGNALED(status)) << status;
    } else {
        ASSERT_EQ(write(master, "a", 1), 1);
        end_after_key(0);
        ASSERT_EQ(ends.size(), 1u) << "the key did not end one of them";
    }
    const std::string key = is_raw(settings()) ? "b" : "b\r";
    ASSERT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
    for (pid_t p : {pid, second}) {
        ASSERT_NE(end_after_key(p), no_status) << "the key did not end the other";
    }
    EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
}

INSTANTIATE_TEST_SUITE_P(FirstEnds, TwoPrograms, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "killed" : "by_a_key");
                         });

} // namespace
