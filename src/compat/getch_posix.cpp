// The key wait for POSIX terminals: _getch as a Windows console has it, for
// the program's last step.

#include "compat/getch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace compat {

namespace {

// A key's later bytes follow its first at once; this long a gap ends the key.
// It is what tells a lone Escape from the start of an arrow key.
constexpr int key_gap_ms = 50;

constexpr int esc = 0x1b;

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

// The settings we found, put back on every way out; the ones we ask for;
// and the ones the terminal said it took, to tell whether it still holds
// ours when we leave.
struct termios saved;
struct termios raw;
struct termios taken;
struct sigaction saved_actions[NSIG]; // by signal number
sigset_t saved_mask;

// Set while the terminal is to be raw, for the handler of SIGCONT.
volatile std::sig_atomic_t waiting = 0;

// Our handlers let an interrupted read or write go on (SA_RESTART): a stop
// and continue in the middle of writing the report must not lose its end.
void set_action(int sig, void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// Whether the terminal's settings are ours to change: not while the shell has
// put our process group in the background, where its own settings hold (and
// where changing them would stop us with SIGTTOU).
bool in_foreground()
{
    pid_t fg = tcgetpgrp(STDIN_FILENO);
    return fg == -1 || fg == getpgrp();
}

bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

void make_raw()
{
    if (in_foreground() && tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        tcgetattr(STDIN_FILENO, &taken);
}

// Puts our settings back, but only over the ones we set: if another program
// on the terminal has changed them since, they are its to put back.
void put_back()
{
    struct termios now;
    if (in_foreground() && tcgetattr(STDIN_FILENO, &now) == 0 && same_settings(now, taken))
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// Ended by a signal while the terminal is raw: put it back, then die of the
// same signal by its default action once the handler returns, so that the
// exit status still names it.
void on_deadly_signal(int sig)
{
    put_back();
    set_action(sig, SIG_DFL);
    raise(sig);
}

// Stopped: the shell gets the terminal as it was, and we stop as we would
// have. The handler of SIGCONT makes it raw again when we go on.
void on_stop(int /*sig*/)
{
    int e = errno;
    put_back();
    set_action(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    kill(getpid(), SIGTSTP); // the stop takes place here
    set_action(SIGTSTP, on_stop);
    errno = e;
}

// Continued, after SIGTSTP or SIGSTOP: the shell has put its settings back in
// the meantime, so the wait goes on only once the terminal is raw again.
void on_continue(int /*sig*/)
{
    int e = errno;
    if (waiting != 0)
        make_raw();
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

void catch_signals()
{
    for (int sig : deadly_signals)
        catch_signal(sig, on_deadly_signal);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        catch_signal(sig, on_deadly_signal);
#endif
    catch_signal(SIGTSTP, on_stop);
    // A stopped process goes on when continued, whatever SIGCONT's action or
    // mask; our handler only makes the terminal raw again, so it is there
    // even where SIGCONT came in ignored or blocked.
    sigaction(SIGCONT, nullptr, &saved_actions[SIGCONT]);
    set_action(SIGCONT, on_continue);
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    sigprocmask(SIG_UNBLOCK, &cont, &saved_mask);
}

void release_signal(int sig)
{
    if (sig < NSIG)
        sigaction(sig, &saved_actions[sig], nullptr);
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

// One byte, or EOF at the end of the input or on an error. An input left
// non-blocking (O_NONBLOCK) by whoever shares it with us is waited on with
// poll: its flags are not ours to change.
int read_byte()
{
    unsigned char c = 0;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n >= 0)
            return n == 1 ? c : EOF;
        if (errno == EAGAIN) {
            struct pollfd p = {STDIN_FILENO, POLLIN, 0};
            poll(&p, 1, -1);
        } else if (errno != EINTR) {
            return EOF;
        }
    }
}

using steady = std::chrono::steady_clock;

// What is left of the time until end, in milliseconds, for poll.
int ms_until(steady::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The next byte of the key being read, or EOF when none comes in time. The
// time allowed runs on through the signals that interrupt the wait for it.
int next_byte()
{
    const auto end = steady::now() + std::chrono::milliseconds(key_gap_ms);
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, ms_until(end));
    while (r < 0 && errno == EINTR);
    if (r != 1)
        return EOF;
    unsigned char c = 0;
    ssize_t n;
    do
        n = read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? c : EOF;
}

bool in(int b, int lo, int hi)
{
    return b >= lo && b <= hi;
}

// The continuation bytes of the UTF-8 character that c begins, if any.
void read_rest_of_char(int c)
{
    int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    while (more-- > 0) {
        int b = next_byte();
        if (b == EOF || (b & 0xc0) != 0x80)
            return;
    }
}

// After ESC [, a control sequence as ECMA-48 has it: parameter bytes
// 0x30..0x3F, intermediate bytes 0x20..0x2F, one final byte 0x40..0x7E. The
// Linux console's F1 to F5 are ESC [ [ and a letter.
void read_csi()
{
    int b = next_byte();
    if (b == '[') {
        next_byte();
        return;
    }
    while (in(b, 0x30, 0x3f))
        b = next_byte();
    while (in(b, 0x20, 0x2f))
        b = next_byte();
}

// After ESC O, a keypad or function key: digits for a modifier (ESC O 2 P is
// Shift+F1 on some terminals), then its final byte.
void read_ss3()
{
    int b = next_byte();
    while (in(b, 0x30, 0x3f))
        b = next_byte();
}

// After ESC: Escape alone, when nothing follows in time; an escape sequence;
// or Alt with one more key, which is itself a letter, a UTF-8 character or
// an escape sequence (Alt+Up is ESC ESC [ A).
void read_after_esc(bool alt)
{
    int b = next_byte();
    if (b == '[')
        read_csi();
    else if (b == 'O')
        read_ss3();
    else if (b == esc && alt)
        read_after_esc(false);
    else if (b != EOF)
        read_rest_of_char(b);
}

// Reads the rest of the key that began with c, so that none of it is left
// for the shell.
void read_rest_of_key(int c)
{
    if (c == esc)
        read_after_esc(true);
    else
        read_rest_of_char(c);
}

int wait_on_terminal()
{
    // No echo, no line editing, no signal keys, and none of the input flags
    // that change or drop a byte, so that one key press, Ctrl-C included,
    // reaches us whole as it is typed. Output is processed as before.
    raw = saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    taken = raw;

    // What is still buffered of the report (its last line, which has no line
    // end) is shown on a terminal once the terminal is raw, so that a key
    // pressed on seeing it is not echoed. Output anywhere else (a file, a
    // pipe into a pager) is written first: a write that fails then kills us
    // (SIGPIPE, SIGXFSZ) with the terminal untouched, and the terminal is raw
    // only for the wait itself.
    const bool to_terminal = isatty(STDOUT_FILENO) == 1;
    if (!to_terminal)
        std::cout.flush();

    catch_signals();
    waiting = 1;
    make_raw();

    if (to_terminal)
        std::cout.flush();
    int c = read_byte();
    if (c != EOF)
        read_rest_of_key(c);

    // No longer waiting before the terminal is put back, so that a continue
    // from here on cannot make it raw again.
    waiting = 0;
    put_back();
    release_signals();
    return c;
}

} // namespace

int _getch()
{
    if (tcgetattr(STDIN_FILENO, &saved) == 0)
        return wait_on_terminal();
    // Not a terminal: a pipe, a file or a closed stream. One byte, or its end.
    std::cout.flush();
    return read_byte();
}

} // namespace compat
