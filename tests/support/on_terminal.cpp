// The fixture of the tests on a pseudo-terminal (see on_terminal.h).

#include "support/on_terminal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "support/pty.h"
#include "support/report.h"

// Runs the program under a shell process on a pseudo-terminal and lets a test watch it from
// outside. start() forks the shell, which reports over one pipe and takes commands over another;
// next_event() reads the reports and files endings in ends, where end_of() finds them. Settings
// are read through the slave, output through the master. SetUp() comes first: it saves in before
// the settings that expect_ended_by_key() compares at the end.
void OnTerminal::SetUp()
{
    ASSERT_TRUE(open_pty(master, slave));
    ASSERT_EQ(tcgetattr(slave, &before), 0);
}

void OnTerminal::TearDown()
{
    // Pids still -1 are skipped, since kill(-1) would signal every process it may; one with a
    // recorded end is skipped because its number may be in use again.
    for (pid_t p : {pid, second})
        if (p > 0 && end_of(p) == no_status)
            kill(p, SIGKILL);
    close_fd(commands);
    if (shell > 0) {
        // Ends when next_event() gives pid -1, at the end of the pipe or after patience_ms() of
        // silence. The read end stays open until the shell is reaped, or a late report would meet
        // a broken pipe.
        while (next_event(patience_ms()).pid > 0) {
        }
        waitpid(shell, nullptr, 0);
    }
    close_fd(events);
    close_fd(slave);
    close_fd(master);
}

void OnTerminal::restart()
{
    TearDown();
    pid = second = shell = -1;
    ends.clear();
    SetUp();
}

void OnTerminal::set_terminal(const termios& t)
{
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    // Read back, because tcsetattr succeeds even if it made only some of the changes.
    ASSERT_EQ(tcgetattr(slave, &before), 0);
}

shell_event OnTerminal::next_event(int ms)
{
    const shell_event nothing = {shell_event::kind::changed, -1, no_status};
    shell_event e = nothing;
    std::string s = read_for(events, sizeof e, ms);
    if (s.size() != sizeof e)
        return nothing;
    std::memcpy(&e, s.data(), sizeof e);
    // Filed whoever asked for the event, so a wait for a stop or for another process loses no
    // ending.
    if (e.what == shell_event::kind::changed && has_ended(e.status))
        ends.push_back(e);
    return e;
}

pid_t OnTerminal::next_start()
{
    shell_event e = next_event(patience_ms());
    if (e.pid <= 0 || e.what != shell_event::kind::started) {
        ADD_FAILURE() << "the shell did not start the program";
        return -1;
    }
    return e.pid;
}

bool OnTerminal::start(const start_with& w)
{
    int ev[2], cmd[2];
    if (!make_pipe(ev) || !make_pipe(cmd))
        return false;
    shell = fork();
    if (shell == 0)
        run_shell(slave, w, ev[1], cmd[0]);
    // With this copy left open, events would never reach its end once the shell is gone.
    close(ev[1]);
    close(cmd[0]);
    events = ev[0];
    commands = cmd[1];
    pid = shell > 0 ? next_start() : -1;
    return pid > 0;
}

void OnTerminal::command(shell_command c)
{
    ASSERT_EQ(write(commands, &c, sizeof c), static_cast<ssize_t>(sizeof c));
}

int OnTerminal::end_of(pid_t p)
{
    for (const shell_event& e : ends)
        if (e.pid == p)
            return e.status;
    return no_status;
}

int OnTerminal::end_status(int ms, pid_t p)
{
    if (p == -1)
        p = pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // One deadline covers all the events: with ms 300 and an unrelated event after 100, the next
    // read waits at most 200.
    while (end_of(p) == no_status && next_event(ms_left(deadline)).pid != -1) {
    }
    return end_of(p);
}

int OnTerminal::stop_status(int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    shell_event e;
    // An ending is returned too, as no stop can follow it. Only new events count, not endings
    // already in ends.
    while ((e = next_event(ms_left(deadline))).pid != -1)
        if (e.pid == pid && e.what == shell_event::kind::changed &&
            (WIFSTOPPED(e.status) || has_ended(e.status)))
            return e.status;
    return no_status;
}

termios OnTerminal::settings()
{
    termios t{};
    EXPECT_EQ(tcgetattr(slave, &t), 0);
    return t;
}

bool OnTerminal::raw_within(int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!is_raw(settings())) {
        if (ms_left(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool OnTerminal::settings_within(const termios& want, int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!same_settings(settings(), want)) {
        if (ms_left(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

namespace {

// Whether p has ended: reaped, or a zombie.
bool gone(pid_t p)
{
    // Signal 0 only asks whether the process exists, and a zombie still does, hence the look at
    // its state below.
    if (kill(p, 0) != 0)
        return true;
    std::ifstream in("/proc/" + std::to_string(p) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The last ") " is sought because the name may hold one: in "42 (a) b) Z 1" the state is the
    // Z.
    const auto close = stat.rfind(") ");
    return close != std::string::npos && stat[close + 2] == 'Z';
}

} // namespace

std::string OnTerminal::shown(std::size_t want)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(patience_ms());
    const auto quiet = std::chrono::milliseconds(patience_ms() / 10);
    auto last = clock::now();
    std::string got;
    while (got.size() < want && ms_left(end) > 0) {
        const std::string more = read_for(master, want - got.size(), 10);
        got += more;
        // Looked at only after an empty read, so what an ended program left is still collected.
        // Raw mode alone is not enough: output must also have been quiet for a tenth of the
        // patience.
        if (!more.empty())
            last = clock::now();
        else if (gone(pid) || (!got.empty() && is_raw(settings()) && clock::now() - last > quiet))
            break;
    }
    return got;
}

void OnTerminal::expect_waiting_with_report_shown()
{
    const std::string want = report_on_screen();
    ASSERT_PRED_FORMAT2(same_report, shown(want.size()), want) << "the report is not all shown";
    EXPECT_EQ(end_status(300), no_status) << "it did not wait for a key";
    EXPECT_TRUE(is_raw(settings())) << "not waiting in raw mode";
}

std::string OnTerminal::unread_input()
{
    termios raw = settings();
    cfmakeraw(&raw);
    // Read returns at once, even with nothing there, and needs no line end. The terminal stays raw
    // afterwards.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &raw);
    char buf[64];
    ssize_t n = read(slave, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

void OnTerminal::expect_key_ends_it(const std::string& key, int code)
{
    ASSERT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
    expect_ended_by_key(code);
}

int OnTerminal::end_after_key(pid_t p)
{
    if (p == -1)
        p = pid;
    // A p of 0 means whichever process ended first.
    const auto ended = [&] { return p == 0 ? !ends.empty() : end_of(p) != no_status; };
    const bool done = ended() || until_input_settles(slave, [&] {
                          next_event(10);
                          return ended();
                      });
    if (!done)
        return no_status;
    return p == 0 ? ends.front().status : end_of(p);
}

void OnTerminal::expect_ended_by_key(int code, const std::string& left)
{
    int status = end_after_key();
    ASSERT_NE(status, no_status) << "the key did not end the wait";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), code);

    // Report bytes still unread would fail this as well, so the report must be read before.
    EXPECT_EQ(read_for(master, 1, 100), "") << "the key was echoed";
    // Must precede unread_input(), which changes the settings.
    EXPECT_TRUE(same_settings(before, settings())) << "terminal settings not restored";
    EXPECT_EQ(unread_input(), left) << "not the key alone taken, the rest left for the shell";
}
