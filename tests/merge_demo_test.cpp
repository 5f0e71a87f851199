// The program as its users meet it: run, its bytes read back, a key pressed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fd_wait.h"
#include "iconv_ref.h"
#include "report_text.h"

namespace {

// The report in the bytes the program writes.
std::string expected_report()
{
    auto r = iconv_convert("UTF-8", "CP866", report_text);
    return r ? *r : std::string();
}

// A pipe whose ends are not passed on to the program, but for those it is
// given as its standard streams.
bool make_pipe(int p[2])
{
    if (pipe(p) != 0)
        return false;
    fcntl(p[0], F_SETFD, FD_CLOEXEC);
    fcntl(p[1], F_SETFD, FD_CLOEXEC);
    return true;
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
    if (!make_pipe(inp) || !make_pipe(outp) || !make_pipe(errp))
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

// The report, the documented 206 bytes, whatever the input gives the wait.
TEST(Report, OffATerminalIsWrittenWholeAndEndsOnItsOwn)
{
    const std::string want = expected_report();
    for (in_from in : {in_from::null, in_from::pipe_with_key, in_from::closed}) {
        SCOPED_TRACE(static_cast<int>(in));
        outcome r = run(in, out_to::pipe);
        EXPECT_EQ(r.out.size(), 206u);
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
        EXPECT_EQ(WEXITSTATUS(r.status), 0);
    }
}

void PrintTo(out_to o, std::ostream* os)
{
    *os << (o == out_to::full ? "/dev/full" : o == out_to::closed ? "closed" : "a pipe");
}

// A full device, or no standard output at all.
class Unwritable : public ::testing::TestWithParam<out_to> {};

TEST_P(Unwritable, ReportIsAFailure)
{
    // Where there is no full device (macOS), the test would open nothing and
    // pass as the closed case.
    if (GetParam() == out_to::full && access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "this system has no /dev/full";
    outcome r = run(in_from::null, GetParam());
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
        execl(MERGE_DEMO, MERGE_DEMO, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    close(outp[1]);
    EXPECT_EQ(read_for(outp[0], 206, 10000), expected_report());
    EXPECT_EQ(wait_for(pid, 300), -1) << "it did not wait for its input";
    if (with_key) {
        EXPECT_EQ(write(inp[1], "x", 1), 1);
    }
    close(inp[1]);
    int status = wait_for(pid, 10000);
    if (status == -1)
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

// ---- On a terminal ----

bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

bool has_ended(int status)
{
    return WIFEXITED(status) || WIFSIGNALED(status);
}

// How a test starts the program, where it differs from a plain start.
struct start_with {
    int ignored = 0;              // a signal it starts with ignored, as nohup does
    int blocked = 0;              // a signal it starts with blocked
    int out = -1;                 // its standard output, when not the terminal
    rlim_t fsize = RLIM_INFINITY; // the largest file it may write
    // The shell takes the terminal back whenever the program stops, as an
    // interactive shell does, and gives it back on fg (see run_shell).
    bool job_control = false;
    // Continued over and over as it ends: LeakSanitizer, when the program is
    // built with it, stops the process at its end to look for leaks, and a
    // continue would undo that stop and leave it waiting for ever.
    bool no_leak_check = false;
};

// What the shell tells the test: a program it started (status: started), or
// a change in a program's state, as a wait status.
struct event {
    int pid;
    int status;
};

constexpr int started = -1;

// The shell's commands, sent by the test.
constexpr char fg_command = 'f';        // give the program the terminal and continue it
constexpr char second_command = 's';    // start a second program, in the same job
constexpr char continues_command = 'c'; // continue the program over and over for a while

[[noreturn]] void exec_program(int tty, const start_with& w)
{
    dup2(tty, 0);
    dup2(w.out >= 0 ? w.out : tty, 1);
    dup2(tty, 2);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (w.fsize != RLIM_INFINITY) {
        struct rlimit fsize = {w.fsize, w.fsize};
        setrlimit(RLIMIT_FSIZE, &fsize);
    }
    if (w.ignored != 0)
        signal(w.ignored, SIG_IGN);
    if (w.no_leak_check) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    }
    if (w.blocked != 0) {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, w.blocked);
        sigprocmask(SIG_BLOCK, &s, nullptr);
    }
    execl(MERGE_DEMO, MERGE_DEMO, static_cast<char*>(nullptr));
    _exit(127);
}

// Puts the shell and the program on two different CPUs, where there are two,
// so that the shell's signals arrive while the program runs.
void apart(pid_t job)
{
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return;
    int cpus[2];
    int found = 0;
    for (int c = 0; c < CPU_SETSIZE && found < 2; ++c)
        if (CPU_ISSET(c, &allowed))
            cpus[found++] = c;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[0], &one);
    sched_setaffinity(job, sizeof one, &one);
    CPU_ZERO(&one);
    CPU_SET(cpus[1], &one);
    sched_setaffinity(0, sizeof one, &one);
#else
    (void)job; // elsewhere the scheduler places them
#endif
}

// The program's shell: leads the terminal's session, runs the program as its
// foreground job, reports what becomes of it and takes the test's commands.
// A stop needs such a shell: the system drops SIGTSTP sent to a process group
// with no parent in its session outside the group. Unlike bash, it does not
// put its own settings back when a job stops: what the program leaves is
// what the test sees.
[[noreturn]] void run_shell(int tty, const start_with& w, int report, int commands)
{
    setsid();
    ioctl(tty, TIOCSCTTY, 0);
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, nullptr);
        tcsetpgrp(tty, getpid());
        sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
        exec_program(tty, w);
    }
    setpgid(job, job);
    signal(SIGTTOU, SIG_IGN); // to take the terminal back from the background
    auto tell = [report](event e) {
        if (write(report, &e, sizeof e) != sizeof e)
            _exit(1);
    };
    tell({job, started});
    int running = 1;
    // Until when to keep continuing the program: long enough for a key to
    // end the wait, short enough that a program slowed down (by a sanitizer,
    // by a loaded machine) gets on once it is over.
    auto continues = std::chrono::steady_clock::time_point();
    while (running > 0) {
        int status = 0;
        pid_t who = waitpid(-1, &status, WUNTRACED | WCONTINUED | WNOHANG);
        if (who > 0) {
            if (w.job_control && WIFSTOPPED(status))
                tcsetpgrp(tty, getpgrp());
            running -= has_ended(status) ? 1 : 0;
            tell({who, status});
            continue;
        }
        if (who < 0 && errno != EINTR)
            break;
        // Until it is reaped, job is still its pid.
        const bool continuing = std::chrono::steady_clock::now() < continues;
        for (int i = 0; continuing && i < 100; ++i)
            kill(job, SIGCONT);
        struct pollfd p = {commands, POLLIN, 0};
        if (poll(&p, 1, continuing ? 0 : 2) != 1)
            continue;
        char c = 0;
        if (read(commands, &c, 1) != 1) {
            commands = -1; // the test has gone: no more commands
        } else if (c == fg_command) {
            tcsetpgrp(tty, job);
            kill(job, SIGCONT);
        } else if (c == second_command) {
            pid_t second = fork();
            if (second == 0) {
                setpgid(0, job);
                exec_program(tty, w);
            }
            setpgid(second, job);
            ++running;
            tell({second, started});
        } else if (c == continues_command) {
            continues = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            apart(job);
        }
    }
    _exit(0);
}

