#ifndef SUPPORT_SHELL_H
#define SUPPORT_SHELL_H

// The test's own job-control shell: it leads a pseudo-terminal's session,
// runs the program as its foreground job, reports what becomes of it and
// carries out the test's commands. A stop needs such a shell: the system drops
// SIGTSTP sent to a process group with no parent in its session outside the
// group. Unlike bash, it does not put its own settings back when a job stops:
// what the program leaves is what the test sees. With a line editor
// (start_with::line_editor) it sets the editor's own instead, as busybox sh
// and fish do, and puts the ones it found back before fg.
//
// The test and the shell talk over two pipes: the shell writes a shell_event
// for each program it starts and each change in a program's state; the test
// writes one shell_command for each thing the shell is to do. A new command
// is a new value below and its case in job_shell::obey (shell.cpp).

#include <sys/types.h>
#include <termios.h>

#include "support/program.h"

struct shell_event {
    enum class kind : int {
        started, // the shell started pid
        changed, // pid stopped, continued or ended: status says which
    };
    kind what;
    pid_t pid;
    int status; // the wait status, for a change
};

enum class shell_command : unsigned char {
    fg,              // give the program the terminal and continue it
    start_second,    // start a second program on the terminal, in the same job
    keep_continuing, // continue the program over and over for a while
};

// The settings of the shell's line editor at its prompt, from those the
// shell found on the terminal.
termios line_editor_settings(const termios& given);

// Becomes the shell on tty, starting the program as w says; writes events to
// the pipe events, reads commands from the pipe commands, and exits once every
// program it started has ended.
[[noreturn]] void run_shell(int tty, const start_with& w, int events, int commands);

#endif
