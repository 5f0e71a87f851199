#ifndef COMPAT_TERM_MODE_H
#define COMPAT_TERM_MODE_H

// The terminal's mode for the key wait, on POSIX terminals: raw while the
// program waits, and put back as the shell gave it to the program.
//
// Every function here may run in a signal handler, and calls only
// async-signal-safe functions.

#include <termios.h>

namespace compat {

// Whether a and b are the same in every field a program can set.
bool same_settings(const termios& a, const termios& b);

// t, made to read one key press as it is typed: no echo, no line editing, no
// signal keys, and none of the input flags that change or drop a byte.
// Output is processed as before.
termios raw_from(const termios& t);

// t with every flag that the switch from before to after changed (the bits
// of the four flag words, and the control characters) set as in from.
termios with_switched_flags(const termios& t, const termios& from, const termios& before,
                            const termios& after);

// Makes the terminal on fd raw, if our process group has it in the
// foreground (in the background its settings are the shell's, and changing
// them would stop us). The settings to put back are read here, as the
// shell gives the terminal to the program in the foreground; over our own
// raw settings, which a stop the program could not catch (SIGSTOP) leaves
// in place, they are those settings with our flags as the shell gave them.
// A terminal that refuses the switch is left as it is. Calls that are
// interrupted are tried again.
void make_raw(int fd);

// Puts back, from the foreground, the flags that make_raw changed, while
// they still hold what the terminal reported after the switch: if another
// program has changed them since, they are its to put back. Flags the switch
// did not change are left as they are now, whoever changed them. A terminal
// whose settings cannot be read is taken to hold the switch still.
void put_back(int fd);

} // namespace compat

#endif
