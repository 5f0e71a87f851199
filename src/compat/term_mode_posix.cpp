// The terminal's mode for the key wait (see term_mode.h). Its state is
// shared with the signal handlers that call it.

#include "compat/term_mode.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace compat {

namespace {

// The settings the shell gave us, to put back; and what the terminal
// reported once it had taken our switch to raw, which may be less than we
// asked for (a terminal can lock flags).
termios given;
termios reported;
volatile std::sig_atomic_t switched = 0;

// A call to the terminal that was interrupted, or found it busy, is tried
// again: a few times, since a handler must not spin.
bool retried(int (*call)(int, termios*), int fd, termios* t)
{
    for (int i = 0; i < 3; ++i) {
        if (call(fd, t) == 0)
            return true;
        if (errno != EINTR && errno != EAGAIN)
            return false;
    }
    return false;
}

bool get(int fd, termios& t)
{
    return retried(tcgetattr, fd, &t);
}

bool set(int fd, const termios& t)
{
    termios copy = t;
    return retried([](int f, termios* p) { return tcsetattr(f, TCSANOW, p); }, fd, &copy);
}

// Whether the terminal's settings are ours to change: not while the shell has
// put our process group in the background.
bool in_foreground(int fd)
{
    const pid_t fg = tcgetpgrp(fd);
    return fg == -1 || fg == getpgrp();
}

// Whether t still holds our switch: every flag it changed as it left it.
bool holds_switch(const termios& t)
{
    return switched != 0 && same_settings(with_switched_flags(t, reported, given, reported), t);
}

// t with the flags of our switch as the shell gave them.
termios switched_back(const termios& t)
{
    return with_switched_flags(t, given, given, reported);
}

} // namespace

bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

termios raw_from(const termios& t)
{
    termios raw = t;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

termios with_switched_flags(const termios& t, const termios& from, const termios& before,
                            const termios& after)
{
    termios r = t;
    const auto take = [](tcflag_t now, tcflag_t src, tcflag_t changed) {
        return (now & ~changed) | (src & changed);
    };
    r.c_iflag = take(t.c_iflag, from.c_iflag, before.c_iflag ^ after.c_iflag);
    r.c_oflag = take(t.c_oflag, from.c_oflag, before.c_oflag ^ after.c_oflag);
    r.c_cflag = take(t.c_cflag, from.c_cflag, before.c_cflag ^ after.c_cflag);
    r.c_lflag = take(t.c_lflag, from.c_lflag, before.c_lflag ^ after.c_lflag);
    for (unsigned i = 0; i < NCCS; ++i)
        if (before.c_cc[i] != after.c_cc[i])
            r.c_cc[i] = from.c_cc[i];
    return r;
}

void make_raw(int fd)
{
    termios now;
    if (!in_foreground(fd) || !get(fd, now))
        return;
    // Over our own switch (a stop we could not catch left it), the settings
    // to put back are the terminal's as they are now with our flags as the
    // shell gave them: a flag changed from outside meanwhile is kept. Any
    // other settings are the ones the shell gives us now.
    given = holds_switch(now) ? switched_back(now) : now;
    const termios raw = raw_from(given);
    if (!set(fd, raw))
        return; // refused: the wait goes on as the terminal is
    // Made raw, so counted as made even if the terminal cannot say how.
    if (!get(fd, reported))
        reported = raw;
    switched = 1;
}

void put_back(int fd)
{
    termios now;
    if (!in_foreground(fd))
        return;
    // Unreadable, it is taken to hold our switch still: never left raw for
    // want of a look.
    if (!get(fd, now))
        now = reported;
    if (holds_switch(now))
        set(fd, switched_back(now));
}

} // namespace compat
