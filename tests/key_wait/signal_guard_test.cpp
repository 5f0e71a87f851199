// The signal guard alone, in a child process of each test's own: which hook
// each signal runs, what the process then does by the signal's default
// action, and what is put back afterwards.

#include "compat/signal_guard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "support/program.h"
#include "support/pty.h"
#include "support/signals.h"

namespace {

// The hooks tell the test what ran, a byte each: d(ying), s(topping),
// g(oing on).
int hook_pipe = -1;

void tell(char c)
{
    // write() alone: this runs in a signal handler.
    const int e = errno;
    if (write(hook_pipe, &c, 1) != 1)
        _exit(3);
    errno = e;
}

const compat::signal_hooks hooks = {
    [] { tell('d'); },
    [] { tell('s'); },
    [] { tell('g'); },
};

// The hooks a child catches the signals with: these, unless its before()
// chooses others.
const compat::signal_hooks* hooks_in_use = &hooks;

// A child that catches the signals and waits for them, in a process group of
// its own whose parent, the test, is in the same session, so that a stop
// takes place; or, with orphaned set, as a session's leader with no one to
// continue it, so that the system discards a stop. Its limit on queued
// signals is sigpending (support/signals.h).
struct child {
    pid_t pid = -1;
    int from = -1; // what the hooks ran

    explicit child(bool orphaned = false, void (*before)() = nullptr,
                   rlim_t sigpending = RLIM_INFINITY)
    {
        int p[2];
        if (pipe(p) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(p[0]);
            struct rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            limit_queue(sigpending);
            if (orphaned)
                setsid();
            else
                setpgid(0, 0);
            if (before != nullptr)
                before();
            hook_pipe = p[1];
            compat::catch_signals(*hooks_in_use);
            tell('r'); // ready
            for (;;)
                pause();
        }
        close(p[1]);
        from = p[0];
    }
    child(const child&) = delete;
    child& operator=(const child&) = delete;
    ~child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (from >= 0)
            close(from);
    }

    bool ready()
    {
        return read_for(from, 1, patience_ms()) == "r";
    }

    // The next n hooks that run, and then no more for a while.
    std::string hooks_run(std::size_t n)
    {
        std::string s = read_for(from, n, patience_ms());
        return s + read_for(from, 1, 100);
    }

    // Its next change of state: a wait status, or -1 after patience_ms().
    int next_state()
    {
        for (int i = 0; i < patience_ms() / 5; ++i) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED | WCONTINUED);
            if (r == pid) {
                if (WIFEXITED(status) || WIFSIGNALED(status))
                    pid = -1;
                return status;
            }
            usleep(5000);
        }
        return -1;
    }
};

// Empty, or why a child of the test's own cannot be sent s here: qemu-user
// cannot send some real-time signals (unsendable), and now and then, under
// load, it ends a child forked from an emulated process by SIGSEGV, before
// its handler runs, for a SIGILL, SIGFPE or SIGSEGV. A program it starts
// afresh, as on a terminal, gets them all.
std::string unsendable_to_a_child(const signal_case& s)
{
    const std::string why = unsendable(s);
    if (!why.empty() || emulator().empty() ||
        (s.sig != SIGILL && s.sig != SIGFPE && s.sig != SIGSEGV))
        return why;
    const std::string what = " now and then ends a forked child by SIGSEGV, before its handler "
                             "runs, for SIG";
    return emulator()[0] + what + s.name;
}

// Every signal that ends a process (support/signals.cpp), so that one left
// out of the guard fails here, in a moment, as well as on a terminal; under
// each limit on queued signals. Under an emulator that cannot send some, the
// others are tried and it skips.
TEST(SignalGuard, ADeadlySignalEndsItByThatSignalAfterTheHook)
{
    std::string left_out;
    for (const signal_case& s :
         signals_that([](const signal_case& c) { return c.action == by_default::ends; })) {
        SCOPED_TRACE("SIG" + s.name);
        const std::string why = unsendable_to_a_child(s);
        if (!why.empty()) {
            left_out += "\n" + why;
            continue;
        }
        for (const queue_limit& q : queue_limits()) {
            SCOPED_TRACE(q.name.empty() ? "the test's queue limit" : q.name);
            child c(false, nullptr, q.pending);
            ASSERT_TRUE(c.ready());
            ASSERT_EQ(kill(c.pid, s.sig), 0);
            const int status = c.next_state();
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), s.sig);
            EXPECT_EQ(c.hooks_run(1), "d");
        }
    }
    if (!left_out.empty())
        GTEST_SKIP() << "the others were tried; left out:" << left_out;
}

// A continue or a stop that comes while dying() runs (a SIGCONT during
// SIGTERM's handler) is held back, and never handled: the process dies of
// its signal with only dying() run, whatever the signals' numbers.
TEST(SignalGuard, SignalsDuringTheDyingHookAreNotHandled)
{
    for (int sig : {SIGHUP, SIGTERM, SIGXFSZ, SIGRTMIN}) {
        SCOPED_TRACE(sig);
        child c(false, [] {
            static const compat::signal_hooks sending = {
                [] {
                    tell('d');
                    kill(getpid(), SIGCONT);
                    kill(getpid(), SIGTSTP);
                },
                [] { tell('s'); },
                [] { tell('g'); },
            };
            hooks_in_use = &sending;
        });
        ASSERT_TRUE(c.ready());
        ASSERT_EQ(kill(c.pid, sig), 0);
        const int status = c.next_state();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(c.hooks_run(1), "d");
    }
}

