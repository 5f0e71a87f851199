# shellcheck shell=bash
# What the .ci scripts share, sourced by each: how a check fails or says
# what passed, a scratch folder removed at exit, the commit to check, a step
# whose output shows only when it fails, and a private copy of the machine
# for a step that would change it.

me=${0##*/}
lib=${BASH_SOURCE[0]}

# fail MESSAGE...: says what failed, and ends the script.
fail() {
    echo "$me: FAILED: $*" >&2
    exit 1
}

# ok MESSAGE...: says what passed.
ok() { echo "$me: ok: $*"; }

# make_scratch: $scratch, a new folder removed when the script exits, with
# every other path the script adds to remove_at_exit.
make_scratch() {
    scratch=$(mktemp -d)
    remove_at_exit=("$scratch")
    trap 'rm -rf "${remove_at_exit[@]}"' EXIT
}

# commit_to_check [REV]: the commit that REV (by default HEAD) names.
commit_to_check() {
    git rev-parse --verify --quiet "${1:-HEAD}^{commit}" || fail "${1:-HEAD} names no commit"
}

# run WHAT COMMAND...: COMMAND's output goes to $scratch/log, whose end is
# shown if it fails.
run() {
    local what=$1
    shift
    "$@" >"$scratch/log" 2>&1 || { tail -n 30 "$scratch/log" >&2; fail "$what; the end of its output is above"; }
}

# namespaced COMMAND...: runs COMMAND in mount and PID namespaces of its own,
# which end with it. Their first process is a shell that ends on INT, TERM
# and HUP, and so ends every process in there, whatever they do with those.
# For a namespace's first process gets no default action for a signal, and
# unshare --fork blocks INT and TERM while it waits (its --kill-child acts
# only once unshare is gone). COMMAND runs as that shell's child, with stdin
# and the signals' actions as given. Needs root.
namespaced() {
    # shellcheck disable=SC2016 # the first process's own "$@" and "$!"
    unshare --mount --propagation private --pid --fork --kill-child -- bash -c '
        trap "exit 130" INT
        trap "exit 143" TERM
        trap "exit 129" HUP
        # Unless told, a job in the background reads /dev/null, and ignores
        # INT and QUIT.
        (trap - INT QUIT && exec "$@") <&0 &
        wait "$!"' bash "$@"
}

# in_overlay COMMAND...: runs COMMAND, in the current folder, on a copy of
# the machine that is gone when it ends: in a mount namespace of its own,
# chrooted into an overlay of / whose changes are kept in memory, with /proc
# and /dev/shm of its own, and the machine's /sys and /dev. What it installs,
# the users it adds and the files it writes stay there, even those that a
# process killed there leaves in /dev/shm (faketime's semaphore); only
# $scratch is the machine's own, to bring results out. The folder and
# $scratch may be on file systems other than / (a tmpfs /tmp, another disk,
# TMPDIR set): the overlay of / does not hold those. So the folder gets an
# overlay of its own, and $scratch a mount point made in the overlay.
# IN_OVERLAY=1 tells COMMAND where it is. Needs root.
in_overlay() {
    [ "$(id -u)" -eq 0 ] || fail "a private copy of the machine needs root (mount namespaces, overlayfs)"
    # unshare makes the mounts private from /, which it can only where / is a
    # mount point, as on a machine; a chroot into a plain folder has none.
    mountpoint -q / ||
        fail "a private copy of the machine needs / to be a mount point (in a chroot, bind its folder onto itself first)"
    mkdir -p "$scratch/overlay"
    # shellcheck disable=SC2016 # the inner shell's own "$0" and "$@"
    namespaced bash -c 'set -euo pipefail; source "$0"; overlay_root "$@"' "$lib" "$scratch" "$PWD" "$@"
}

# overlay_root SCRATCH FOLDER COMMAND...: in_overlay's inside, in its new
# namespaces (namespaced).
overlay_root() {
    local scratch=$1 dir=$2 top=$1/overlay
    shift 2
    mount -t tmpfs overlay "$top"
    mkdir "$top/upper" "$top/work" "$top/root"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root"
    mount -t proc proc "$top/root/proc"
    mount --rbind /sys "$top/root/sys"
    mount --rbind /dev "$top/root/dev"
    mount -t tmpfs -o mode=1777 shm "$top/root/dev/shm"
    if [ "$(stat -c %d "$dir")" != "$(stat -c %d /)" ]; then
        mkdir -p "$top/dir/upper" "$top/dir/work" "$top/root$dir"
        mount -t overlay overlay -o "lowerdir=$dir,upperdir=$top/dir/upper,workdir=$top/dir/work" \
            "$top/root$dir"
    fi
    mkdir -p "$top/root$scratch"
    mount --bind "$scratch" "$top/root$scratch"
    export IN_OVERLAY=1
    # shellcheck disable=SC2016 # the inner shell's own "$1" and "$@"
    exec chroot "$top/root" sh -c 'cd "$1" && shift && exec "$@"' sh "$dir" "$@"
}

# debian_root SUITE [buildd]: the path of a tarball of a minimal Debian SUITE
# (bookworm, trixie) as a new machine or container has it: mmdebstrap's apt
# variant, essential packages and apt with its package lists empty. With
# buildd, its buildd variant instead, which adds build-essential, as a
# distribution's build root has it. Made once a checkout, in build/roots/,
# and anew when a day old. Needs root and mmdebstrap.
debian_root() {
    local variant=${2:-apt} tar=$PWD/build/roots/$1${2:+-$2}.tar
    if [ -z "$(find "$tar" -mmin -1440 2>/dev/null)" ]; then
        mkdir -p "$(dirname "$tar")"
        # mmdebstrap makes a tarball of a name that ends in .tar.
        mmdebstrap --quiet --variant="$variant" "$1" "${tar%.tar}.new.tar" >&2 ||
            fail "mmdebstrap could not make a Debian $1 root"
        mv "${tar%.tar}.new.tar" "$tar"
    fi
    echo "$tar"
}

# in_root DIR COMMAND...: runs COMMAND as root in DIR, a Debian root unpacked
# from debian_root's tarball, as a login there would: chrooted, in mount and
# process namespaces of its own that end with it, with /proc of its own, the
# machine's /dev and /sys, a tmpfs on /tmp (as Debian 13 has one) and on
# /dev/shm, the machine's name server, and a new login's environment. Needs
# root.
in_root() {
    local dir=$1
    shift
    cp /etc/resolv.conf "$dir/etc/resolv.conf"
    # shellcheck disable=SC2016 # the inner shell's own "$1" and "$@"
    namespaced bash -c '
        set -e
        root=$1
        shift
        # A mount of its own, so that the root is one inside, as a machine
        # is: a namespace made in there can change its propagation.
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
        exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-xterm}" \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' bash "$dir" "$@"
}

# root_user DIR NAME: adds NAME to the Debian root DIR as a desktop's first
# user is: a home, bash, the group sudo and sudo installed, and the machine's
# name in /etc/hosts, which sudo looks up. Here sudo asks for no password, as
# nobody is there to type one. apt's package lists are emptied again, as
# debian_root has them. Its output shows only if it fails (run). Needs root.
root_user() {
    # shellcheck disable=SC2016 # the root's shell's own "$1"
    run "adding the user $2 to $1" in_root "$1" sh -c 'set -e
        apt-get update -q
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q sudo passwd
        useradd --create-home --shell /bin/bash --groups sudo "$1"
        echo "$1 ALL=(ALL:ALL) NOPASSWD: ALL" >/etc/sudoers.d/nopasswd
        chmod 440 /etc/sudoers.d/nopasswd
        printf "127.0.0.1\tlocalhost\n127.0.1.1\t%s\n" "$(cat /proc/sys/kernel/hostname)" >/etc/hosts
        apt-get clean
        rm -f /var/lib/apt/lists/*_*' sh "$2"
}
