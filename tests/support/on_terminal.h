#ifndef SUPPORT_ON_TERMINAL_H
#define SUPPORT_ON_TERMINAL_H

// The fixture of the tests that run the program on a pseudo-terminal, as the
// foreground job of the test's own shell there (shell.h).

#include <gtest/gtest.h>

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

#include "support/program.h"
#include "support/shell.h"

class OnTerminal : public ::testing::Test {
  protected:
    int master = -1;
    int slave = -1; // the program's standard streams share this description
    pid_t shell = -1;
    pid_t pid = -1;    // the program
    pid_t second = -1; // a second program on the same terminal, if started
    int events = -1;
    int commands = -1;
    std::vector<shell_event> ends; // each program's end, as the shell told it
    termios before{};              // the terminal's settings before the program

    void SetUp() override;
    void TearDown() override;

    // A new terminal and shell, for a test that runs the program again.
    void restart();

    // Sets the terminal as the test wants it before the program starts.
    void set_terminal(const termios& t);

    // Starts the shell, and the program under it; false if either failed.
    bool start(const start_with& w = start_with());

    // The next thing the shell reports within ms; pid -1 if nothing came.
    shell_event next_event(int ms);

    // The program the shell starts next, or -1.
    pid_t next_start();

    void command(shell_command c);

    // How p ended, or no_status while it runs, as far as the shell has said.
    int end_of(pid_t p);

    // The status that p (the program, unless another is named) ends with
    // within ms, or no_status.
    int end_status(int ms, pid_t p = -1);

    // The status the program stops or ends with within ms, or no_status.
    int stop_status(int ms);

    termios settings();

    // Whether the terminal goes raw within ms.
    bool raw_within(int ms);

    // Whether the terminal's settings become want within ms.
    bool settings_within(const termios& want, int ms);

    // What the terminal shows, until it has shown want bytes; or less, once
    // the program has ended, or has made the terminal raw and shows nothing
    // more, so that a report cut short fails at once.
    std::string shown(std::size_t want);

    // Waits until the whole report is on the screen and the key wait has begun.
    void expect_waiting_with_report_shown();

    // Input still in the terminal's queue, that a shell would read next.
    std::string unread_input();

    // The status that p (the program, unless another is named; with 0,
    // whichever program ends first) ends with once it has had its key, or
    // no_status: once it has taken from the terminal all it will take and
    // goes on, it is not waited for to the end of the patience.
    int end_after_key(pid_t p = -1);

    // Presses key: the program ends with status code, and leaves nothing
    // behind, neither on the screen nor in the terminal.
    void expect_key_ends_it(const std::string& key, int code = 0);

    // The same, once the key has been pressed; left is what was typed after
    // it, which the terminal must still hold for the shell.
    void expect_ended_by_key(int code = 0, const std::string& left = "");
};

#endif
