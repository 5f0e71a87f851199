// The program as its users meet it: run, its bytes read back, a key pressed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "iconv_ref.h"
#include "report_text.h"

namespace {

// The report in the bytes the program writes.
std::string expected_report()
{
    auto r = iconv_convert("UTF-8", "CP866", report_text);
    return r ? *r : std::string();
}

// fd, moved out of the way of 0, 1 and 2 before they are set up.
int lifted(int fd)
{
    return fd < 0 ? fd : fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

void close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

std::string read_all(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// Waits up to ms for pid to end; its wait status, or -1 while it still runs.
int wait_for(pid_t pid, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// ---- Off a terminal ----

enum class in_from { null, pipe_with_key, closed };
enum class out_to { pipe, full, closed };

struct outcome {
    int status = -1;
    std::string out;
    std::string err;
};

outcome run(in_from in, out_to out)
{
    int inp[2], outp[2], errp[2];
    if (pipe2(inp, O_CLOEXEC) || pipe2(outp, O_CLOEXEC) || pipe2(errp, O_CLOEXEC))
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        int src_in = lifted(in == in_from::null            ? open("/dev/null", O_RDONLY)
                            : in == in_from::pipe_with_key ? inp[0]
                                                           : -1);
        int src_out = lifted(out == out_to::full   ? open("/dev/full", O_WRONLY)
                             : out == out_to::pipe ? outp[1]
                                                   : -1);
        int src_err = lifted(errp[1]);
        if (src_in < 0)
            close(0);
        else
            dup2(src_in, 0);
        if (src_out < 0)
            close(1);
        else
            dup2(src_out, 1);
        dup2(src_err, 2);
        execl(MERGE_DEMO, MERGE_DEMO, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(inp[0]);
    close(outp[1]);
    close(errp[1]);
    if (in == in_from::pipe_with_key && write(inp[1], "x", 1) != 1)
        ADD_FAILURE() << "could not write the key";
    close(inp[1]);
    outcome r;
    r.out = read_all(outp[0]);
    r.err = read_all(errp[0]);
    close(outp[0]);
    close(errp[0]);
    r.status = wait_for(pid, 10000);
    if (r.status == -1)
        kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    return r;
}

TEST(Report, IsTheDocumentedBytes)
{
    EXPECT_EQ(expected_report().size(), 206u);
}

TEST(Report, OffATerminalIsWrittenWholeAndEndsOnItsOwn)
{
    const std::string want = expected_report();
    for (in_from in : {in_from::null, in_from::pipe_with_key, in_from::closed}) {
        SCOPED_TRACE(static_cast<int>(in));
        outcome r = run(in, out_to::pipe);
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 0);
    }
}

TEST(Report, ThatCannotBeWrittenIsAFailure)
{
    for (out_to out : {out_to::full, out_to::closed}) {
        SCOPED_TRACE(static_cast<int>(out));
        outcome r = run(in_from::null, out);
        ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 1);
    }
}

// ---- On a terminal ----

bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The program on a pseudo-terminal of its own, as its controlling terminal.
class OnTerminal : public ::testing::Test {
  protected:
    int master = -1;
    int slave = -1; // our own hold, to read its settings and what is left in it
    pid_t pid = -1;
    termios before{};

    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string name = ptsname(master);
        slave = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave, 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);

        pid = fork();
        if (pid == 0) {
            // A new session: the first terminal it opens becomes its own.
            setsid();
            int fd = open(name.c_str(), O_RDWR);
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            execl(MERGE_DEMO, MERGE_DEMO, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
    }

    void TearDown() override
    {
        if (pid > 0 && wait_for(pid, 0) == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close_fd(slave);
        close_fd(master);
    }

    // What the terminal shows within ms, until it has shown want.size() bytes.
    std::string screen(std::size_t want, int ms)
    {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < want) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            struct pollfd p = {master, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Waits until the whole report is on the screen and the key wait has begun.
    void expect_waiting_with_report_shown()
    {
        std::string want;
        for (char c : expected_report())
            want += c == '\n' ? std::string("\r\n") : std::string(1, c);
        ASSERT_EQ(screen(want.size(), 10000), want) << "the report is not all shown";
        EXPECT_EQ(wait_for(pid, 300), -1) << "it did not wait for a key";
        termios now{};
        ASSERT_EQ(tcgetattr(slave, &now), 0);
        EXPECT_EQ(now.c_lflag & (ECHO | ICANON), 0u) << "not waiting in raw mode";
    }

    // Input still in the terminal's queue, that a shell would read next.
    std::string unread_input()
    {
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(slave, TCSANOW, &raw);
        char buf[64];
        ssize_t n = read(slave, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
};

struct key_case {
    const char* name;
    const char* bytes;
};

void PrintTo(const key_case& k, std::ostream* os)
{
    *os << k.name;
}

class KeyPress : public OnTerminal, public ::testing::WithParamInterface<key_case> {};

TEST_P(KeyPress, EndsTheWaitAndLeavesTheTerminalAsItWas)
{
    expect_waiting_with_report_shown();
    const std::string key = GetParam().bytes;
    ASSERT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));

    int status = wait_for(pid, 10000);
    ASSERT_NE(status, -1) << "the key did not end the wait";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(screen(1, 100), "") << "the key was echoed";
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_settings(before, after)) << "terminal settings not restored";
    EXPECT_EQ(unread_input(), "") << "part of the key was left for the shell";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPress,
                         ::testing::Values(key_case{"letter", "a"}, key_case{"up_arrow", "\x1b[A"},
                                           key_case{"keypad_home", "\x1bOH"},
                                           key_case{"f5", "\x1b[15~"}, key_case{"escape", "\x1b"},
                                           key_case{"cyrillic_utf8", "д"}, key_case{"enter", "\r"},
                                           key_case{"ctrl_c", "\x03"}),
                         [](const ::testing::TestParamInfo<key_case>& i) {
                             return std::string(i.param.name);
                         });

class Signalled : public OnTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(Signalled, DuringTheWaitLeavesTheTerminalAsItWas)
{
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, GetParam()), 0);

    int status = wait_for(pid, 10000);
    ASSERT_NE(status, -1) << "the signal did not end it";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), GetParam());
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_settings(before, after)) << "terminal settings not restored";
}

INSTANTIATE_TEST_SUITE_P(Signals, Signalled, ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(sigabbrev_np(i.param));
                         });

} // namespace