TEST(SignalGuard, TstpStopsItAfterTheHookAndContinueGoesOn)
{
    child c;
    ASSERT_TRUE(c.ready());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(kill(c.pid, SIGTSTP), 0);
        int status = c.next_state();
        ASSERT_TRUE(WIFSTOPPED(status)) << status;
        EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
        EXPECT_EQ(c.hooks_run(1), "s");
        ASSERT_EQ(kill(c.pid, SIGCONT), 0);
        status = c.next_state();
        ASSERT_TRUE(WIFCONTINUED(status)) << status;
        // Where the stop returns, and perhaps again for SIGCONT.
        const std::string ran = c.hooks_run(2);
        EXPECT_TRUE(ran == "g" || ran == "gg") << ran;
    }
}

// SIGSTOP cannot be caught: only the continue is seen.
TEST(SignalGuard, ContinueAfterSigstopGoesOn)
{
    child c;
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(kill(c.pid, SIGSTOP), 0);
    ASSERT_TRUE(WIFSTOPPED(c.next_state()));
    ASSERT_EQ(kill(c.pid, SIGCONT), 0);
    EXPECT_EQ(c.hooks_run(1), "g");
}

// With no shell to continue it the system discards the stop: the hooks that
// went before it are followed at once by going_on().
TEST(SignalGuard, AStopTheSystemDiscardsGoesOnAtOnce)
{
    child c(true);
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(kill(c.pid, SIGTSTP), 0);
    EXPECT_EQ(c.hooks_run(2), "sg");
    int status = 0;
    EXPECT_EQ(waitpid(c.pid, &status, WNOHANG | WUNTRACED), 0) << "it stopped: " << status;
}

TEST(SignalGuard, AnIgnoredSignalStaysIgnored)
{
    child c(false, [] { signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(kill(c.pid, SIGHUP), 0);
    ASSERT_EQ(kill(c.pid, SIGTERM), 0);
    const int status = c.next_state();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << "SIGHUP ended it";
}

// SIGCONT's handler runs even where SIGCONT came blocked.
TEST(SignalGuard, ContinueGetsThroughABlockedSigcont)
{
    child c(false, [] {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGCONT);
        sigprocmask(SIG_BLOCK, &s, nullptr);
    });
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(kill(c.pid, SIGCONT), 0);
    EXPECT_EQ(c.hooks_run(1), "g");
}

void on_usr1(int /*sig*/)
{
}

// In this process: what catch_signals finds, release_signals puts back.
TEST(SignalGuard, ReleasePutsTheActionsAndTheMaskBack)
{
    struct sigaction mine = {};
    mine.sa_handler = on_usr1;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &mine, nullptr), 0);
    signal(SIGHUP, SIG_IGN);
    sigset_t blocked, was;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGCONT);
    sigaddset(&blocked, SIGUSR2);
    sigprocmask(SIG_BLOCK, &blocked, &was);

    compat::catch_signals(hooks);
    struct sigaction during = {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, SIG_DFL) << "SIGTERM is not caught";
    EXPECT_TRUE(during.sa_flags & SA_RESTART) << "an interrupted read or write would not go on";
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGCONT)) << "SIGCONT is still blocked";
    compat::release_signals();

    struct sigaction a = {};
    sigaction(SIGUSR1, nullptr, &a);
    EXPECT_EQ(a.sa_handler, on_usr1);
    sigaction(SIGHUP, nullptr, &a);
    EXPECT_EQ(a.sa_handler, SIG_IGN);
    for (int sig : {SIGTERM, SIGTSTP, SIGCONT, SIGRTMIN}) {
        sigaction(sig, nullptr, &a);
        EXPECT_EQ(a.sa_handler, SIG_DFL) << sig;
    }
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_TRUE(sigismember(&mask, SIGCONT));
    EXPECT_TRUE(sigismember(&mask, SIGUSR2));
    sigprocmask(SIG_SETMASK, &was, nullptr);
    signal(SIGHUP, SIG_DFL);
    signal(SIGUSR1, SIG_DFL);
}

// A handler that interrupts the program keeps its errno, whatever the hooks
// did to it. In a session of its own, where the stop is discarded.
TEST(SignalGuard, AHandlerKeepsErrno)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        static const compat::signal_hooks clobbering = {
            [] { errno = EIO; },
            [] { errno = EIO; },
            [] { errno = EIO; },
        };
        compat::catch_signals(clobbering);
        for (int sig : {SIGCONT, SIGTSTP}) {
            errno = E2BIG;
            raise(sig);
            if (errno != E2BIG)
                _exit(sig);
        }
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    const int status = wait_for(pid, patience_ms());
    if (status == no_status)
        kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    ASSERT_NE(status, no_status) << "it did not end";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "errno changed by the handler of signal " << WEXITSTATUS(status);
}

// While run_held runs its function, no handler does.
TEST(SignalGuard, RunHeldHoldsTheHandlersBack)
{
    static int ran = 0;
    static const compat::signal_hooks counting = {
        [] {},
        [] {},
        [] { ++ran; },
    };
    compat::catch_signals(counting);
    static int inside = -1;
    compat::run_held([] {
        raise(SIGCONT);
        inside = ran;
    });
    const int after = ran;
    compat::release_signals();
    EXPECT_EQ(inside, 0) << "a handler ran in the middle";
    EXPECT_EQ(after, 1) << "the held signal was lost";
}

} // namespace
