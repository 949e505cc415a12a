#!/bin/sh
# Usage: install_test.sh CMAKE BUILD_DIR DESKTOP_FILE_VALIDATE APPSTREAMCLI
#
# Installs BUILD_DIR with a DESTDIR and a prefix holding a blank, checks the
# installed files, then runs the installed launcher with a stub in place of
# the program. The helper's polkit policy is checked in a second install at
# the configured prefix. Needs no display.

set -u
cmake=$1 build=$2 desktop_file_validate=$3 appstreamcli=$4

for tool in "$desktop_file_validate" "$appstreamcli"; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool: not found (packages desktop-file-utils and appstream)"
        exit 1
    fi
done

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}

# --- Installing -----------------------------------------------------------

prefix="/opt/kes trix"
stage=$tmp/stage
if ! DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
root=$stage$prefix

for file in bin/kestrix bin/kestrix-launch \
    share/kestrix/Kestrix.ini share/kestrix/hosts share/kestrix/kestrix.hlp \
    share/applications/kestrix.desktop share/metainfo/org.example.kestrix.metainfo.xml \
    share/doc/kestrix/copyright share/doc/kestrix/changelog.gz \
    share/man/man1/kestrix.1.gz share/man/man1/kestrix-launch.1.gz \
    share/bash-completion/completions/kestrix; do
    [ -f "$root/$file" ] || fail "not installed: $file"
done
[ -x "$root/bin/kestrix-launch" ] || fail "the launcher is not executable"

# The icons must be what their folder says: a PNG of N by N pixels.
for n in 16 22 24 32 48 64 128 256; do
    png=$root/share/icons/hicolor/${n}x$n/apps/kestrix.png
    if [ ! -f "$png" ]; then
        fail "not installed: ${n}x$n icon"
        continue
    fi
    # Signature, then the IHDR chunk's width and height, big-endian: one
    # positional parameter a byte.
    # shellcheck disable=SC2046
    set -- $(od -An -tu1 -N24 "$png")
    [ "$1 $2 $3 $4" = "137 80 78 71" ] || fail "${n}x$n icon is not a PNG"
    width=$(((${17} << 24) | (${18} << 16) | (${19} << 8) | ${20}))
    height=$(((${21} << 24) | (${22} << 16) | (${23} << 8) | ${24}))
    [ "$width $height" = "$n $n" ] || fail "${n}x$n icon is $width x $height"
done

# The menu entry starts the launcher where it will lie after DESTDIR is
# gone, quoted for the blank.
entry=$root/share/applications/kestrix.desktop
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$prefix/bin/kestrix-launch\"" ] || fail "menu entry has $exec_line"

