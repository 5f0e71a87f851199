// A pseudo-terminal for a test, and reading from it with a deadline.

#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Opens pseudo-terminals and puts time limits on waiting for them. open_pty gives either both ends
// or a failure with the master closed, and close_fd marks what it closes with -1, so that the
// destructor can run over a pty that never opened. The deadlines are kept on the steady clock,
// which changes of the system time do not move.
bool open_pty(int& master, int& slave)
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        close_fd(master);
        return false;
    }
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        close_fd(master);
        return false;
    }
    return true;
}

pty::pty()
{
    open_pty(master, slave);
}

pty::~pty()
{
    close_fd(slave);
    close_fd(master);
}

int patience_ms()
{
    static const int ms = [] {
        const char* set = std::getenv("MERGE_DEMO_TEST_PATIENCE_MS");
        const int n = set != nullptr ? std::atoi(set) : 0;
        // atoi gives 0 for text that is no number, so an unset, unreadable, zero or negative value
        // falls back to 3000.
        return n > 0 ? n : 3000;
    }();
    return ms;
}

void close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

int ms_left(std::chrono::steady_clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool until_input_settles(int tty, const std::function<bool()>& done)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(patience_ms());
    const auto quiet = std::chrono::milliseconds(patience_ms() / 10);
    int queued = -1; // bytes in the terminal's input queue
    auto since = clock::now();
    while (!done()) {
        int n = 0;
        ioctl(tty, FIONREAD, &n);
        // With a patience of 3000 the count must hold for over 300 ms; the initial -1 is no real
        // count, so the first pass starts the clock.
        if (n != queued) {
            queued = n;
            since = clock::now();
        } else if (clock::now() - since > quiet || clock::now() > end) {
            return false;
        }
    }
    return true;
}

std::string read_for(int fd, std::size_t want, int ms)
{
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want) {
        struct pollfd p = {fd, POLLIN, 0};
        int left = ms_left(end);
        if (left == 0 || poll(&p, 1, left) <= 0)
            break;
        char buf[256];
        // Never asks for more than is still wanted: with want 300 and 256 bytes got, it reads at
        // most 44 and leaves the rest for the next reader.
        ssize_t n = read(fd, buf, std::min(sizeof buf, want - got.size()));
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

bool is_raw(const termios& t)
{
    return (t.c_lflag & (ECHO | ICANON)) == 0;
}

bool is_raw(int fd)
{
    termios t{};
    return tcgetattr(fd, &t) == 0 && is_raw(t);
}

std::string lock_echo(int fd)
{
#ifdef TIOCSLCKTRMIOS
    termios lock{};
    // Only the echo bit is locked; the other settings can still be changed.
    lock.c_lflag = ECHO;
    if (ioctl(fd, TIOCSLCKTRMIOS, &lock) != 0)
        return std::string("cannot lock the terminal's settings here (root only): ") +
               std::strerror(errno);
    return "";
#else
    (void)fd;
    return "this system cannot lock a terminal's settings";
#endif
}