// The program on a pseudo-terminal, as the foreground job of a shell there.
class OnTerminal : public ::testing::Test {
  protected:
    int master = -1;
    int slave = -1; // the program's standard streams share this description
    pid_t shell = -1;
    pid_t pid = -1;    // the program
    pid_t second = -1; // a second program on the same terminal, if started
    int events = -1;
    int commands = -1;
    std::vector<event> ends;
    termios before{};

    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        fcntl(master, F_SETFD, FD_CLOEXEC);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
    }

    void TearDown() override
    {
        for (pid_t p : {pid, second})
            if (p > 0 && end_of(p) == -1)
                kill(p, SIGKILL);
        close_fd(commands);
        if (shell > 0) {
            while (next_event(10000).pid > 0) {
            }
            waitpid(shell, nullptr, 0);
        }
        close_fd(events);
        close_fd(slave);
        close_fd(master);
    }

    // A new terminal and shell, for a test that runs the program again.
    void restart()
    {
        TearDown();
        pid = second = shell = -1;
        ends.clear();
        SetUp();
    }

    // Sets the terminal as the test wants it before the program starts.
    void set_terminal(const termios& t)
    {
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
    }

    // The next thing the shell reports within ms, or pid -1.
    event next_event(int ms)
    {
        event e = {-1, -1};
        std::string s = read_for(events, sizeof e, ms);
        if (s.size() != sizeof e)
            return {-1, -1};
        std::memcpy(&e, s.data(), sizeof e);
        if (e.status != started && has_ended(e.status))
            ends.push_back(e);
        return e;
    }

    // The program the shell starts next, or -1.
    pid_t next_start()
    {
        event e = next_event(10000);
        if (e.pid <= 0 || e.status != started) {
            ADD_FAILURE() << "the shell did not start the program";
            return -1;
        }
        return e.pid;
    }

    bool start(const start_with& w = start_with())
    {
        int ev[2], cmd[2];
        if (!make_pipe(ev) || !make_pipe(cmd))
            return false;
        shell = fork();
        if (shell == 0)
            run_shell(slave, w, ev[1], cmd[0]);
        close(ev[1]);
        close(cmd[0]);
        events = ev[0];
        commands = cmd[1];
        pid = shell > 0 ? next_start() : -1;
        return pid > 0;
    }

    void command(char c)
    {
        ASSERT_EQ(write(commands, &c, 1), 1);
    }

    // How p ended, or -1 while it runs, as far as the shell has said.
    int end_of(pid_t p)
    {
        for (const event& e : ends)
            if (e.pid == p)
                return e.status;
        return -1;
    }

    // The status that p (the program, unless another is named) ends with
    // within ms, or -1 while it runs.
    int end_status(int ms, pid_t p = -1)
    {
        if (p == -1)
            p = pid;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (end_of(p) == -1 && next_event(ms_left(deadline)).pid != -1) {
        }
        return end_of(p);
    }

    // The status the program stops or ends with within ms, or -1.
    int stop_status(int ms)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        event e;
        while ((e = next_event(ms_left(deadline))).pid != -1)
            if (e.pid == pid && e.status != started &&
                (WIFSTOPPED(e.status) || has_ended(e.status)))
                return e.status;
        return -1;
    }

    termios settings()
    {
        termios t{};
        EXPECT_EQ(tcgetattr(slave, &t), 0);
        return t;
    }

    // Whether the terminal goes raw within ms.
    bool raw_within(int ms)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!is_raw(settings())) {
            if (ms_left(deadline) == 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The report as the terminal shows it, its line ends made CR LF.
    static std::string report_on_screen()
    {
        std::string shown;
        for (char c : expected_report())
            shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return shown;
    }

    // Waits until the whole report is on the screen and the key wait has begun.
    void expect_waiting_with_report_shown()
    {
        const std::string want = report_on_screen();
        ASSERT_EQ(read_for(master, want.size(), 10000), want) << "the report is not all shown";
        EXPECT_EQ(end_status(300), -1) << "it did not wait for a key";
        EXPECT_TRUE(is_raw(settings())) << "not waiting in raw mode";
    }

    // Input still in the terminal's queue, that a shell would read next.
    std::string unread_input()
    {
        termios raw = settings();
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(slave, TCSANOW, &raw);
        char buf[64];
        ssize_t n = read(slave, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }

    // Presses key: the program ends with status code, and leaves nothing
    // behind, neither on the screen nor in the terminal.
    void expect_key_ends_it(const std::string& key, int code = 0)
    {
        ASSERT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
        expect_ended_by_key(code);
    }

    void expect_ended_by_key(int code = 0)
    {
        int status = end_status(10000);
        ASSERT_NE(status, -1) << "the key did not end the wait";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), code);

        EXPECT_EQ(read_for(master, 1, 100), "") << "the key was echoed";
        EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
        EXPECT_EQ(unread_input(), "") << "part of the key was left for the shell";
    }
};

