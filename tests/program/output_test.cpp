// The report's way out: every write of it made to fail in turn, or to find
// no room, on a terminal and through a pipe; and a terminal whose output is
// held while it is non-blocking. Standard input is /dev/null, so the key
// wait ends at once.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/pty.h"
#include "support/report.h"
#include "support/strace.h"

namespace {

class Writes : public ::testing::TestWithParam<out_to> {
  protected:
    void SetUp() override
    {
        const std::string why = strace_missing();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // The report as this output shows it.
    std::string shown() const
    {
        return GetParam() == out_to::terminal ? report_on_screen() : report_cp866();
    }

    // The report's writes among the program's (a sanitizer writes too),
    // numbered from 1 as strace counts them: seven on a terminal, a line at
    // a time; fewer through a pipe.
    std::vector<int> report_writes()
    {
        const std::string log = log_file();
        const outcome r = run_program(in_from::null, GetParam(), strace_logging("write", log));
        EXPECT_PRED_FORMAT2(same_report, r.out, shown()) << "not the report, under strace";
        std::vector<int> found;
        int n = 0;
        for (const std::string& call : logged_calls(log)) {
            n += call.rfind("write ", 0) == 0 ? 1 : 0;
            if (call == "write 1")
                found.push_back(n);
        }
        std::remove(log.c_str());
        EXPECT_FALSE(found.empty()) << "no write of the report was traced";
        return found;
    }

    // The program with its n-th write failing with error, and that it was a
    // write of the report.
    outcome failing(int n, const char* error)
    {
        const std::string log = log_file();
        const outcome r =
            run_program(in_from::null, GetParam(), strace_failing("write", n, error, log));
        int failed = 0;
        for (const std::string& call : logged_calls(log))
            failed += call == "write 1 injected" ? 1 : 0;
        std::remove(log.c_str());
        EXPECT_EQ(failed, 1) << "no write of the report failed";
        return r;
    }
};

// A write that fails (a hang-up gives EIO) loses what it held: the program
// must say so, whichever write it was.
TEST_P(Writes, AnyOneFailingIsAFailure)
{
    for (int n : report_writes()) {
        SCOPED_TRACE("write " + std::to_string(n) + " failing");
        const outcome r = failing(n, "EIO");
        ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 1);
        EXPECT_LT(r.out.size(), shown().size());
    }
}

// A write that finds no room (EAGAIN, as on an output left non-blocking) is
// tried again once there is room: nothing is lost.
TEST_P(Writes, OneFindingNoRoomLosesNothing)
{
    for (int n : report_writes()) {
        SCOPED_TRACE("write " + std::to_string(n) + " finding no room");
        const outcome r = failing(n, "EAGAIN");
        ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 0);
        EXPECT_PRED_FORMAT2(same_report, r.out, shown());
    }
}

INSTANTIATE_TEST_SUITE_P(Report, Writes, ::testing::Values(out_to::terminal, out_to::pipe),
                         [](const ::testing::TestParamInfo<out_to>& i) {
                             return std::string(i.param == out_to::terminal ? "terminal" : "pipe");
                         });

// Another program left the terminal's open file non-blocking, and its output
// is held (Ctrl-S): the program waits for it to go on, and writes it all.
TEST(Report, ToAHeldNonBlockingTerminalWaitsAndLosesNothing)
{
    pty t;
    ASSERT_GE(t.slave, 0);
    ASSERT_EQ(fcntl(t.slave, F_SETFL, fcntl(t.slave, F_GETFL) | O_NONBLOCK), 0);
    ASSERT_EQ(tcflow(t.slave, TCOOFF), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(t.slave, 1);
        execl(merge_demo_path, merge_demo_path, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const int early = wait_for(pid, 300);
    ASSERT_EQ(early, no_status) << "it did not wait for the terminal, and ended: " << early;
    ASSERT_EQ(tcflow(t.slave, TCOON), 0);
    close_fd(t.slave); // so that the master reads the end once the program ends
    EXPECT_PRED_FORMAT2(same_report, read_for(t.master, report_on_screen().size(), patience_ms()),
                        report_on_screen());
    int status = wait_for(pid, patience_ms());
    if (status == no_status)
        kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
