#ifndef SUPPORT_PROGRAM_H
#define SUPPORT_PROGRAM_H

// The built program run as a test needs it: its standard streams set up, its
// signals and limits as given, and how it ended.

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

// The command that runs the target's programs here: the emulator under which
// CTest runs the test programs where they are cross-built
// (CMAKE_CROSSCOMPILING_EMULATOR, such as qemu-aarch64); empty where this
// machine runs them itself.
std::vector<std::string> emulator();

// Replaces this process with the built merge_demo, its streams as they are:
// under the command given (strace.h), if any, and the emulator, if any.
[[noreturn]] void exec_merge_demo(const std::vector<std::string>& under = {});

// What the wait functions return while the process has neither ended nor
// (where asked for) stopped: no wait status is -1.
constexpr int no_status = -1;

// Whether a wait status is the end of the process, by exit or by a signal.
bool has_ended(int status);

// A pipe whose ends are not passed on to the program, but for those it is
// given as its standard streams.
bool make_pipe(int p[2]);

// Everything fd gives until its end.
std::string read_all(int fd);

// Waits up to ms for pid, a child, to end: its wait status, or no_status.
int wait_for(pid_t pid, int ms);

// Waits for pid, a child, to end once a key has been typed on the terminal
// tty: its wait status, or no_status. Once it has taken from the terminal
// all it will take (its input stays as it is for a tenth of patience_ms(),
// pty.h) and goes on, it is not waited for to the end of the patience.
int wait_after_key(pid_t pid, int tty);

// ---- Off a terminal ----

enum class in_from { null, pipe_with_key, closed };
enum class out_to { pipe, full, closed, terminal };

struct outcome {
    int status = no_status;
    std::string out;
    std::string err;
};

// The program run to its end with standard input and output as given and
// standard error a pipe, under the command given (strace.h), if any: what it
// wrote to each (a terminal's output as the terminal shows it), and how it
// ended (killed after patience_ms(), pty.h).
outcome run_program(in_from in, out_to out, const std::vector<std::string>& under = {});

// ---- On a terminal ----

// How a test starts the program, where it differs from a plain start.
struct start_with {
    int ignored = 0;              // a signal it starts with ignored, as nohup does
    int blocked = 0;              // a signal it starts with blocked
    int out = -1;                 // its standard output, when not the terminal
    rlim_t fsize = RLIM_INFINITY; // the largest file it may write
    // The most signals queued for it at once (ulimit -i; signals.h):
    // RLIM_INFINITY leaves the test's own.
    rlim_t sigpending = RLIM_INFINITY;
    // The shell takes the terminal back whenever the program stops, as an
    // interactive shell does, and gives it back on fg (see shell.h).
    bool job_control = false;
    // Started in the background, as `merge_demo &`: the shell keeps the
    // terminal until fg.
    bool in_background = false;
    // While the shell holds the terminal it is at its prompt, whose line
    // editor has settings of its own (as busybox's and fish's have: no
    // echo, no lines, no signal keys, no quit or suspend character); it puts
    // the settings it found back before fg gives a job the terminal.
    bool line_editor = false;
    // Continued over and over as it ends: LeakSanitizer, when the program is
    // built with it, stops the process at its end to look for leaks, and a
    // continue would undo that stop and leave it waiting for ever.
    bool no_leak_check = false;
    // A command the program runs under, such as strace (strace.h), which
    // also turns the leak check off: LeakSanitizer cannot work under ptrace.
    std::vector<std::string> under;
};

// Replaces this process with the program, its standard streams on tty (or
// standard output on w.out), set up as w says, and no core dump.
[[noreturn]] void exec_program(int tty, const start_with& w);

#endif
