#ifndef SUPPORT_SIGNALS_H
#define SUPPORT_SIGNALS_H

// Every signal but SIGKILL, named here since there is no portable way to get
// a name, with what it does to a process that has not changed its action:
// the table that the signal and job-control tests pick their cases from;
// and the limits on queued signals that the signal tests run under.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <ostream>
#include <string>
#include <vector>

enum class by_default { ends, ignored, stops };

struct signal_case {
    int sig;
    std::string name;
    by_default action;
};

void PrintTo(const signal_case& s, std::ostream* os);

// The case's name, for a parameterised test.
std::string case_name(const ::testing::TestParamInfo<signal_case>& i);

std::vector<signal_case> all_signals();

// The signals that pick chooses.
std::vector<signal_case> signals_that(bool (*pick)(const signal_case&));

// The limits on signals queued at once (ulimit -i) that a signal is tested
// under: the test's own, and none, where the system refuses a real-time
// signal that a thread sends itself (raise) but delivers one sent by kill.
// Only the test's own where there is no such limit.
struct queue_limit {
    std::string name; // for a case's name: empty for the test's own
    rlim_t pending;   // RLIM_INFINITY for the test's own
};

void PrintTo(const queue_limit& q, std::ostream* os);

std::vector<queue_limit> queue_limits();

// Sets this process's limit to pending, unless that is RLIM_INFINITY.
void limit_queue(rlim_t pending);

// Empty where a test can send the signal to the program; otherwise why not,
// for the test to skip with. qemu-user (program.h, emulator()) keeps some of
// the host's real-time signals for itself, so it has no host signal for the
// target's last ones, and an emulated kill() of them fails. Natively, empty.
std::string unsendable(const signal_case& s);

#endif
