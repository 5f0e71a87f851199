#ifndef SUPPORT_STRACE_H
#define SUPPORT_STRACE_H

// strace, to see the system calls the program makes and to make one of them
// fail: the faults a terminal, a hang-up or a sandbox can give it, on cue.

#include <string>
#include <vector>

// Empty when strace can trace here; otherwise why not (not installed,
// ptrace not allowed), for a test to skip with.
std::string strace_missing();

// A file for a log of this test process's own.
std::string log_file();

// The command that runs a program under strace, the program keeping its pid
// (-D), with the calls named (strace's -e trace=, such as "ioctl") logged to
// log.
std::vector<std::string> strace_logging(const std::string& calls, const std::string& log);

// The command that runs a program under strace with the n-th call of
// syscall failing with error (as strace names it, such as EIO), the calls
// logged to log.
std::vector<std::string> strace_failing(const std::string& syscall, int n, const std::string& error,
                                        const std::string& log = "/dev/null");

// The command that runs a program under strace with every call of syscall
// taking ms milliseconds longer to return.
std::vector<std::string> strace_slowing(const std::string& syscall, int ms);

// The calls that a finished log holds, in order, each as its name and first
// argument ("write 1"), an ioctl with its request ("ioctl 0 TCSETS"), and
// " injected" after one that strace made fail; empty if the log did not end
// within patience_ms() (pty.h).
std::vector<std::string> logged_calls(const std::string& log);

#endif