// A key as the terminal sends it: in one write, or in parts with a gap
// between them, as over a slow link, and perhaps a signal in that gap.
struct key_case {
    const char* name;
    std::vector<std::string> parts;
    int gap_ms = 0;
    int between = 0; // a signal sent in the middle of the gap
};

void PrintTo(const key_case& k, std::ostream* os)
{
    *os << k.name;
}

const key_case keys[] = {
    {"letter", {"a"}},
    {"enter", {"\r"}},
    {"ctrl_c", {"\x03"}},
    {"ctrl_s", {"\x13"}},
    {"escape", {"\x1b"}},
    {"cyrillic_utf8", {"д"}},
    {"emoji_utf8", {"\xf0\x9f\x98\x80"}},
    {"up_arrow", {"\x1b[A"}},
    {"ctrl_up", {"\x1b[1;5A"}},
    {"f5", {"\x1b[15~"}},
    {"linux_console_f1", {"\x1b[[A"}},
    {"linux_console_f5", {"\x1b[[E"}},
    {"keypad_home", {"\x1bOH"}},
    {"shift_f1_ss3", {"\x1bO2P"}},
    {"alt_letter", {"\x1bx"}},
    {"alt_cyrillic", {"\x1b\xd1\x84"}}, // Alt+ф
    {"alt_up", {"\x1b\x1b[A"}},
    {"alt_escape", {"\x1b\x1b"}},
    {"up_arrow_apart", {"\x1b", "[A"}, 10},
    {"up_arrow_apart_after_csi", {"\x1b[", "A"}, 10},
    {"cyrillic_apart", {"\xd0", "\xb4"}, 10},
    {"up_arrow_continued_in_the_middle", {"\x1b", "[A"}, 10, SIGCONT},
};