# No hints either: desktop-file-validate says nothing about a clean file.
if ! out=$("$desktop_file_validate" "$entry" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
out=$("$appstreamcli" validate --no-net "$root/share/metainfo/org.example.kestrix.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"

# --- The privileged helper ------------------------------------------------

helper=libexec/kestrix/kestrix-hosts-helper
policy=share/polkit-1/actions/org.example.kestrix.hosts.policy
[ -f "$root/$helper" ] || fail "not installed: $helper"
[ -x "$root/$helper" ] || fail "the helper is not executable"
[ -f "$root/$policy" ] || fail "not installed: $policy"
# polkit's own DTD (package polkitd) and xmllint (libxml2-utils) judge the policy.
dtd=/usr/share/polkit-1/policyconfig-1.dtd
if ! command -v xmllint >/dev/null || ! [ -f "$dtd" ]; then
    fail "cannot check the policy: xmllint or $dtd missing (packages libxml2-utils and polkitd)"
else
    out=$(xmllint --nonet --noout --dtdvalid "$dtd" "$root/$policy" 2>&1) || fail "policy: $out"
fi

# pkexec runs a program only by the path its policy pins, and the program
# starts the helper by a path fixed when the build was configured. Installed
# at the configured prefix, that path must be the installed helper.
configured=$tmp/configured
if DESTDIR=$configured "$cmake" --install "$build" >"$tmp/install.log" 2>&1; then
    installed_policy=$(find "$configured" -name org.example.kestrix.hosts.policy)
    pinned=$(sed -n 's|.*<annotate key="org.freedesktop.policykit.exec.path">\(.*\)</annotate>.*|\1|p' \
        "$installed_policy")
    case $pinned in
    /*/libexec/kestrix/kestrix-hosts-helper) ;;
    *) fail "the policy pins '$pinned'" ;;
    esac
    if ! [ -x "$configured$pinned" ] || ! cmp -s "$configured$pinned" "$root/$helper"; then
        fail "the policy pins $pinned, where no helper was installed"
    fi
else
    cat "$tmp/install.log"
    fail "cmake --install at the configured prefix"
fi

# --- The launcher ---------------------------------------------------------

# A moved copy of the tree, with a stub that records where it was started
# and with what, in place of the program.
tree="$tmp/moved tree"
cp -R "$root" "$tree"
launch=$tree/bin/kestrix-launch
defaults=$tree/share/kestrix
record=$tmp/record
cat >"$tree/bin/kestrix" <<'STUB'
#!/bin/sh
{
    pwd -P
    for arg in "$@"; do printf '%s\n' "$arg"; done
} >"$KESTRIX_RECORD"
exit 3
STUB
chmod +x "$tree/bin/kestrix"

# run HOME XDG_DATA_HOME|-unset ARGS...: runs the launcher from $tmp/cwd;
# its exit status lands in $status.
run() {
    home=$1 data=$2
    shift 2
    rm -f "$record"
    mkdir -p "$tmp/cwd"
    if [ "$data" = -unset ]; then
        (cd "$tmp/cwd" && unset XDG_DATA_HOME && HOME=$home KESTRIX_RECORD=$record "$launch" "$@") \
            >"$tmp/stdout" 2>"$tmp/stderr"
    else
        (cd "$tmp/cwd" && HOME=$home XDG_DATA_HOME=$data KESTRIX_RECORD=$record "$launch" "$@") \
            >"$tmp/stdout" 2>"$tmp/stderr"
    fi
    status=$?
}

# expect_started DIR ARGS...: the last run started the program in DIR with
# ARGS, and DIR holds all the defaults.
expect_started() {
    dir=$1
    shift
    [ "$status" = 3 ] || fail "launcher ended with $status, not the program's 3: $(cat "$tmp/stderr")"
    for name in Kestrix.ini hosts kestrix.hlp; do
        [ -f "$dir/$name" ] || fail "$dir/$name is missing"
    done
    printf '%s\n' "$(cd "$dir" 2>/dev/null && pwd -P)" "$@" >"$tmp/expected"
    cmp -s "$tmp/expected" "$record" || fail "expected the program in $dir with '$*', got: $(cat "$record" 2>/dev/null)"
}

# First start: a new program directory with the defaults, arguments passed on.
home="$tmp/home one"
data="$tmp/data home"
run "$home" "$data" "two words" --flag ""
expect_started "$data/kestrix" "two words" --flag ""
for name in Kestrix.ini hosts kestrix.hlp; do
    cmp -s "$defaults/$name" "$data/kestrix/$name" || fail "$name is not the installed default"
done
[ ! -e "$home/.local" ] || fail "an absolute XDG_DATA_HOME was not used alone"

# Second start: the user's edit stays, only the missing file comes back.
printf 'Edited=y\n' >>"$data/kestrix/Kestrix.ini"
cp "$data/kestrix/Kestrix.ini" "$tmp/edited.ini"
rm "$data/kestrix/kestrix.hlp"
run "$home" "$data"
expect_started "$data/kestrix"
cmp -s "$tmp/edited.ini" "$data/kestrix/Kestrix.ini" || fail "the user's Kestrix.ini was overwritten"
cmp -s "$defaults/kestrix.hlp" "$data/kestrix/kestrix.hlp" || fail "kestrix.hlp was not brought back"

# An empty, relative or unset XDG_DATA_HOME means ~/.local/share.
i=0
for data in "" "relative data" -unset; do
    i=$((i + 1))
    home="$tmp/home $i"
    run "$home" "$data" x
    expect_started "$home/.local/share/kestrix" x
    [ ! -e "$tmp/cwd/relative data" ] || fail "a relative XDG_DATA_HOME was used"
done

# A program directory that cannot be made: a message, no program.
: >"$tmp/a file"
run "$tmp/home" "$tmp/a file"
case $status in 0 | 3) fail "launcher ended with $status over a file" ;; esac
grep -qF "$tmp/a file/kestrix" "$tmp/stderr" || fail "no message naming the directory: $(cat "$tmp/stderr")"
[ ! -e "$record" ] || fail "the program started without its directory"

# A default that cannot be copied: a message, no program, no half file.
rm "$defaults/hosts"
run "$tmp/home 5" "$tmp/data 5"
case $status in 0 | 3) fail "launcher ended with $status without a default" ;; esac
grep -qF "share/kestrix/hosts" "$tmp/stderr" || fail "no message naming the file: $(cat "$tmp/stderr")"
[ ! -e "$record" ] || fail "the program started without its hosts file"
[ "$(ls -A "$tmp/data 5/kestrix")" = Kestrix.ini ] ||
    fail "a failed copy left files: $(ls -A "$tmp/data 5/kestrix")"

[ "$failures" = 0 ] || exit 1
echo "all install checks passed"
