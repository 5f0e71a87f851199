// The signals caught while the program holds the terminal (see
// signal_guard.h). Every function from let_through to on_continue runs in a
// signal handler: async-signal-safe calls only, errno kept.

#include "compat/signal_guard.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace compat {

namespace {

// The signals whose default action ends the process or dumps core, SIGKILL
// aside, which cannot be caught. The real-time ones are added as we go.
const int deadly_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL, // SIGIO on Linux; where there is no SIGPOLL, SIGIO is ignored by default
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#if defined(SIGPWR) && defined(__linux__)
    SIGPWR,
#endif
};

signal_hooks hooks;
struct sigaction saved_actions[NSIG]; // by signal number
sigset_t saved_mask;

// Every signal but SIGTTOU: see run_held.
sigset_t held_back()
{
    sigset_t s;
    sigfillset(&s);
    sigdelset(&s, SIGTTOU);
    return s;
}

void set_action(int sig, void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
    sa.sa_mask = held_back();
    sigaction(sig, &sa, nullptr);
}

// sig alone let through.
void let_through(int sig)
{
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

// Dies of sig by its default action, so that the exit status still names
// it; here, before a signal held back meanwhile (a SIGCONT that would make
// the terminal raw again) can run its handler. Sent to this thread, as a
// fault would be, and so under an emulator with threads of its own too
// (qemu-user); over the limit on queued signals (ulimit -i) the system
// refuses a real-time signal that a thread sends itself, but delivers one
// sent to the process, without its data.
void on_end(int sig)
{
    const int e = errno;
    hooks.dying();
    set_action(sig, SIG_DFL);
    if (raise(sig) != 0)
        kill(getpid(), sig);
    let_through(sig); // the end takes place here
    errno = e;
}

bool continue_pending()
{
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

// Stops as the process would have, after stopping(). When it goes on, or
// the system discarded the stop (an orphaned process group), going_on() runs
// here; it runs again for SIGCONT, held back until this handler returns. A
// SIGCONT that came while stopping() ran has continued us already: stopping
// now would leave us stopped. One that comes between the look and the stop
// still does, as for any program that stops itself.
void on_stop(int /*sig*/)
{
    const int e = errno;
    hooks.stopping();
    set_action(SIGTSTP, SIG_DFL);
    let_through(SIGTSTP);
    if (!continue_pending())
        kill(getpid(), SIGTSTP); // the stop takes place here, if it does
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    set_action(SIGTSTP, on_stop);
    hooks.going_on();
    errno = e;
}

void on_continue(int /*sig*/)
{
    const int e = errno;
    hooks.going_on();
    errno = e;
}

// A signal that was ignored when we started (nohup) stays ignored.
void catch_signal(int sig, void (*handler)(int))
{
    if (sig >= NSIG) // a real-time signal past NSIG, as on some BSDs
        return;
    sigaction(sig, nullptr, &saved_actions[sig]);
    if (saved_actions[sig].sa_handler != SIG_IGN)
        set_action(sig, handler);
}

void release_signal(int sig)
{
    if (sig < NSIG)
        sigaction(sig, &saved_actions[sig], nullptr);
}

} // namespace

void catch_signals(const signal_hooks& h)
{
    hooks = h;
    for (int sig : deadly_signals)
        catch_signal(sig, on_end);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        catch_signal(sig, on_end);
#endif
    catch_signal(SIGTSTP, on_stop);
    // A stopped process goes on when continued, whatever SIGCONT's action or
    // mask; so its handler is there even where SIGCONT came ignored or
    // blocked.
    sigaction(SIGCONT, nullptr, &saved_actions[SIGCONT]);
    set_action(SIGCONT, on_continue);
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    sigprocmask(SIG_UNBLOCK, &cont, &saved_mask);
}

void release_signals()
{
    for (int sig : deadly_signals)
        release_signal(sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        release_signal(sig);
#endif
    release_signal(SIGTSTP);
    sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
    release_signal(SIGCONT);
}

void run_held(void (*f)())
{
    const sigset_t all = held_back();
    sigset_t was;
    sigprocmask(SIG_BLOCK, &all, &was);
    f();
    sigprocmask(SIG_SETMASK, &was, nullptr);
}

} // namespace compat
