#ifndef SUPPORT_SIGNALS_H
#define SUPPORT_SIGNALS_H

// Every signal but SIGKILL, named here since there is no portable way to get
// a name, with what it does to a process that has not changed its action:
// the table that the signal and job-control tests pick their cases from.

#include <gtest/gtest.h>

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

#endif
