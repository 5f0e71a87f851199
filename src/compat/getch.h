#ifndef COMPAT_GETCH_H
#define COMPAT_GETCH_H

// _getch(): waits for one key press, without echo, and returns its first
// byte. Windows has it in its console library. Elsewhere we bring a stand-in
// that behaves as "press any key" does at a console: one whole key ends the
// wait, none of it is echoed or left for the shell, and the terminal is put
// back as the shell gave it on every way out. Off a terminal one byte, or
// the end of the input, ends it (then EOF). The whole account is in the
// manual page, man/merge_demo.1.in ("THE KEY WAIT").

#ifdef _WIN32
#include <conio.h>
namespace compat {
using ::_getch;
}
#else
namespace compat {
int _getch();
}
#endif

#endif
