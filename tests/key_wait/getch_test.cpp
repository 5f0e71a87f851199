// The key wait's stand-in, called in a child process whose output terminal
// the test holds stopped: what a run of the whole program cannot time.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "compat/getch.h"
#include "support/program.h"
#include "support/pty.h"
#include "support/report.h"

namespace {

// The end of the report is still buffered when the wait begins, and is
// written once the terminal is raw. When that write has to wait for a slow
// terminal and the process is stopped and continued meanwhile, the write
// goes on: all of it arrives, and the stream is still good.
TEST(KeyWait, AStopAndContinueDuringAWriteThatWaitsLosesNothing)
{
    pty in;
    pty out;
    ASSERT_GE(in.slave, 0);
    ASSERT_GE(out.slave, 0);
    // The report's last line, which has no line end.
    const std::string report = report_cp866();
    const std::string tail = report.substr(report.rfind('\n') + 1);
    // Output to this terminal waits until the test lets it go, as over a
    // stalled link.
    ASSERT_EQ(tcflow(out.slave, TCOOFF), 0);

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in.slave, 0);
        dup2(out.slave, 1);
        std::cout << tail;
        compat::_getch();
        std::cout.flush();
        _exit(std::cout ? 0 : 1);
    }
    ASSERT_GT(pid, 0);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms());
    while (!is_raw(in.slave) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(is_raw(in.slave)) << "the wait did not begin";
    // Now in the write, or soon: nothing can come out until TCOON.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int status = 0;
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    EXPECT_TRUE(WIFSTOPPED(status)) << status;
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    ASSERT_EQ(tcflow(out.slave, TCOON), 0);
    EXPECT_PRED_FORMAT2(same_report, read_for(out.master, tail.size(), patience_ms()), tail)
        << "the end of the report was lost";
    ASSERT_EQ(write(in.master, "a", 1), 1);
    status = wait_after_key(pid, in.slave);
    if (status == no_status)
        kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    ASSERT_NE(status, no_status) << "the key did not end the wait";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write failed";
}

} // namespace