class KeyPress : public OnTerminal, public ::testing::WithParamInterface<key_case> {
  protected:
    void press(const key_case& k)
    {
        for (std::size_t i = 0; i < k.parts.size(); ++i) {
            if (i > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(k.gap_ms / 2));
                if (k.between != 0) {
                    ASSERT_EQ(kill(pid, k.between), 0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(k.gap_ms - k.gap_ms / 2));
            }
            const std::string& b = k.parts[i];
            ASSERT_EQ(write(master, b.data(), b.size()), static_cast<ssize_t>(b.size()));
        }
    }
};

TEST_P(KeyPress, EndsTheWaitWholeAndLeavesTheTerminalAsItWas)
{
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    press(GetParam());
    expect_ended_by_key();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPress, ::testing::ValuesIn(keys),
                         [](const ::testing::TestParamInfo<key_case>& i) {
                             return std::string(i.param.name);
                         });

// Each signal, by what it does to a process that has not changed its action.
enum class by_default { ends, ignored, stops };

struct signal_case {
    int sig;
    std::string name;
    by_default action;
};

void PrintTo(const signal_case& s, std::ostream* os)
{
    *os << "SIG" << s.name;
}

std::string case_name(const ::testing::TestParamInfo<signal_case>& i)
{
    return i.param.name;
}

// Every signal but SIGKILL, named here since there is no portable way to get
// a name, and with its default action.
std::vector<signal_case> all_signals()
{
    const auto ends = by_default::ends;
    const auto ignored = by_default::ignored;
    const auto stops = by_default::stops;
    std::vector<signal_case> v = {
        {SIGHUP, "HUP", ends},
        {SIGINT, "INT", ends},
        {SIGQUIT, "QUIT", ends},
        {SIGILL, "ILL", ends},
        {SIGTRAP, "TRAP", ends},
        {SIGABRT, "ABRT", ends},
        {SIGBUS, "BUS", ends},
        {SIGFPE, "FPE", ends},
        {SIGUSR1, "USR1", ends},
        {SIGSEGV, "SEGV", ends},
        {SIGUSR2, "USR2", ends},
        {SIGPIPE, "PIPE", ends},
        {SIGALRM, "ALRM", ends},
        {SIGTERM, "TERM", ends},
        {SIGXCPU, "XCPU", ends},
        {SIGXFSZ, "XFSZ", ends},
        {SIGVTALRM, "VTALRM", ends},
        {SIGPROF, "PROF", ends},
        {SIGSYS, "SYS", ends},
        {SIGCHLD, "CHLD", ignored},
        {SIGURG, "URG", ignored},
        {SIGWINCH, "WINCH", ignored},
        {SIGCONT, "CONT", ignored},
        {SIGSTOP, "STOP", stops},
        {SIGTSTP, "TSTP", stops},
        {SIGTTIN, "TTIN", stops},
        {SIGTTOU, "TTOU", stops},
#ifdef SIGPOLL
        {SIGPOLL, "POLL", ends}, // SIGIO too, on Linux
#elif defined(SIGIO)
        {SIGIO, "IO", ignored},
#endif
#ifdef SIGEMT
        {SIGEMT, "EMT", ends},
#endif
#ifdef SIGINFO
        {SIGINFO, "INFO", ignored},
#endif
#ifdef SIGSTKFLT
        {SIGSTKFLT, "STKFLT", ends},
#endif
#if defined(SIGPWR) && defined(__linux__)
        {SIGPWR, "PWR", ends},
#endif
    };
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        v.push_back({sig, "RTMIN_" + std::to_string(sig - SIGRTMIN), ends});
#endif
    return v;
}

