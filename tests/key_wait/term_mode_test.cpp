// The terminal's mode on a pseudo-terminal of the test's own, without the
// program: what make_raw changes and what put_back puts back, when nothing,
// the shell, another program or the terminal itself changes the settings in
// between.

#include "compat/term_mode.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/pty.h"

namespace {

class TermMode : public ::testing::Test {
  protected:
    pty terminal;
    const int slave = terminal.slave;
    termios cooked{};

    void SetUp() override
    {
        ASSERT_GE(slave, 0);
        ASSERT_EQ(tcgetattr(slave, &cooked), 0);
    }

    termios now()
    {
        termios t{};
        EXPECT_EQ(tcgetattr(slave, &t), 0);
        return t;
    }

    void set(const termios& t)
    {
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    }

    bool is_raw()
    {
        return same_settings(now(), compat::raw_from(cooked));
    }
};

TEST_F(TermMode, PutsBackWhatItFound)
{
    compat::make_raw(slave);
    EXPECT_TRUE(is_raw());
    compat::put_back(slave);
    EXPECT_TRUE(same_settings(now(), cooked));
}

// A flag the wait never touches, changed from outside while it waits (a
// terminal emulator switching its encoding): kept, and the rest cooked.
TEST_F(TermMode, KeepsAFlagChangedFromOutside)
{
    compat::make_raw(slave);
    termios t = now();
    t.c_iflag ^= IUTF8;
    set(t);
    compat::put_back(slave);
    termios want = cooked;
    want.c_iflag ^= IUTF8;
    EXPECT_TRUE(same_settings(now(), want));
}

// Another program has changed a flag of ours since (it made the terminal
// cooked again, or raw its own way): the settings are its to put back.
TEST_F(TermMode, LeavesAFlagOfOursThatAnotherProgramChanged)
{
    compat::make_raw(slave);
    termios theirs = now();
    theirs.c_lflag |= ECHO;
    set(theirs);
    compat::put_back(slave);
    EXPECT_TRUE(same_settings(now(), theirs));
}

// Stopped with no chance to put the terminal back (SIGSTOP) and continued:
// raw again, and still the first settings to put back, not our raw ones.
TEST_F(TermMode, TakenAgainOverItsOwnSettings)
{
    compat::make_raw(slave);
    compat::make_raw(slave);
    EXPECT_TRUE(is_raw());
    compat::put_back(slave);
    EXPECT_TRUE(same_settings(now(), cooked));
}

// Stopped with the terminal put back, and the shell's settings changed
// meanwhile (stty while stopped, or a shell that gives its jobs settings of
// its own): taken again, it puts back those.
TEST_F(TermMode, TakenAgainPutsBackTheSettingsItIsGivenThen)
{
    compat::make_raw(slave);
    compat::put_back(slave);
    termios given = cooked;
    given.c_cc[VSUSP] = _POSIX_VDISABLE;
    given.c_oflag ^= ONLCR;
    set(given);
    compat::make_raw(slave);
    EXPECT_TRUE(same_settings(now(), compat::raw_from(given)));
    compat::put_back(slave);
    EXPECT_TRUE(same_settings(now(), given));
}

// A terminal whose settings are locked in part (Linux lets root lock a
// pseudo-terminal's flags): what the terminal refused is not taken for a
// change by another program, and the terminal is left as found.
TEST_F(TermMode, PutsBackATerminalThatRefusedSomeFlags)
{
    const std::string why = lock_echo(slave);
    if (!why.empty())
        GTEST_SKIP() << why;
    compat::make_raw(slave);
    termios raw = compat::raw_from(cooked);
    raw.c_lflag |= ECHO;
    EXPECT_TRUE(same_settings(now(), raw)) << "the lock did not hold";
    compat::put_back(slave);
    EXPECT_TRUE(same_settings(now(), cooked));
}

TEST(SwitchedFlags, AreTheOnesThatDiffer)
{
    termios before{};
    before.c_iflag = ICRNL | IXON | IUTF8;
    before.c_lflag = ICANON | ECHO | ISIG;
    before.c_cc[VMIN] = 1;
    before.c_cc[VEOF] = 4;
    termios after = before;
    after.c_lflag = ISIG;
    after.c_cc[VEOF] = 0;

    termios now = after;
    now.c_iflag = 0; // not switched: left as it is now
    now.c_cc[VMIN] = 7;
    const termios back = compat::with_switched_flags(now, before, before, after);
    EXPECT_EQ(back.c_iflag, 0u);
    EXPECT_EQ(back.c_lflag, ICANON | ECHO | ISIG);
    EXPECT_EQ(back.c_cc[VEOF], 4);
    EXPECT_EQ(back.c_cc[VMIN], 7);
}

} // namespace
