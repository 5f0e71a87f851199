// Every signal with its default action, and the limits on queued signals
// (see signals.h).

#include "support/signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "support/program.h"

// Builds the signal and queue-limit cases for parameterized tests, and prints them. all_signals is
// the one table, the standard signals and then the real-time range, and signals_that filters it in
// the same order. limit_queue applies a limit to the calling process, which exec_program does just
// before it becomes the program. unsendable tries a signal on a throwaway child to learn whether
// it can be sent under the emulator.
void PrintTo(const signal_case& s, std::ostream* os)
{
    *os << "SIG" << s.name;
}

std::string case_name(const ::testing::TestParamInfo<signal_case>& i)
{
    // GoogleTest takes only letters, digits and underscores in a test's name, and wants each name
    // once, which HUP and RTMIN_3 keep to.
    return i.param.name;
}

std::vector<signal_case> all_signals()
{
    const auto ends = by_default::ends;
    const auto ignored = by_default::ignored;
    const auto stops = by_default::stops;
    std::vector<signal_case> v = {
        // POSIX's signals by default action: those that end the process,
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
        // those ignored,
        {SIGCHLD, "CHLD", ignored},
        {SIGURG, "URG", ignored},
        {SIGWINCH, "WINCH", ignored},
        {SIGCONT, "CONT", ignored},
        // those that stop it; then those that some systems lack.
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
    // SIGRTMIN need not be a compile-time constant (glibc calls a function for it), so these are
    // added at run time, named by their offset: SIGRTMIN + 2 is RTMIN_2.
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

void PrintTo(const queue_limit& q, std::ostream* os)
{
    *os << (q.name.empty() ? "the test's queue limit" : q.name);
}

std::vector<queue_limit> queue_limits()
{
#ifdef RLIMIT_SIGPENDING
    // The unnamed case changes nothing, as limit_queue skips RLIM_INFINITY.
    return {{"", RLIM_INFINITY}, {"no_queue", 0}};
#else
    return {{"", RLIM_INFINITY}};
#endif
}

void limit_queue(rlim_t pending)
{
#ifdef RLIMIT_SIGPENDING
    if (pending != RLIM_INFINITY) {
        // Soft and hard limit alike, so that an unprivileged program cannot raise it again.
        const struct rlimit r = {pending, pending};
        setrlimit(RLIMIT_SIGPENDING, &r);
    }
#else
    (void)pending;
#endif
}

std::string unsendable(const signal_case& s)
{
    const std::vector<std::string> e = emulator();
    if (e.empty())
        return "";
    // Tried on a child of this test's own, which waits to be killed.
    const pid_t p = fork();
    if (p == 0) {
        pause();
        _exit(0);
    }
    const bool sent = kill(p, s.sig) == 0;
    // Saved at once, since kill and waitpid below may change errno before the message is made.
    const int error = errno;
    // SIGKILL ends the child even if the signal tried has stopped it; without it waitpid would
    // wait on a child that never ends.
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
    if (sent)
        return "";
    return e[0] + " cannot send SIG" + s.name + " (kill: " + std::strerror(error) +
           "): qemu-user keeps the host's signal for itself";
}
