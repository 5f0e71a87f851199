#ifndef COMPAT_GETCH_H
#define COMPAT_GETCH_H

// _getch(): waits for one key press, without echo, and returns it.
// Windows has it in its console library; elsewhere we bring a stand-in that
// behaves as "press any key" does at a console: the output so far is on the
// screen while it waits, one whole key ends the wait (an escape sequence, an
// Alt key or a multi-byte character included) and nothing of it is echoed or
// left for the shell. The terminal's settings are put back on every way out
// (after the key, before a signal ends the process, and on a stop), unless
// another program has changed them since; continued in the foreground, it
// makes the terminal raw again and goes on waiting, whatever SIGCONT's action
// or mask. A read or write that a handled signal interrupts goes on. An input
// left non-blocking is waited on all the same. Off a terminal, one byte or
// the end of input ends the wait; it then returns EOF.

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
