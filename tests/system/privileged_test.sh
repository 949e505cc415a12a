#!/usr/bin/env bash
# Usage: tests/system/privileged_test.sh DEB
#
# The real privilege path, end to end: the package installed in
# tests/system/sandbox, a test user adds a server with `kestrix add`, and the
# save reaches the system's /etc/hosts through pkexec, polkitd and the
# helper, as on a desktop. Run once with polkit saying yes and once saying
# no, each over /etc/hosts as a plain file in /etc and as a file
# bind-mounted over it (as containers have it: nothing can be renamed over
# it). Names are answered by a dnsmasq on 127.0.0.1, never by the machine's
# name servers.
#
#   yes: status 0; the new line in the file (and in the mounted file), every
#        old line kept, mode and owner kept, hosts.bak the old file, nothing
#        else in /etc changed; also with no controlling terminal (setsid -w)
#   no:  status 3; the file byte for byte as it was, no hosts.bak
#
# Prints a PASS or FAIL line per case and exits non-zero on any failure.
# Needs root, or sudo.
set -uo pipefail
here=$(dirname "$(realpath "$0")")

# A stock Debian hosts file with a few entries of the machine's own.
write_sample() {
    printf '%s\n' \
        $'127.0.0.1\tlocalhost' \
        $'127.0.1.1\tdebian' \
        '' \
        '# The following lines are desirable for IPv6 capable hosts' \
        '::1     localhost ip6-localhost ip6-loopback' \
        'ff02::1 ip6-allnodes' \
        'ff02::2 ip6-allrouters' \
        '' \
        $'192.0.2.30\tbuild.example.org build   # the build server' \
        '192.0.2.31 wiki.example.org' >"$1"
}

# --- Inside the sandbox ------------------------------------------------------

failures=0
case_failed=""
case_name=""

begin() {
    case_name=$1
    case_failed=""
}

check() {
    local what=$1
    shift
    if ! "$@"; then
        printf 'FAIL: %s: %s\n' "$case_name" "$what"
        case_failed=yes
    fi
}

end() {
    if [ -n "$case_failed" ]; then
        failures=$((failures + 1))
    else
        printf 'PASS: %s\n' "$case_name"
    fi
}

# Puts the sample in place as /etc/hosts, laid out as `layout` says: `bind`,
# a root-owned 0644 file mounted over /etc/hosts; `file`, a plain file in
# /etc, owned root:adm with mode 0664, which a file made afresh with the
# usual umask would not get.
arrange() {
    mountpoint -q /etc/hosts && umount /etc/hosts
    rm -f /etc/hosts.bak
    case $1 in
    bind)
        install -m 0644 -o root -g root "$work/sample" "$work/mounted-hosts"
        mount --bind "$work/mounted-hosts" /etc/hosts
        ;;
    file) install -m 0664 -o root -g adm "$work/sample" /etc/hosts ;;
    esac
    stat -c '%a %U:%G' /etc/hosts >"$work/mode-before"
    ls -A /etc >"$work/etc-before"
}

# Runs `kestrix add NAME` as the user in its home: `terminal` on a terminal
# of its own (as typed in a terminal window), `none` with no controlling
# terminal at all.
add_as_user() {
    local tty=$1 name=$2
    cd "$SANDBOX_HOME" || return 125
    case $tty in
    terminal)
        local command
        command=$(printf '%q ' runuser -u "$SANDBOX_USER" -- env HOME="$SANDBOX_HOME" \
            XDG_RUNTIME_DIR="$SANDBOX_RUNTIME_DIR" LANG=C.UTF-8 kestrix add "$name")
        script --quiet --return --command "$command" /dev/null </dev/null >"$work/out" 2>&1
        ;;
    none) as_user setsid -w kestrix add "$name" </dev/null >"$work/out" 2>&1 ;;
    esac
}

# Not a pipeline: with pipefail, diff's own status would decide.
# What kestrix printed, without the carriage returns and line erasing of its
# progress on a terminal.
printed() {
    sed 's/\r//g; s/\x1b\[K//g' "$work/out"
}