std::vector<signal_case> signals_that(bool (*pick)(const signal_case&))
{
    std::vector<signal_case> v;
    for (const signal_case& s : all_signals())
        if (pick(s))
            v.push_back(s);
    return v;
}

// A signal during the wait: one that ends a process ends it, by that signal,
// with the terminal put back first; any other leaves it waiting.
class Signalled : public OnTerminal, public ::testing::WithParamInterface<signal_case> {};

TEST_P(Signalled, DuringTheWaitLeavesTheTerminalAsItWas)
{
    const signal_case& s = GetParam();
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, s.sig), 0);

    if (s.action == by_default::ends) {
        int status = end_status(10000);
        ASSERT_NE(status, -1) << "the signal did not end it";
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), s.sig);
        EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
    } else {
        EXPECT_EQ(end_status(300), -1) << "the signal ended the wait";
        EXPECT_TRUE(is_raw(settings()));
        expect_key_ends_it("a");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, Signalled,
                         ::testing::ValuesIn(signals_that([](const signal_case& s) {
                             return s.action != by_default::stops;
                         })),
                         case_name);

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
    EXPECT_EQ(end_status(300), -1) << "the ignored signal ended the wait";
    EXPECT_TRUE(is_raw(settings()));
    expect_key_ends_it("a");
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredAtStart,
                         ::testing::ValuesIn(signals_that([](const signal_case& s) {
                             return s.sig == SIGHUP || s.sig == SIGINT || s.sig == SIGQUIT ||
                                    s.sig == SIGTSTP || s.sig == SIGPIPE;
                         })),
                         case_name);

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
    int status = stop_status(10000);
    ASSERT_NE(status, -1) << "it did not stop";
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_EQ(WSTOPSIG(status), sig);
    if (sig == SIGTSTP) {
        EXPECT_TRUE(same_settings(before, settings())) << "stopped with the terminal raw";
    }

    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_TRUE(raw_within(10000)) << "not raw again once continued";
    EXPECT_EQ(end_status(300), -1) << "it did not go on waiting";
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
        int status = stop_status(10000);
        ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;
        EXPECT_TRUE(same_settings(before, settings())) << "stopped with the terminal raw";
        command(fg_command);
        ASSERT_TRUE(raw_within(10000)) << "not raw again after fg";
        EXPECT_EQ(end_status(300), -1) << "it did not go on waiting";
    }
    expect_key_ends_it("a");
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
    int status = stop_status(10000);
    ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;

    ASSERT_EQ(kill(pid, SIGCONT), 0);
    if (GetParam() != 0) {
        ASSERT_EQ(kill(pid, GetParam()), 0);
    }
    status = stop_status(10000);
    ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;
    if (GetParam() == 0) {
        EXPECT_EQ(WSTOPSIG(status), SIGTTIN) << "it did not stop for input in the background";
    }
    EXPECT_EQ(stop_status(300), -1) << "it stopped again";
    EXPECT_TRUE(same_settings(before, settings())) << "it changed the shell's settings";

    command(fg_command);
    ASSERT_TRUE(raw_within(10000)) << "not raw again in the foreground";
    EXPECT_EQ(end_status(300), -1) << "it did not go on waiting";
    expect_key_ends_it("a");
}

INSTANTIATE_TEST_SUITE_P(Stops, InTheBackground, ::testing::Values(0, SIGTSTP),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0 ? "reads" : "stopped_again");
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
    start_with w;
    w.job_control = true;
    ASSERT_TRUE(start(w));
    expect_waiting_with_report_shown();
    ASSERT_EQ(kill(pid, c.stop), 0);
    int status = stop_status(10000);
    ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;
    const termios shells = settings();
    if (c.when != found::stopped) {
        ASSERT_EQ(kill(pid, SIGCONT), 0);
    }
    if (c.when == found::stopped_in_background) {
        status = stop_status(10000);
        ASSERT_TRUE(status != -1 && WIFSTOPPED(status)) << status;
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0); // in case its read in the background stopped it

    status = stop_status(10000);
    ASSERT_NE(status, -1) << "it did not end";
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
        ASSERT_EQ(read_for(master, report_on_screen().size(), 10000), report_on_screen());
        command(continues_command);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(write(master, "a", 1), 1);
        int status = end_status(10000);
        ASSERT_TRUE(status != -1 && WIFEXITED(status)) << status;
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
    command(second_command);
    second = next_start();
    ASSERT_GT(second, 0);
    expect_waiting_with_report_shown();

    if (first_killed) {
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = end_status(10000, pid);
        ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << status;
    } else {
        ASSERT_EQ(write(master, "a", 1), 1);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ends.empty() && next_event(ms_left(deadline)).pid != -1) {
        }
        ASSERT_EQ(ends.size(), 1u) << "the key did not end one of them";
    }
    const std::string key = is_raw(settings()) ? "b" : "b\r";
    ASSERT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
    for (pid_t p : {pid, second}) {
        ASSERT_NE(end_status(10000, p), -1) << "the key did not end the other";
    }
    EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
}

