#!/usr/bin/env python3
"""The Windows program's key wait on a terminal: runs it (under Wine) on a
pseudo-terminal, waits until its whole report shows, presses a key and checks
that the key ends it with exit status 0 and that nothing is echoed.

    wine_terminal_test.py COMMAND...    (e.g. cmake/wine-run --dir=D merge_demo.exe)

Wine's console draws the screen with escape sequences and shows the CP866
bytes in a code page of its own choosing, so the report is recognised by its
ASCII characters: the numbers, "lst1", "lst2", the punctuation, the blanks
and the line ends, in their order.
"""

import os
import pty
import re
import select
import sys
import time

REPORT = (
    "Содержимое списка lst1: 0 2 4 6 8 10 12 14 16 18 \n"
    "\n"
    "Содержимое списка lst2: 1 3 5 7 9 11 13 15 17 \n"
    "\n"
    "Список lst2 теперь пуст.\n"
    "Содержимое lst1 после объединения:\n"
    "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 "
)

KEYS = [("letter", b"a"), ("enter", b"\r"), ("ctrl_c", b"\x03")]

# Wine's first start in a new prefix takes many seconds.
START_LIMIT = 60
END_LIMIT = 20
# Wine's console is still setting up for a while after the report shows: a
# Ctrl-C pressed half a second after it ended the program by SIGKILL about
# once in twelve runs, two seconds after it never (in 24 runs).
SETTLE = 2.0

CSI = re.compile(r"\x1b\[([0-9;?]*)([@-~])")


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


def run(command, key):
    """Runs command on a terminal and presses key once the report shows; a
    list of what went wrong."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)

    screen = b""
    status = None
    is_open = True

    def read_for(seconds, until):
        """Reads the screen for up to seconds, until until() holds or the
        program has ended and the screen gives nothing more."""
        nonlocal screen, status, is_open
        end = time.monotonic() + seconds
        while not until():
            left = end - time.monotonic()
            if left <= 0:
                break
            if is_open and select.select([master], [], [], min(left, 0.1))[0]:
                try:
                    data = os.read(master, 4096)
                except OSError:  # the terminal's last holder has gone
                    data = b""
                screen += data
                is_open = bool(data)
            elif status is not None:
                break
            elif not is_open:
                time.sleep(0.05)
            if status is None:
                done, st = os.waitpid(pid, os.WNOHANG)
                if done:
                    status = st
        return until()

    want = skeleton(REPORT)
    problems = []
    try:
        if not read_for(START_LIMIT, lambda: want in skeleton(visible(screen))):
            why = "in %d s" % START_LIMIT if status is None else "before it ended"
            problems.append("the report did not show %s: %r" % (why, screen[-300:]))
            return problems
        shown = len(screen)
        read_for(SETTLE, lambda: False)
        if status is not None:
            problems.append("it did not wait for a key")
            return problems
        os.write(master, key)
        read_for(END_LIMIT, lambda: False)
        if status is None:
            problems.append("the key did not end the wait in %d s" % END_LIMIT)
            return problems
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            problems.append("exit status %d, expected 0" % code)
        echoed = visible(screen[shown:])
        if echoed:
            problems.append("echoed after the report: %r" % echoed)
        return problems
    finally:
        if status is None:
            os.kill(pid, 9)
            os.waitpid(pid, 0)
        os.close(master)


def main():
    command = sys.argv[1:]
    if not command:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = 0
    for name, key in KEYS:
        problems = run(command, key)
        for p in problems:
            print("%s: %s" % (name, p))
        print("%s: %s" % (name, "FAILED" if problems else "ok"))
        failed += bool(problems)
    print("%d passed, %d failed" % (len(KEYS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
