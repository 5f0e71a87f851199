// The test's own job-control shell (see shell.h).

#include "support/shell.h"

#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace {

// Puts the shell and the program on two different CPUs, where there are two,
// so that the shell's signals arrive while the program runs.
void apart(pid_t job)
{
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        return;
    int cpus[2];
    int found = 0;
    for (int c = 0; c < CPU_SETSIZE && found < 2; ++c)
        if (CPU_ISSET(c, &allowed))
            cpus[found++] = c;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[0], &one);
    sched_setaffinity(job, sizeof one, &one);
    CPU_ZERO(&one);
    CPU_SET(cpus[1], &one);
    sched_setaffinity(0, sizeof one, &one);
#else
    (void)job; // elsewhere the scheduler places them
#endif
}

struct job_shell {
    int tty;
    const start_with& w;
    int events;
    int commands;
    pid_t job = -1; // the program, and its process group
    int running = 0;
    // Until when to keep continuing the program: long enough for a key to
    // end the wait, short enough that a program slowed down (by a sanitizer,
    // by a loaded machine) gets on once it is over.
    std::chrono::steady_clock::time_point continue_until;

    job_shell(int tty_, const start_with& w_, int events_, int commands_)
        : tty(tty_), w(w_), events(events_), commands(commands_)
    {
    }

    // The terminal's settings as the shell found them, which it gives its
    // jobs; and those of its line editor, at its prompt.
    termios given{};
    termios at_prompt{};

    // Back at the prompt, holding the terminal.
    void prompt()
    {
        tcsetpgrp(tty, getpgrp());
        if (w.line_editor)
            tcsetattr(tty, TCSANOW, &at_prompt);
    }

    // The terminal to the job, with the settings the shell gives its jobs.
    void to_foreground()
    {
        if (w.line_editor)
            tcsetattr(tty, TCSANOW, &given);
        tcsetpgrp(tty, job);
    }

    void tell(shell_event::kind what, pid_t pid, int status = 0)
    {
        const shell_event e = {what, pid, status};
        if (write(events, &e, sizeof e) != sizeof e)
            _exit(1);
    }

    // The program as the terminal's foreground job, in a process group of
    // its own; or in the background, with the shell back at its prompt
    // before the program can reach its wait.
    void start_job()
    {
        if (w.in_background)
            prompt();
        job = fork();
        if (job == 0) {
            setpgid(0, 0);
            if (!w.in_background) {
                sigset_t ttou;
                sigemptyset(&ttou);
                sigaddset(&ttou, SIGTTOU);
                sigprocmask(SIG_BLOCK, &ttou, nullptr);
                tcsetpgrp(tty, getpid());
                sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
            }
            exec_program(tty, w);
        }
        setpgid(job, job);
        ++running;
        tell(shell_event::kind::started, job);
    }

    void obey(shell_command c)
    {
        switch (c) {
        case shell_command::fg:
            to_foreground();
            kill(job, SIGCONT);
            break;
        case shell_command::start_second: {
            pid_t second = fork();
            if (second == 0) {
                setpgid(0, job);
                exec_program(tty, w);
            }
            setpgid(second, job);
            ++running;
            tell(shell_event::kind::started, second);
            break;
        }
        case shell_command::keep_continuing:
            continue_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            apart(job);
            break;
        }
    }

    void run()
    {
        setsid();
        ioctl(tty, TIOCSCTTY, 0);
        tcgetattr(tty, &given);
        at_prompt = line_editor_settings(given);
        start_job();
        signal(SIGTTOU, SIG_IGN); // to take the terminal back from the background
        while (running > 0) {
            int status = 0;
            pid_t who = waitpid(-1, &status, WUNTRACED | WCONTINUED | WNOHANG);
            if (who > 0) {
                if (w.job_control && WIFSTOPPED(status))
                    prompt();
                running -= has_ended(status) ? 1 : 0;
                tell(shell_event::kind::changed, who, status);
                continue;
            }
            if (who < 0 && errno != EINTR)
                break;
            // Until it is reaped, job is still its pid.
            const bool continuing = std::chrono::steady_clock::now() < continue_until;
            for (int i = 0; continuing && i < 100; ++i)
                kill(job, SIGCONT);
            struct pollfd p = {commands, POLLIN, 0};
            if (poll(&p, 1, continuing ? 0 : 2) != 1)
                continue;
            shell_command c;
            if (read(commands, &c, sizeof c) != sizeof c)
                commands = -1; // the test has gone: no more commands
            else
                obey(c);
        }
    }
};

} // namespace

termios line_editor_settings(const termios& given)
{
    termios t = given;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
    return t;
}

void run_shell(int tty, const start_with& w, int events, int commands)
{
    job_shell shell(tty, w, events, commands);
    shell.run();
    _exit(0);
}
