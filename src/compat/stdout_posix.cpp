// Standard output for std::cout on POSIX systems, in place of the C
// library's: every byte of the report reaches it or the stream says it did
// not. The C library's line-buffered stream counts a line that it failed to
// write as written, and gives up on an output left non-blocking
// (O_NONBLOCK) by whoever shares it; this one waits for room there, as the
// key wait waits for input. Buffered as the C library buffers it: by line
// on a terminal, otherwise until flushed.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <streambuf>

#include <poll.h>
#include <unistd.h>

namespace compat {

namespace {

// All of n bytes from p, going on after a signal and waiting for room.
bool write_all(const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = write(STDOUT_FILENO, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EAGAIN) {
            struct pollfd room = {STDOUT_FILENO, POLLOUT, 0};
            poll(&room, 1, -1);
        } else if (w == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The bytes not yet written. Of static storage, so that it is zeroed before
// the program starts, at no cost to its start.
char buf[BUFSIZ];

// It keeps no put area, so that every byte passes through overflow or
// xsputn and a line end is seen as it comes.
class out_buffer : public std::streambuf {
  protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        const char b = traits_type::to_char_type(c);
        return xsputn(&b, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i) {
            if (used == sizeof buf && sync() != 0)
                return i;
            buf[used++] = s[i];
            if (by_line && s[i] == '\n' && sync() != 0)
                return i;
        }
        return n;
    }

    int sync() override
    {
        const bool ok = write_all(buf, used);
        used = 0;
        return ok ? 0 : -1;
    }

  private:
    std::size_t used = 0;
    const bool by_line = isatty(STDOUT_FILENO) == 1;
};

// In std::cout from before main until the end of the program, when the C
// library's buffer, empty, is given back for the streams' last flush.
struct installed {
    out_buffer buffer;
    std::streambuf* was = std::cout.rdbuf(&buffer);

    installed() = default;
    installed(const installed&) = delete;
    installed& operator=(const installed&) = delete;
    ~installed()
    {
        std::cout.flush();
        std::cout.rdbuf(was);
    }
} out;

} // namespace

} // namespace compat
