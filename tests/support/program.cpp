// The built program run with its standard streams set up.

#include "support/program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "support/pty.h"
#include "support/signals.h"

// Runs the built program and collects how it ended. run_program forks a child on pipes or a
// pseudo-terminal, reads both outputs to their end and then reaps it; exec_program instead turns
// the calling process into the program on a terminal, with signals and limits that survive the
// exec. Both hand over to exec_merge_demo, which builds the command line. The wait functions poll
// waitpid without blocking and give a raw wait status or no_status.
std::vector<std::string> emulator()
{
    std::vector<std::string> words;
    for (const char* w : {MERGE_DEMO_EMULATOR})
        if (*w != '\0')
            words.emplace_back(w);
    return words;
}

bool has_ended(int status)
{
    return WIFEXITED(status) || WIFSIGNALED(status);
}

bool make_pipe(int p[2])
{
    if (pipe(p) != 0)
        return false;
    // dup2 does not copy this flag, so an end installed as stream 0, 1 or 2 outlives the exec
    // while the pipe's own descriptors close.
    fcntl(p[0], F_SETFD, FD_CLOEXEC);
    fcntl(p[1], F_SETFD, FD_CLOEXEC);
    return true;
}

std::string read_all(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    // A read error ends the loop as the end of the data does: on Linux a terminal's master fails
    // with EIO once the slave is closed everywhere.
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

int wait_for(pid_t pid, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end)
            return no_status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

int wait_after_key(pid_t pid, int tty)
{
    int status = no_status;
    // The 10 ms given to wait_for are the pause between looks at the input queue, as
    // until_input_settles does not sleep itself.
    until_input_settles(tty, [&] {
        status = wait_for(pid, 10);
        return status != no_status;
    });
    return status;
}

namespace {

// fd, moved out of the way of 0, 1 and 2 before they are set up.
int lifted(int fd)
{
    return fd < 0 ? fd : fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

void no_leak_check()
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
}

} // namespace

void exec_merge_demo(const std::vector<std::string>& under)
{
    std::vector<std::string> command = under;
    for (const std::string& w : emulator())
        command.push_back(w);
    command.emplace_back(MERGE_DEMO);
    std::vector<char*> argv;
    // The pointers are taken once command is complete: a later push_back could move the strings
    // and leave them dangling.
    for (std::string& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!under.empty())
        no_leak_check();
    execvp(argv[0], argv.data());
    _exit(127);
}

outcome run_program(in_from in, out_to out, const std::vector<std::string>& under)
{
    int inp[2], outp[2], errp[2];
    if (!make_pipe(inp) || !make_pipe(outp) || !make_pipe(errp))
        return {};
    if (out == out_to::terminal) {
        // The terminal's master is read as the pipe would be.
        close(outp[0]);
        close(outp[1]);
        if (!open_pty(outp[0], outp[1]))
            return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        // All three sources are moved to 3 or above before the first dup2, which could otherwise
        // overwrite one still to be used; -1 passes through lifted and means a closed stream.
        int src_in = lifted(in == in_from::null            ? open("/dev/null", O_RDONLY)
                            : in == in_from::pipe_with_key ? inp[0]
                                                           : -1);
        int src_out = lifted(out == out_to::full     ? open("/dev/full", O_WRONLY)
                             : out == out_to::closed ? -1
                                                     : outp[1]);
        int src_err = lifted(errp[1]);
        if (src_in < 0)
            close(0);
        else
            dup2(src_in, 0);
        if (src_out < 0)
            close(1);
        else
            dup2(src_out, 1);
        dup2(src_err, 2);
        exec_merge_demo(under);
    }
    // While this process held a writing end, read_all below would never see the end of the output.
    close(inp[0]);
    close(outp[1]);
    close(errp[1]);
    if (in == in_from::pipe_with_key && write(inp[1], "x", 1) != 1)
        ADD_FAILURE() << "could not write the key";
    close(inp[1]);
    outcome r;
    r.out = read_all(outp[0]);
    r.err = read_all(errp[0]);
    close(outp[0]);
    close(errp[0]);
    r.status = wait_for(pid, patience_ms());
    if (r.status == no_status)
        kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    return r;
}

void exec_program(int tty, const start_with& w)
{
    dup2(tty, 0);
    dup2(w.out >= 0 ? w.out : tty, 1);
    dup2(tty, 2);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (w.fsize != RLIM_INFINITY) {
        struct rlimit fsize = {w.fsize, w.fsize};
        setrlimit(RLIMIT_FSIZE, &fsize);
    }
    limit_queue(w.sigpending);
    // As a shell starts its jobs, whatever the shell itself ignores.
    signal(SIGTTOU, SIG_DFL);
    // Comes after the SIGTTOU reset, so that a test can ask for SIGTTOU itself to be ignored.
    if (w.ignored != 0)
        signal(w.ignored, SIG_IGN);
    if (w.no_leak_check)
        no_leak_check();
    if (w.blocked != 0) {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, w.blocked);
        sigprocmask(SIG_BLOCK, &s, nullptr);
    }
    exec_merge_demo(w.under);
}
