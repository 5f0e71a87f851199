#ifndef SUPPORT_PTY_H
#define SUPPORT_PTY_H

// A pseudo-terminal for a test, and waiting on the file descriptors of a
// program under test with a limit, so that a program that never answers fails
// its test rather than hangs it.

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "compat/term_mode.h"

// A new pseudo-terminal, both ends close-on-exec (a program under test gets
// the slave only as the streams it is given); false if none could be had.
bool open_pty(int& master, int& slave);

// A pseudo-terminal, closed when it goes out of scope; master and slave are
// -1 if it could not be opened.
struct pty {
    int master = -1;
    int slave = -1;

    pty();
    pty(const pty&) = delete;
    pty& operator=(const pty&) = delete;
    ~pty();
};

// How long a test waits for what it expects of the program (its report, its
// end, a change of the terminal) before it calls it missing: 3 s, or
// MERGE_DEMO_TEST_PATIENCE_MS where the build is slow (the sanitize
// preset's tests set it).
int patience_ms();

// fd closed, if open, and set to -1.
void close_fd(int& fd);

// What is left of the time until end, in milliseconds.
int ms_left(std::chrono::steady_clock::time_point end);

// Calls done(), which waits a little itself, until it holds, or until the
// terminal tty's input queue has stayed as it is for a tenth of
// patience_ms() (whoever reads it has taken all it will), or patience_ms()
// has passed: whether done() held. So a program that has had its key and
// goes on is not waited for to the end of the patience.
bool until_input_settles(int tty, const std::function<bool()>& done);

// What fd gives within ms, until it has given want bytes.
std::string read_for(int fd, std::size_t want, int ms);

// Whether the terminal's settings are the key wait's: no echo, no lines.
bool is_raw(const termios& t);

// Whether the terminal fd is in the key wait's settings.
bool is_raw(int fd);

// Locks the terminal fd's echo as it is now (Linux's TIOCSLCKTRMIOS, which
// only root may set on a pseudo-terminal): empty, or why it could not.
std::string lock_echo(int fd);

// Whether two settings of a terminal are the same in every field: the key
// wait's own comparison.
using compat::same_settings;

#endif
