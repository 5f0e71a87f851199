// Keys on a terminal: each key as terminals send it ends the wait whole,
// leaving what follows it for the shell, under any input flags, and leaves
// the terminal as it was. A new key goes in the key table (key_table.h).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "compat/term_mode.h"
#include "key_wait/key_table.h"
#include "support/on_terminal.h"
#include "support/pty.h"
#include "support/report.h"

namespace {

// The rows of the key table that a terminal shows as one key and what
// follows it at once: a gap long enough to end the key would put the rest
// before a terminal that is no longer the wait's.
std::vector<key_case> keys_at_once()
{
    std::vector<key_case> v;
    for (const key_case& k : key_table)
        if (k.gap_ms < compat::key_gap_ms)
            v.push_back(k);
    return v;
}

class KeyPress : public OnTerminal, public ::testing::WithParamInterface<key_case> {
  protected:
    void press(const key_case& k)
    {
        for (std::size_t i = 0; i < k.parts.size(); ++i) {
            if (i > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(k.gap_ms / 2));
                if (k.between != 0) {
                    ASSERT_EQ(kill(pid, k.between), 0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(k.gap_ms - k.gap_ms / 2));
            }
            const std::string& b = k.parts[i];
            ASSERT_EQ(write(master, b.data(), b.size()), static_cast<ssize_t>(b.size()));
        }
    }
};

TEST_P(KeyPress, EndsTheWaitWholeAndLeavesTheTerminalAsItWas)
{
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    press(GetParam());
    expect_ended_by_key(0, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPress, ::testing::ValuesIn(keys_at_once()),
                         [](const ::testing::TestParamInfo<key_case>& i) {
                             return std::string(i.param.name);
                         });

// Typed before the wait began (before the program started, or while it
// wrote its report), and echoed then by the terminal: the first key ends the
// wait, as the keys a console holds do, and the rest is left for the shell.
TEST_F(OnTerminal, KeysTypedAheadEndItAndTheRestIsLeft)
{
    ASSERT_EQ(write(master, "xy", 2), 2);
    ASSERT_TRUE(start());
    const std::string echoed_then_shown = "xy" + report_on_screen();
    ASSERT_PRED_FORMAT2(same_report, shown(echoed_then_shown.size()), echoed_then_shown);
    expect_ended_by_key(0, "y");
}

// Input flags that change or drop bytes, set on the terminal before the
// program starts: the key still ends the wait whole, and the settings are put
// back exactly as they were.
struct flag_case {
    const char* name;
    tcflag_t on;
    tcflag_t off;
};

const flag_case input_flags[] = {
    {"IGNCR", IGNCR, 0},
    {"ISTRIP", ISTRIP, 0},
    {"INLCR", INLCR, 0},
    {"PARMRK", PARMRK, 0},
    {"IGNBRK_BRKINT", IGNBRK | BRKINT, 0},
    {"IXON_IXANY", IXON | IXANY, 0},
    {"none", 0, ~tcflag_t(0)},
    {"all", IGNCR | ISTRIP | INLCR | ICRNL | PARMRK | IGNBRK | BRKINT | IXON | IXOFF, 0},
};

void PrintTo(const flag_case& f, std::ostream* os)
{
    *os << f.name;
}

const key_case flag_keys[] = {{"enter", {"\r"}}, {"cyrillic_utf8", {"д"}}, {"ctrl_s", {"\x13"}}};

class InputFlags : public OnTerminal,
                   public ::testing::WithParamInterface<std::tuple<flag_case, key_case>> {};

TEST_P(InputFlags, DoNotChangeTheKey)
{
    termios t = before;
    t.c_iflag = (t.c_iflag | std::get<0>(GetParam()).on) & ~std::get<0>(GetParam()).off;
    set_terminal(t);
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    expect_key_ends_it(std::get<1>(GetParam()).parts[0]);
}

INSTANTIATE_TEST_SUITE_P(Flags, InputFlags,
                         ::testing::Combine(::testing::ValuesIn(input_flags),
                                            ::testing::ValuesIn(flag_keys)),
                         [](const ::testing::TestParamInfo<std::tuple<flag_case, key_case>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" +
                                    std::get<1>(i.param).name;
                         });

// A terminal left non-blocking by a program before this one: the wait still
// waits, and the flags of the file description it shares are left alone.
TEST_F(OnTerminal, NonBlockingInputIsWaitedOn)
{
    const int flags = fcntl(slave, F_GETFL) | O_NONBLOCK;
    ASSERT_EQ(fcntl(slave, F_SETFL, flags), 0);
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    EXPECT_EQ(fcntl(slave, F_GETFL), flags) << "the terminal's flags were changed";
    expect_key_ends_it("a");
    EXPECT_EQ(fcntl(slave, F_GETFL), flags) << "the terminal's flags were changed";
}

// A flag that the wait never touches, changed from outside while it waits (a
// terminal emulator switching its encoding, `stty -iutf8` from another
// terminal), and perhaps a continue after it (a job manager's, a stray
// `kill -CONT`), which makes the terminal raw again: kept after the key,
// with the rest as it was before the wait.
struct outside_case {
    const char* name;
    void (*change)(termios& t);
};

const outside_case outside_changes[] = {
    {"iutf8", [](termios& t) { t.c_iflag ^= IUTF8; }},
    {"onlcr", [](termios& t) { t.c_oflag ^= ONLCR; }},
    {"tostop", [](termios& t) { t.c_lflag ^= TOSTOP; }},
    {"echoctl", [](termios& t) { t.c_lflag ^= ECHOCTL; }},
    {"ixany", [](termios& t) { t.c_iflag ^= IXANY; }},
    {"veof", [](termios& t) { t.c_cc[VEOF] = 1; }},
};

void PrintTo(const outside_case& c, std::ostream* os)
{
    *os << c.name;
}

class ChangedFromOutside : public OnTerminal,
                           public ::testing::WithParamInterface<std::tuple<outside_case, bool>> {};

TEST_P(ChangedFromOutside, IsKeptAndTheRestPutBack)
{
    const outside_case& c = std::get<0>(GetParam());
    ASSERT_TRUE(start());
    expect_waiting_with_report_shown();
    termios t = settings();
    c.change(t);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    if (std::get<1>(GetParam())) {
        ASSERT_EQ(kill(pid, SIGCONT), 0);
        // Its handler has nothing to show for itself when it is right.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(write(master, "a", 1), 1);
    const int status = end_after_key();
    ASSERT_NE(status, no_status) << "the key did not end the wait";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    termios want = before;
    c.change(want);
    EXPECT_TRUE(same_settings(want, settings())) << "not the terminal as it was, with the change";
}

INSTANTIATE_TEST_SUITE_P(Settings, ChangedFromOutside,
                         ::testing::Combine(::testing::ValuesIn(outside_changes),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<outside_case, bool>>& i) {
                             return std::string(std::get<0>(i.param).name) +
                                    (std::get<1>(i.param) ? "_continued" : "");
                         });

// A terminal whose settings are locked in part (Linux's TIOCSLCKTRMIOS, which
// root may set on a pseudo-terminal), here its echo: the wait takes what the
// terminal lets it have, and leaves the terminal as it found it.
TEST_F(OnTerminal, ALockedTerminalIsLeftAsItWasFound)
{
    const std::string why = lock_echo(slave);
    if (!why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(start());
    ASSERT_PRED_FORMAT2(same_report, shown(report_on_screen().size()), report_on_screen());
    termios locked_raw = compat::raw_from(before);
    locked_raw.c_lflag |= ECHO;
    ASSERT_TRUE(settings_within(locked_raw, patience_ms()))
        << "not in raw mode with echo, as locked";
    EXPECT_EQ(end_status(300), no_status) << "it did not wait for a key";
    ASSERT_EQ(write(master, "a", 1), 1);
    const int status = end_after_key();
    ASSERT_NE(status, no_status) << "the key did not end the wait";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
}

} // namespace
