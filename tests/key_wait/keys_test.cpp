// Keys on a terminal: each key as terminals send it ends the wait whole, under
// any input flags, and leaves the terminal as it was. A new key goes in the
// table keys[].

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

#include "support/on_terminal.h"

namespace {

// A key as the terminal sends it: in one write, or in parts with a gap
// between them, as over a slow link, and perhaps a signal in that gap.
struct key_case {
    const char* name;
    std::vector<std::string> parts;
    int gap_ms = 0;
    int between = 0; // a signal sent in the middle of the gap
};

void PrintTo(const key_case& k, std::ostream* os)
{
    *os << k.name;
}

const key_case keys[] = {
    {"letter", {"a"}},
    {"enter", {"\r"}},
    {"ctrl_c", {"\x03"}},
    {"ctrl_s", {"\x13"}},
    {"escape", {"\x1b"}},
    {"cyrillic_utf8", {"д"}},
    {"emoji_utf8", {"\xf0\x9f\x98\x80"}},
    {"up_arrow", {"\x1b[A"}},
    {"ctrl_up", {"\x1b[1;5A"}},
    {"f5", {"\x1b[15~"}},
    {"linux_console_f1", {"\x1b[[A"}},
    {"linux_console_f5", {"\x1b[[E"}},
    {"keypad_home", {"\x1bOH"}},
    {"shift_f1_ss3", {"\x1bO2P"}},
    {"alt_letter", {"\x1bx"}},
    {"alt_cyrillic", {"\x1b\xd1\x84"}}, // Alt+ф
    {"alt_up", {"\x1b\x1b[A"}},
    {"alt_escape", {"\x1b\x1b"}},
    {"up_arrow_apart", {"\x1b", "[A"}, 10},
    {"up_arrow_apart_after_csi", {"\x1b[", "A"}, 10},
    {"cyrillic_apart", {"\xd0", "\xb4"}, 10},
    {"up_arrow_continued_in_the_middle", {"\x1b", "[A"}, 10, SIGCONT},
};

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
    expect_ended_by_key();
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyPress, ::testing::ValuesIn(keys),
                         [](const ::testing::TestParamInfo<key_case>& i) {
                             return std::string(i.param.name);
                         });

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

} // namespace
