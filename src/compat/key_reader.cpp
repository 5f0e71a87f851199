// The grammar of one key press, over any source of bytes (see key_reader.h).

#include "compat/key_reader.h"

namespace compat {

namespace {

constexpr int esc = 0x1b;

// Where the key's bytes come from: a plain function, as the key wait's is.
using source = int (*)();

bool in(int b, int lo, int hi)
{
    return b >= lo && b <= hi;
}

// The continuation bytes of the UTF-8 character that c begins, if any.
void read_rest_of_char(int c, source next)
{
    int more = 0;
    if (c >= 0xf0)
        more = 3;
    else if (c >= 0xe0)
        more = 2;
    else if (c >= 0xc0)
        more = 1;
    while (more-- > 0) {
        const int b = next();
        if (b == no_byte || (b & 0xc0) != 0x80)
            return;
    }
}

// After ESC [: parameters, intermediates, then the final byte, which the
// last next() has taken. The Linux console's F1 to F5 are ESC [ [ and a
// letter.
void read_csi(source next)
{
    int b = next();
    if (b == '[') {
        next();
        return;
    }
    while (in(b, 0x30, 0x3f))
        b = next();
    while (in(b, 0x20, 0x2f))
        b = next();
}

// After ESC O, a keypad or function key: digits for a modifier (ESC O 2 P is
// Shift+F1 on some terminals), then its final byte.
void read_ss3(source next)
{
    int b = next();
    while (in(b, 0x30, 0x3f))
        b = next();
}

// After ESC: Escape alone, when nothing follows in time; an escape sequence;
// or Alt with one more key, which may itself begin with ESC (Alt+Up is
// ESC ESC [ A) once.
void read_after_esc(bool alt, source next)
{
    const int b = next();
    if (b == '[')
        read_csi(next);
    else if (b == 'O')
        read_ss3(next);
    else if (b == esc && alt)
        read_after_esc(false, next);
    else if (b != no_byte)
        read_rest_of_char(b, next);
}

} // namespace

void read_rest_of_key(int first, int (*next)())
{
    if (first == esc)
        read_after_esc(true, next);
    else
        read_rest_of_char(first, next);
}

} // namespace compat
