// The key wait for POSIX systems: _getch as a Windows console has it, for
// the program's last step. It joins three parts: the key's grammar
// (key_reader.h), the terminal's mode (term_mode.h) and the signals caught
// while the terminal is raw (signal_guard.h).

#include "compat/getch.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>

#include <poll.h>
#include <unistd.h>

#include "compat/key_reader.h"
#include "compat/signal_guard.h"
#include "compat/term_mode.h"

namespace compat {

namespace {

// Set while the terminal is to be raw: a continue then makes it raw again.
volatile std::sig_atomic_t waiting = 0;

// The hooks of the signal handlers: async-signal-safe, as term_mode's are.
void give_back()
{
    put_back(STDIN_FILENO);
}

void take_again()
{
    if (waiting != 0)
        make_raw(STDIN_FILENO);
}

// One byte, or EOF at the end of the input or on an error. An input left
// non-blocking (O_NONBLOCK) by whoever shares it with us is waited on with
// poll: its flags are not ours to change.
int read_byte()
{
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &c, 1);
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

// The next byte of the key being read, or no_byte when none comes in time.
// The time allowed runs on through the signals that interrupt the wait.
int next_byte()
{
    const auto end = steady::now() + std::chrono::milliseconds(key_gap_ms);
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, ms_until(end));
    while (r < 0 && errno == EINTR);
    if (r != 1)
        return no_byte;
    unsigned char c = 0;
    ssize_t n;
    do
        n = read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? c : no_byte;
}

int wait_on_terminal()
{
    // What is still buffered of the report (its last line, which has no line
    // end) is shown on a terminal once the terminal is raw, so that a key
    // pressed on seeing it is not echoed. Output anywhere else (a file, a
    // pipe into a pager) is written first: a write that fails then kills us
    // (SIGPIPE, SIGXFSZ) with the terminal untouched, and the terminal is raw
    // only for the wait itself.
    const bool to_terminal = isatty(STDOUT_FILENO) == 1;
    if (!to_terminal)
        std::cout.flush();

    catch_signals({give_back, give_back, take_again});
    waiting = 1;
    run_held(take_again);

    if (to_terminal)
        std::cout.flush();
    const int c = read_byte();
    if (c != EOF)
        read_rest_of_key(c, next_byte);

    // No longer waiting before the terminal is put back, so that a continue
    // from here on cannot make it raw again.
    waiting = 0;
    run_held(give_back);
    release_signals();
    return c;
}

} // namespace

int _getch()
{
    if (isatty(STDIN_FILENO) == 1)
        return wait_on_terminal();
    // Not a terminal: a pipe, a file or a closed stream. One byte, or its end.
    std::cout.flush();
    return read_byte();
}

} // namespace compat
