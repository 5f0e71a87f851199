// The terminal's mode for the key wait (see term_mode.h). Its state is
// shared with the signal handlers that call it.

#include "compat/term_mode.h"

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
    if (!in_foreground(fd) || tcgetattr(fd, &now) != 0)
        return;
    if (!holds_switch(now))
        given = now;
    const termios raw = raw_from(given);
    if (tcsetattr(fd, TCSANOW, &raw) == 0 && tcgetattr(fd, &reported) == 0)
        switched = 1;
}

void put_back(int fd)
{
    termios now;
    if (!in_foreground(fd) || tcgetattr(fd, &now) != 0 || !holds_switch(now))
        return;
    const termios back = with_switched_flags(now, given, given, reported);
    tcsetattr(fd, TCSANOW, &back);
}

} // namespace compat
