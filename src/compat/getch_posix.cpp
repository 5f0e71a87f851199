#include "compat/getch.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <iterator>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace compat {

namespace {

// A key's later bytes follow its first at once; this long a gap ends the key.
// It is what tells a lone Escape from the start of an arrow key.
constexpr int key_gap_ms = 50;

// The signals that end a process by default and that a user or the system
// sends to a program waiting at a terminal.
const int exit_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t n_exit_signals = std::size(exit_signals);

struct termios saved;
struct sigaction saved_actions[n_exit_signals];

void restore_terminal()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// Ended by a signal while the terminal is raw: put it back, then die of the
// same signal as we would have, once the handler returns.
void on_exit_signal(int sig)
{
    restore_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

int read_byte()
{
    unsigned char c = 0;
    ssize_t n;
    do
        n = read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? c : EOF;
}

// The next byte of the key being read, or EOF when none comes in time.
int next_byte()
{
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, key_gap_ms);
    while (r < 0 && errno == EINTR);
    return r == 1 ? read_byte() : EOF;
}

// Reads the rest of the key that began with c, so none of it is left behind:
// an escape sequence (CSI ESC [ ... final, SS3 ESC O x, or Alt+key ESC x) or
// the continuation bytes of a UTF-8 character.
void read_rest_of_key(int c)
{
    if (c == 0x1b) {
        int c2 = next_byte();
        if (c2 == '[') {
            int b;
            do
                b = next_byte();
            while (b != EOF && !(b >= 0x40 && b <= 0x7e));
        } else if (c2 == 'O') {
            next_byte();
        }
        return;
    }
    int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    while (more-- > 0) {
        int b = next_byte();
        if (b == EOF || (b & 0xc0) != 0x80)
            return;
    }
}

int wait_on_terminal()
{
    // No echo, no line editing and no signal keys, so that one key press,
    // Ctrl-C included, reaches us as it is typed.
    struct termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // A signal that was ignored when we started (nohup) stays ignored.
    struct sigaction sa = {};
    sa.sa_handler = on_exit_signal;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < n_exit_signals; ++i) {
        sigaction(exit_signals[i], nullptr, &saved_actions[i]);
        if (saved_actions[i].sa_handler != SIG_IGN)
            sigaction(exit_signals[i], &sa, nullptr);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    // Raw before the output shows, so a key pressed on seeing it is not echoed.
    std::cout.flush();
    int c = read_byte();
    if (c != EOF)
        read_rest_of_key(c);

    restore_terminal();
    for (std::size_t i = 0; i < n_exit_signals; ++i)
        sigaction(exit_signals[i], &saved_actions[i], nullptr);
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