INSTANTIATE_TEST_SUITE_P(FirstEnds, TwoPrograms, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "killed" : "by_a_key");
                         });

// Input flags that change or drop bytes, set on the terminal before the
// program starts: the key still ends the wait whole, and the settings are put
// back exactly as they were.
struct flag_case {
    const char* name;
    tcflag_t on;
    tcflag_t off;
};

const flag_case input_flags[] = {
    {"IGNCR", IGNCR, 0},
    {"ISTRIP", ISTRIP, 0},
    {"INLCR", INLCR, 0},
    {"PARMRK", PARMRK, 0},
    {"IGNBRK_BRKINT", IGNBRK | BRKINT, 0},
    {"IXON_IXANY", IXON | IXANY, 0},
    {"none", 0, ~tcflag_t(0)},
    {"all", IGNCR | ISTRIP | INLCR | ICRNL | PARMRK | IGNBRK | BRKINT | IXON | IXOFF, 0},
};

void PrintTo(const flag_case& f, std::ostream* os)
{
    *os << f.name;
}

const key_case flag_keys[] = {{"enter", {"\r"}}, {"cyrillic_utf8", {"д"}}, {"ctrl_s", {"\x13"}}};

class InputFlags : public OnTerminal,
                   public ::testing::WithParamInterface<std::tuple<flag_case, key_case>> {};

TEST_P(InputFlags, DoNotChangeTheKey)
{
    termios t = before;
    t.c_iflag = (t.c_iflag | std::get<0>(GetParam()).on) & ~std::get<0>(GetParam()).off;
    set_terminal(t);
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    expect_key_ends_it(std::get<1>(GetParam()).parts[0]);
}

INSTANTIATE_TEST_SUITE_P(Flags, InputFlags,
                         ::testing::Combine(::testing::ValuesIn(input_flags),
                                            ::testing::ValuesIn(flag_keys)),
                         [](const ::testing::TestParamInfo<std::tuple<flag_case, key_case>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" +
                                    std::get<1>(i.param).name;
                         });

// A terminal left non-blocking by a program before this one: the wait still
// waits, and the flags of the file description it shares are left alone.
TEST_F(OnTerminal, NonBlockingInputIsWaitedOn)
{
    const int flags = fcntl(slave, F_GETFL) | O_NONBLOCK;
    ASSERT_EQ(fcntl(slave, F_SETFL, flags), 0);
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    EXPECT_EQ(fcntl(slave, F_GETFL), flags) << "the terminal's flags were changed";
    expect_key_ends_it("a");
    EXPECT_EQ(fcntl(slave, F_GETFL), flags) << "the terminal's flags were changed";
}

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
        std::string name = ::testing::TempDir() + "merge_demo_test.XXXXXX";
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
        EXPECT_EQ(got, pad + expected_report().substr(0, limit - pad.size()));
    }
};

TEST_F(FileSizeLimit, KillsItWithTheTerminalAsItWas)
{
    ASSERT_TRUE(start(0));
    int status = end_status(10000);
    ASSERT_NE(status, -1) << "it did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
    EXPECT_EQ(unread_input(), "");
    expect_file_filled();
}

TEST_F(FileSizeLimit, WithSigxfszIgnoredIsAFailureAfterTheKey)
{
    ASSERT_TRUE(start(SIGXFSZ));
    ASSERT_TRUE(raw_within(10000)) << "it did not wait for a key";
    EXPECT_EQ(end_status(300), -1) << "it did not wait for a key";
    expect_key_ends_it("a", 1);
    expect_file_filled();
}

} // namespace
