#ifndef FD_WAIT_H
#define FD_WAIT_H

// Waiting on the file descriptors of a program under test, with a limit, so
// that a program that never answers fails its test rather than hangs it.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

// What is left of the time until end, in milliseconds.
inline int ms_left(std::chrono::steady_clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// What fd gives within ms, until it has given want bytes.
inline std::string read_for(int fd, std::size_t want, int ms)
{
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want) {
        struct pollfd p = {fd, POLLIN, 0};
        int left = ms_left(end);
        if (left == 0 || poll(&p, 1, left) <= 0)
            break;
        char buf[256];
        ssize_t n = read(fd, buf, std::min(sizeof buf, want - got.size()));
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// Whether the terminal's settings are the key wait's: no echo, no lines.
inline bool is_raw(const termios& t)
{
    return (t.c_lflag & (ECHO | ICANON)) == 0;
}

#endif
