#!/bin/sh
# Usage: package_test.sh DEB [SCREENSHOT_DIR]
#
# Checks the Debian package without installing it: unpacks it into a
# temporary root (dpkg-deb -x; the machine's own /usr is never touched) and
# checks its metadata, every file it installs, the helper's path that the
# polkit policy pins and the program carries, the menu entry and the
# metainfo; then starts the unpacked launcher for a user with an empty home
# on a virtual X display (Xvfb) and waits for the main window. With
# SCREENSHOT_DIR, a picture of the screen is left there.
#
# Needs dpkg-deb, strings (binutils), desktop-file-validate, appstreamcli,
# xmllint with polkit's DTD, Xvfb, xdotool, and ImageMagick's import for the
# picture.

set -u
deb=$1 shots=${2:-}

tmp=$(mktemp -d) || exit 1
xvfb="" app=""
cleanup() {
    [ -z "$app" ] || kill -9 "$app" 2>/dev/null
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0

fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}

for tool in dpkg-deb strings desktop-file-validate appstreamcli xmllint Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool: not found"
        exit 1
    fi
done

# --- The package's metadata -------------------------------------------------

field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = kestrix ] || fail "Package: $(field Package)"
arch=$(dpkg --print-architecture)
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture), not $arch"
version=$(field Version)
case $(basename "$deb") in
"kestrix_${version}_$arch.deb") ;;
*) fail "file name $(basename "$deb") is not kestrix_${version}_$arch.deb" ;;
esac
# pkexec runs the helper; the Qt, c-ares, SQLite and LZ4 libraries come from
# their shlibs.
depends=$(field Depends)
for package in pkexec libqt6widgets6 libqt6gui6 libqt6core6 libc-ares2 libsqlite3-0 liblz4-1 libc6; do
    printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|\$\)" ||
        fail "Depends lacks $package: $depends"
done

# --- Every file, where it belongs, owned by root ----------------------------

root=$tmp/root
if ! dpkg-deb -x "$deb" "$root"; then
    echo "FAIL: dpkg-deb -x $deb"
    exit 1
fi

# The regular files the package installs, no more and no fewer.
{
    for f in bin/kestrix bin/kestrix-launch libexec/kestrix/kestrix-hosts-helper \
        share/polkit-1/actions/org.example.kestrix.hosts.policy \
        share/applications/kestrix.desktop share/metainfo/org.example.kestrix.metainfo.xml \
        share/kestrix/Kestrix.ini share/kestrix/hosts share/kestrix/kestrix.hlp \
        share/doc/kestrix/copyright share/doc/kestrix/changelog.gz \
        share/man/man1/kestrix.1.gz share/man/man1/kestrix-launch.1.gz \
        share/bash-completion/completions/kestrix; do
        echo "./usr/$f"
    done
    for n in 16 22 24 32 48 64 128 256; do
        echo "./usr/share/icons/hicolor/${n}x$n/apps/kestrix.png"
    done
} | sort >"$tmp/expected"
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $6 }' | sort >"$tmp/files"
if ! cmp -s "$tmp/expected" "$tmp/files"; then
    fail "the package's files differ from the expected list (< expected, > packaged):"
    diff "$tmp/expected" "$tmp/files" | grep '^[<>]'
fi
# Everything root's; nothing setuid or writable by others. pkexec runs only
# a helper that root owns.
dpkg-deb -c "$deb" | awk '$2 != "root/root" || $1 ~ /[sS]/ || $1 ~ /w.$/ || $1 ~ /w....$/ { print }' \
    >"$tmp/odd"
[ ! -s "$tmp/odd" ] || fail "entries with odd owners or modes: $(cat "$tmp/odd")"
for f in usr/bin/kestrix usr/bin/kestrix-launch usr/libexec/kestrix/kestrix-hosts-helper; do
    [ -x "$root/$f" ] || fail "$f is not executable"
done

# --- The helper that the policy pins and the program starts -----------------

helper=/usr/libexec/kestrix/kestrix-hosts-helper
policy=$root/usr/share/polkit-1/actions/org.example.kestrix.hosts.policy
pinned=$(sed -n 's|.*<annotate key="org.freedesktop.policykit.exec.path">\(.*\)</annotate>.*|\1|p' "$policy")
[ "$pinned" = "$helper" ] || fail "the policy pins '$pinned', not $helper"
# The program holds the path as a Qt string literal: UTF-16.
strings -a -el "$root/usr/bin/kestrix" | grep -qxF "$helper" ||
    fail "the program does not start the helper by $helper"
dtd=/usr/share/polkit-1/policyconfig-1.dtd
if [ -f "$dtd" ]; then
    out=$(xmllint --nonet --noout --dtdvalid "$dtd" "$policy" 2>&1) || fail "policy: $out"
else
    fail "cannot check the policy: $dtd missing (package polkitd)"
fi

# --- The menu entry and the metainfo ----------------------------------------

entry=$root/usr/share/applications/kestrix.desktop
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=/usr/bin/kestrix-launch" ] || fail "menu entry has $exec_line"
if ! out=$(desktop-file-validate "$entry" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no 48x48 icon named $icon"
out=$(appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.kestrix.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
gzip -t "$root/usr/share/doc/kestrix/changelog.gz" || fail "changelog.gz is not gzip"
zcat "$root/usr/share/doc/kestrix/changelog.gz" | head -n 1 | grep -qF "kestrix ($version)" ||
    fail "the changelog does not start with version $version"

# --- The unpacked program starts and shows its window -----------------------

# An empty home, a runtime directory of its own, and a hosts directory of
# its own (windir), so the machine's /etc/hosts is not even read.
home=$tmp/home
mkdir -p "$home" "$tmp/system"
mkdir -m 700 "$tmp/runtime"
cp "$root/usr/share/kestrix/hosts" "$tmp/system/hosts"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ]; do
    i=$((i + 1))
    if [ "$i" -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "FAIL: Xvfb did not start: $(cat "$tmp/xvfb.log")"
        exit 1
    fi
    sleep 0.1
done
display=:$(cat "$tmp/display")

(
    cd "$tmp" || exit 1
    unset XDG_DATA_HOME XDG_CONFIG_HOME QT_QPA_PLATFORM WAYLAND_DISPLAY
    export HOME="$home" DISPLAY="$display" XDG_RUNTIME_DIR="$tmp/runtime" windir="$tmp/system"
    exec "$root/usr/bin/kestrix-launch"
) >"$tmp/app.out" 2>"$tmp/app.err" &
app=$!
window=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --name '^Kestrix$' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
    fail "no Kestrix window within 60 s: $(cat "$tmp/app.err")"
else
    owner=$(DISPLAY=$display xdotool getwindowpid "$window" 2>/dev/null)
    [ "$owner" = "$app" ] || fail "the Kestrix window belongs to process $owner, not to the launched $app"
    if [ -n "$shots" ] && command -v import >/dev/null; then
        mkdir -p "$shots"
        sleep 1
        DISPLAY=$display import -window root "$shots/package-window.png" ||
            fail "no screenshot in $shots"
    fi
fi
for name in Kestrix.ini hosts kestrix.hlp; do
    cmp -s "$root/usr/share/kestrix/$name" "$home/.local/share/kestrix/$name" ||
        fail "the launcher did not copy $name into the empty home"
done
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null
app=""
# A start with its own runtime directory and fonts says nothing.
if grep -v '^$' "$tmp/app.err" | grep -q .; then
    fail "the program wrote to stderr: $(cat "$tmp/app.err")"
fi

[ "$failures" = 0 ] || exit 1
echo "all package checks passed"
