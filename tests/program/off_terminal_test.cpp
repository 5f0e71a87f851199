// The program off a terminal, as a script or a pipe meets it: its report's
// bytes, an output it cannot write, and an input left non-blocking.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>

#include "support/program.h"
#include "support/pty.h"
#include "support/report.h"

namespace {

// The report, byte for byte, whatever the input gives the wait.
TEST(Report, OffATerminalIsWrittenWholeAndEndsOnItsOwn)
{
    const std::string want = report_cp866();
    for (in_from in : {in_from::null, in_from::pipe_with_key, in_from::closed}) {
        SCOPED_TRACE(static_cast<int>(in));
        outcome r = run_program(in, out_to::pipe);
        EXPECT_PRED_FORMAT2(same_report, r.out, want);
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 0);
    }
}

} // namespace

// Found by GoogleTest beside out_to, which support/program.h declares.
void PrintTo(out_to o, std::ostream* os)
{
    *os << (o == out_to::full ? "/dev/full" : o == out_to::closed ? "closed" : "a pipe");
}

namespace {

// A full device, or no standard output at all.
class Unwritable : public ::testing::TestWithParam<out_to> {};

TEST_P(Unwritable, ReportIsAFailure)
{
    // Where there is no full device (macOS), the test would open nothing and
    // pass as the closed case.
    if (GetParam() == out_to::full && access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "this system has no /dev/full";
    outcome r = run_program(in_from::null, GetParam());
    ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
}

INSTANTIATE_TEST_SUITE_P(Report, Unwritable, ::testing::Values(out_to::full, out_to::closed),
                         [](const ::testing::TestParamInfo<out_to>& i) {
                             return std::string(i.param == out_to::full ? "full_device" : "closed");
                         });

// A pipe left non-blocking by whoever made it: the program waits for the byte
// or the end of the input all the same, and leaves the pipe's flags alone.
class NonBlockingPipe : public ::testing::TestWithParam<bool> {};

TEST_P(NonBlockingPipe, IsWaitedOn)
{
    const bool with_key = GetParam();
    int inp[2], outp[2];
    ASSERT_TRUE(make_pipe(inp) && make_pipe(outp));
    const int flags = fcntl(inp[0], F_GETFL) | O_NONBLOCK;
    ASSERT_EQ(fcntl(inp[0], F_SETFL, flags), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inp[0], 0);
        dup2(outp[1], 1);
        exec_merge_demo();
    }
    ASSERT_GT(pid, 0);
    close(outp[1]);
    const std::string want = report_cp866();
    EXPECT_PRED_FORMAT2(same_report, read_for(outp[0], want.size(), patience_ms()), want);
    EXPECT_EQ(wait_for(pid, 300), no_status) << "it did not wait for its input";
    if (with_key) {
        EXPECT_EQ(write(inp[1], "x", 1), 1);
    }
    close(inp[1]);
    int status = wait_for(pid, patience_ms());
    if (status == no_status)
        kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fcntl(inp[0], F_GETFL), flags) << "the pipe's flags were changed";
    close(inp[0]);
    close(outp[0]);
}

INSTANTIATE_TEST_SUITE_P(Input, NonBlockingPipe, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "key" : "end_of_input");
                         });

} // namespace
