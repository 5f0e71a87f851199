#!/usr/bin/env bash
# The Windows program started through the Wine wrapper as a script starts it:
# its exit status and its standard output come through as the program gave
# them, with nothing of the wrapper's own on standard error, also when the
# script has closed standard output.
#
#   wine_run_test.sh WRAPPER... PROGRAM.exe    (e.g. cmake/wine-run --dir=D merge_demo.exe)
set -uo pipefail

[ $# -ge 2 ] || { echo "usage: wine_run_test.sh WRAPPER... PROGRAM.exe" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The last line of the report is ASCII on every code page: seeing it shows
# that the program ran to its end.
tail='0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 '

passed=0 failed=0
# check NAME WANT-STATUS WANT-TAIL STATUS: one case's verdict, and why.
check() {
    local name=$1 want=$2 want_tail=$3 status=$4 problems=()
    [ "$status" -eq "$want" ] || problems+=("exit status $status, expected $want")
    if [ -n "$want_tail" ] && [ "$(tail -c ${#tail} "$scratch/out")" != "$tail" ]; then
        problems+=("the report's last line did not come through")
    fi
    [ ! -s "$scratch/err" ] || problems+=("standard error: $(cat "$scratch/err")")
    if ((${#problems[@]})); then
        for p in "${problems[@]}"; do echo "$name: $p"; done
        echo "$name: FAILED"
        failed=$((failed + 1))
    else
        echo "$name: ok"
        passed=$((passed + 1))
    fi
}

: >"$scratch/out"
status=0
"$@" </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
check "output to a file" 0 yes "$status"

: >"$scratch/out"
status=0
"$@" </dev/null >&- 2>"$scratch/err" || status=$?
check "output closed" 1 "" "$status"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
