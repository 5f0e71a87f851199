// The report's way out: every write of it made to fail in turn, to find no
// room or to be interrupted, on a terminal and through a pipe; a socket whose
// write is interrupted by a stop; and a terminal whose output is held while
// it is non-blocking, waited on asleep. Standard input is /dev/null, so the
// key wait ends at once.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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
// tried again once there is room, and one interrupted (EINTR, as on a socket
// with a send timeout, stopped and continued) at once: nothing is lost.
TEST_P(Writes, OneFindingNoRoomOrInterruptedLosesNothing)
{
    const std::vector<int> writes = report_writes();
    for (const char* error : {"EAGAIN", "EINTR"}) {
        for (int n : writes) {
            SCOPED_TRACE("write " + std::to_string(n) + " failing with " + error);
            const outcome r = failing(n, error);
            ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
            EXPECT_EQ(WEXITSTATUS(r.status), 0);
            EXPECT_PRED_FORMAT2(same_report, r.out, shown());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Report, Writes, ::testing::Values(out_to::terminal, out_to::pipe),
                         [](const ::testing::TestParamInfo<out_to>& i) {
                             return std::string(i.param == out_to::terminal ? "terminal" : "pipe");
                         });

// Standard output a socket with a send timeout and no room, and the program
// stopped and continued while it waits in its write: with no handler at all,
// the write returns EINTR (or what it wrote so far), and the program writes
// the rest once there is room.
TEST(Report, ToASocketWithATimeoutStoppedInTheWriteLosesNothing)
{
    if (!emulator().empty())
        GTEST_SKIP() << "under " << emulator()[0] << ", /proc/PID/syscall shows the emulator's "
                     << "own system calls, by the host's numbers, not the program's";
    int s[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s), 0);
    const struct timeval timeout = {60, 0};
    ASSERT_EQ(setsockopt(s[1], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout), 0);
    std::string filled;
    const std::string block(4096, '.');
    ssize_t n;
    while ((n = send(s[1], block.data(), block.size(), MSG_DONTWAIT)) > 0)
        filled.append(block, 0, static_cast<std::size_t>(n));
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(s[1], 1);
        exec_merge_demo();
    }
    ASSERT_GT(pid, 0);
    close(s[1]);
    // In its first write, which waits for room.
    const std::string calls = "/proc/" + std::to_string(pid) + "/syscall";
    const std::string in_write = std::to_string(SYS_write) + " 0x1 ";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms());
    std::string call;
    while (call.rfind(in_write, 0) != 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(calls);
        std::getline(in, call);
    }
    EXPECT_EQ(call.rfind(in_write, 0), 0u) << "not waiting in a write to standard output: " << call;
    int status = no_status;
    EXPECT_EQ(kill(pid, SIGSTOP), 0);
    EXPECT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    EXPECT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(read_for(s[0], filled.size(), patience_ms()).size(), filled.size());
    EXPECT_PRED_FORMAT2(same_report, read_for(s[0], report_cp866().size(), patience_ms()),
                        report_cp866());
    close(s[0]);
    status = wait_for(pid, patience_ms());
    if (status == no_status)
        kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the interrupted write was taken for a lost report";
}

// The processor time that pid has taken so far, user and system, in
// milliseconds; -1 if /proc does not say.
long cpu_ms(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(") ");
    if (close == std::string::npos)
        return -1;
    // From the state, the third field, on: utime and stime are the 14th and 15th.
    std::istringstream fields(stat.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i)
        fields >> skip;
    long utime = 0, stime = 0;
    if (!(fields >> utime >> stime))
        return -1;
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

// Another program left the terminal's open file non-blocking, and its output
// is held (Ctrl-S): the program waits for it to go on, asleep, and writes it
// all.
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
        exec_merge_demo();
    }
    ASSERT_GT(pid, 0);
    const int early = wait_for(pid, 300);
    ASSERT_EQ(early, no_status) << "it did not wait for the terminal, and ended: " << early;
    // A wait that tried the write over and over would take a whole processor
    // for as long as the output is held; asleep in poll, it takes none.
    const long cpu = cpu_ms(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long used = cpu_ms(pid) - cpu;
    EXPECT_TRUE(cpu >= 0 && used < 100) << "it took " << used << " ms of processor time while it "
                                        << "waited 500 ms for room";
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
