// strace to see and to fail the program's system calls (see strace.h).

#include "support/strace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/pty.h"

// Builds the command lines that put a program under strace, and reads back the logs they leave.
// The builders only return the leading arguments and run nothing themselves. With -D the tracer is
// a separate, detached process that can still be writing when the program has ended, so
// logged_calls rereads the log until its closing line appears or patience_ms() runs out.
std::string strace_missing()
{
    // Tracing a real command tests both the installation and the permission to trace by one exit
    // status.
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        return "strace is not installed, or may not trace here";
    return "";
}

std::string log_file()
{
    // The pid keeps test processes running side by side apart; within one process the name stays
    // the same.
    return ::testing::TempDir() + "merge_demo_strace." + std::to_string(getpid()) + ".log";
}

std::vector<std::string> strace_logging(const std::string& calls, const std::string& log)
{
    return {"strace", "-D", "-o", log, "-e", "trace=" + calls};
}

std::vector<std::string> strace_failing(const std::string& syscall, int n, const std::string& error,
                                        const std::string& log)
{
    return {"strace", "-D",
            "-o",     log,
            "-e",     "trace=" + syscall,
            "-e",     "inject=" + syscall + ":error=" + error + ":when=" + std::to_string(n)};
}

std::vector<std::string> strace_slowing(const std::string& syscall, int ms)
{
    // strace takes the delay in microseconds, so 50 ms becomes 50000.
    return {"strace", "-D",
            "-o",     "/dev/null",
            "-e",     "trace=" + syscall,
            "-e",     "inject=" + syscall + ":delay_exit=" + std::to_string(ms * 1000)};
}

std::vector<std::string> logged_calls(const std::string& log)
{
    // strace writes "+++ exited with N +++" (or "killed by") last.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms());
    // Each round starts again from an empty list, so calls read from an unfinished log are not
    // counted twice.
    for (;;) {
        std::ifstream in(log);
        std::vector<std::string> calls;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("+++ ", 0) == 0)
                return calls;
            const auto paren = line.find('(');
            if (paren == std::string::npos || line.rfind("---", 0) == 0)
                continue;
            std::string call = line.substr(0, paren);
            // The first argument ends at a comma, or at the bracket if it is the only one:
            // "close(3) = 0" gives "close 3".
            const auto comma = line.find_first_of(",)", paren);
            call += " " + line.substr(paren + 1, comma - paren - 1);
            if (call.rfind("ioctl ", 0) == 0) {
                // Steps over the comma and the space to the request: "ioctl(0, TCSETS, ...)" gives
                // "ioctl 0 TCSETS".
                const auto from = comma + 2;
                call += " " + line.substr(from, line.find_first_of(",)", from) - from);
            }
            if (line.find("(INJECTED)") != std::string::npos)
                call += " injected";
            calls.push_back(call);
        }
        if (std::chrono::steady_clock::now() > end)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