only_lines_added() {
    ! grep -q '^<' < <(diff "$work/sample" /etc/hosts)
}

lists() {
    [ "$(cd "$SANDBOX_HOME" && as_user kestrix list "$1" 2>/dev/null)" = "$2" ]
}

etc_gained() {
    ls -A /etc | diff "$work/etc-before" - | grep '^>' | sed 's/^> //' | paste -sd ' ' -
}

still_mounted() {
    mountpoint -q /etc/hosts
}

# One case with polkit saying yes: the server is saved.
saved_case() {
    local layout=$1 tty=$2 name=$3 address=$4
    local where="on a terminal"
    [ "$tty" = terminal ] || where="without a controlling terminal"
    begin "polkit yes, /etc/hosts $layout, kestrix add $name $where"
    arrange "$layout"
    local status=0
    add_as_user "$tty" "$name" || status=$?
    check "status $status, not 0: $(printed)" [ "$status" -eq 0 ]
    check "no line '$address $name' in /etc/hosts" grep -qxF "$address $name" /etc/hosts
    check "lines of the old file lost or changed" only_lines_added
    check "hosts.bak is not the old file" cmp -s "$work/sample" /etc/hosts.bak
    check "mode and owner $(stat -c '%a %U:%G' /etc/hosts), not $(cat "$work/mode-before")" \
        [ "$(stat -c '%a %U:%G' /etc/hosts)" = "$(cat "$work/mode-before")" ]
    check "/etc gained '$(etc_gained)', not only hosts.bak" [ "$(etc_gained)" = hosts.bak ]
    check "kestrix list does not show it" lists "$name" "$address $name"
    if [ "$layout" = bind ]; then
        check "/etc/hosts is no longer the mounted file" still_mounted
        check "the mounted file lacks the line" grep -qxF "$address $name" "$work/mounted-hosts"
    fi
    end
}

# One case with polkit saying no: nothing is written.
refused_case() {
    local layout=$1 name=$2
    begin "polkit no, /etc/hosts $layout, kestrix add $name"
    arrange "$layout"
    local status=0
    add_as_user terminal "$name" || status=$?
    check "status $status, not 3: $(printed)" [ "$status" -eq 3 ]
    check "/etc/hosts changed" cmp -s "$work/sample" /etc/hosts
    check "/etc gained '$(etc_gained)'" [ -z "$(etc_gained)" ]
    check "mode and owner $(stat -c '%a %U:%G' /etc/hosts), not $(cat "$work/mode-before")" \
        [ "$(stat -c '%a %U:%G' /etc/hosts)" = "$(cat "$work/mode-before")" ]
    [ "$layout" != bind ] || check "/etc/hosts is no longer the mounted file" still_mounted
    end
}

inside() {
    # shellcheck source=tests/system/lib.sh
    . "$here/lib.sh"
    # In /var/tmp, an overlay of the sandbox: gone with it.
    work=$(mktemp -d /var/tmp/privileged.XXXXXX) || exit 125
    write_sample "$work/sample"
    start_dns "$SANDBOX_HOME" first.example.org=192.0.2.10 second.example.org=192.0.2.11 \
        third.example.org=192.0.2.12 || exit 125

    if [ "$SANDBOX_ALLOW" = yes ]; then
        saved_case bind terminal first.example.org 192.0.2.10
        saved_case file terminal second.example.org 192.0.2.11
        saved_case file none third.example.org 192.0.2.12
    else
        refused_case bind first.example.org
        refused_case file second.example.org
    fi
    [ "$failures" -eq 0 ]
}

if [ "${1:-}" = --inside ]; then
    inside
    exit
fi

# --- Outside -----------------------------------------------------------------

[ $# -eq 1 ] || {
    echo "usage: $0 DEB" >&2
    exit 2
}
if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=PATH "$0" "$@"
fi
status=0
for allow in yes no; do
    "$here/sandbox" --deb "$1" --allow "$allow" -- "$(realpath "$0")" --inside || status=1
done
[ "$status" -eq 0 ] && echo "privileged path: all cases passed"
exit "$status"
