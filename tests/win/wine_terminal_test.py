#!/usr/bin/env python3
"""The Windows program's key wait on a terminal: runs it (under Wine) on a
pseudo-terminal, waits until its whole report shows and Wine's console has
taken the terminal to read a key, presses a key and checks that the key ends
it with exit status 0 and that nothing is echoed. What Wine itself writes on
the terminal is told apart from an echo and shown.

    wine_terminal_test.py WRAPPER... report_test.exe merge_demo.exe
        (e.g. cmake/wine-run --dir=D report_test.exe merge_demo.exe)

What the program writes follows the system's code pages: `report_test.exe
--expected` writes it, from the platform's own conversions. Wine's console
draws the screen with escape sequences and shows those bytes in a code page
of its own choosing, so the report is recognised by its ASCII bytes, which
every code page shows as they are: the numbers, "lst1", "lst2", the
punctuation, the blanks, the line ends and any letter that a best fit made,
in their order.
"""

import os
import re
import subprocess
import sys
import time

try:
    import pexpect
except ImportError:
    print("skipped: %s has no pexpect (Debian: python3-pexpect)" % sys.executable)
    sys.exit(77)

# Each case's key presses: the last must end the wait, those before it not.
#
# What a Ctrl-C does depends on Wine's console. Wine 8's turns off echo and
# line editing, not signals: a Ctrl-C stays the terminal's SIGINT, which Wine
# makes the console's Ctrl-C event; it ends the program with status 0 rather
# than reaching _getch as a key. Wine 10's turns signals off too and reads the
# Ctrl-C itself, but hands _getch no key press for it: the wait goes on, and a
# letter after it ends it.
def keys(wine):
    ctrl_c = [b"\x03"] if wine < 10 else [b"\x03", b"a"]
    return [("letter", [b"a"]), ("enter", [b"\r"]), ("ctrl_c", ctrl_c)]

# Wine's first start in a new prefix takes many seconds.
START_LIMIT = 60
END_LIMIT = 20
# Wine's console takes the terminal (echo and line editing off) only when the
# program first reads a key; before that the terminal itself would echo one.
READY_LIMIT = 20
# How long the program must be seen waiting, with the terminal taken, before
# the key.
WAIT = 2.0

CSI = re.compile(r"\x1b\[([0-9;?]*)([@-~])")

# What Wine itself writes on the terminal, each message ending its line: its
# own ("wine: ..."), and, where no XDG_RUNTIME_DIR is set as a login session
# sets it, Wine 10's Wayland library's. An echoed key stays beside them.
WINE_SAYS = re.compile(r"wine: [^\n]*\n|error: XDG_RUNTIME_DIR is invalid or not set in the "
                       r"environment\.\n")


def visible(screen):
    """What the screen shows, as text: cursor moves to the right are blanks,
    other control sequences and carriage returns are dropped."""

    def sequence(m):
        if m.group(2) == "C":
            return " " * int(m.group(1) or "1")
        return ""

    text = CSI.sub(sequence, screen.decode("utf-8", "replace"))
    return text.replace("\r", "")


def skeleton(text):
    return "".join(c for c in text if c < "\x7f")


def expected(command):
    """The ASCII skeleton of the report that command writes; None if it
    could not."""
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              timeout=START_LIMIT, check=False)
    except (OSError, subprocess.TimeoutExpired) as e:
        print("%s: %s" % (" ".join(command), e))
        return None
    if done.returncode != 0 or not done.stdout:
        print("%s: exit status %d, %d bytes" % (" ".join(command), done.returncode,
                                                len(done.stdout)))
        return None
    return skeleton(done.stdout.decode("latin-1").replace("\r", ""))


def wine_version():
    """Wine's major version, from `wine --version` ("wine-10.0 ..."); None if
    it does not say."""
    try:
        done = subprocess.run(["wine", "--version"], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=START_LIMIT, check=False)
    except (OSError, subprocess.TimeoutExpired) as e:
        print("wine --version: %s" % e)
        return None
    # Debian's wine may first say, on standard error, that wine32 is missing.
    m = re.search(rb"^wine-([0-9]+)\.", done.stdout, re.M)
    if not m:
        print("wine --version: %r" % (done.stdout + done.stderr)[-300:])
        return None
    return int(m.group(1))


def command_line(pid):
    """What process pid runs, as Linux shows it: under Wine, the program
    itself, or a launcher of Wine's that stands between it and the terminal."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
    except OSError:
        return "process %d" % pid


def run(name, command, presses, want):
    """Runs command on a terminal and, once the report shows and the program
    is seen waiting, presses each key in turn: those before the last must
    leave it waiting, the last must end it. A list of what went wrong."""
    child = pexpect.spawn(command[0], command[1:])
    screen = b""
    ended = False

    def read_for(seconds, until):
        """Reads the screen for up to seconds, until until() holds."""
        nonlocal screen, ended
        end = time.monotonic() + seconds
        while not until() and time.monotonic() < end:
            if ended:  # the terminal's last holder has gone
                if not child.isalive():
                    break
                time.sleep(0.05)
                continue
            try:
                screen += child.read_nonblocking(4096, timeout=0.1)
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                ended = True
        return until()

    def shown():
        return want in skeleton(visible(screen))

    def echoes():
        try:
            return child.getecho()
        except OSError:  # the terminal has gone with the program
            return True

    try:
        if not read_for(START_LIMIT, shown):
            why = "before it ended" if ended else "in %d s" % START_LIMIT
            return ["the report did not show %s: %r" % (why, screen[-300:])]
        at = len(screen)
        holder = command_line(child.pid)
        if not read_for(READY_LIMIT, lambda: not child.isalive() or not echoes()):
            return ["Wine's console did not take the terminal in %d s" % READY_LIMIT]
        if read_for(WAIT, lambda: not child.isalive()):
            return ["it did not wait for a key"]
        for key in presses[:-1]:
            child.send(key)
            if read_for(WAIT, lambda: not child.isalive()):
                return ["%r ended the wait, which this Wine does not" % key]
        child.send(presses[-1])
        if not read_for(END_LIMIT, lambda: not child.isalive()):
            return ["the key did not end the wait in %d s" % END_LIMIT]
        read_for(1.0, lambda: ended)  # what it wrote on its way out
        problems = []
        # A launcher between the two would take the program's Ctrl-C and
        # exit status for its own, as no Windows does.
        if not holder.split(" ")[0].endswith(os.path.basename(command[-1])):
            problems.append("the terminal was held by %s, not by the program" % holder)
        if child.exitstatus != 0:
            problems.append("exit status %s, signal %s, expected 0, of %s" % (
                child.exitstatus, child.signalstatus, holder))
        after = visible(screen[at:])
        said = WINE_SAYS.findall(after)
        if said:
            print("%s: Wine's own words after the report, not an echo: %r" % (name, "".join(said)))
        echoed = WINE_SAYS.sub("", after)
        if echoed:
            problems.append("echoed after the report: %r" % echoed)
        return problems
    finally:
        child.close(force=True)


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    *wrapper, reference, program = sys.argv[1:]
    want = expected(wrapper + [reference, "--expected"])
    if want is None:
        print("could not work out the report this system's program writes")
        return 1
    wine = wine_version()
    if wine is None:
        print("could not tell which Wine this is")
        return 1
    print("Wine %d" % wine)
    failed = 0
    cases = keys(wine)
    for name, presses in cases:
        problems = run(name, wrapper + [program], presses, want)
        for p in problems:
            print("%s: %s" % (name, p))
        print("%s: %s" % (name, "FAILED" if problems else "ok"))
        failed += bool(problems)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
