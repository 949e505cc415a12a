#!/usr/bin/env bash
# Usage: bash --norc completion_test.sh COMPLETION_FILE
#
# Sources the bash completion of kestrix in a plain bash, without the
# bash-completion package, and checks what it offers for a table of command
# lines, against hosts files and folders of its own in a temporary
# directory. One hosts file holds names that would run a command if the
# completion let the shell expand them.

set -u
completion=$1

tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
    printf 'FAIL: %s\n' "$*"
    failures=$((failures + 1))
}

# --- Fixtures ----------------------------------------------------------------

mkdir -p "$tmp/etc" "$tmp/win" "$tmp/upper" "$tmp/empty" "$tmp/fifo" \
    "$tmp/tree/sub one" "$tmp/tree/subtwo" "$tmp/work"
: >"$tmp/tree/bookmarks.html"
# A file in the current directory, which a name such as "*" would expand to.
: >"$tmp/work/stray-file"
# Single quotes: the names below are meant to stay unexpanded.
# shellcheck disable=SC2016
{
    printf '# The hosts file of the completion test\n'
    printf '127.0.0.1\tlocalhost\n'
    printf '93.184.215.14 www.example.com\n'
    printf '93.184.215.14 www.example.org # a note\n'
    printf '2606:2800:21f:cb07:6820:80da:af6b:8b2c www.example.com\n'
    printf '   # 10.0.0.1 commented.example\n'
    printf '#10.0.0.2 also-commented.example\n'
    printf '10.0.0.3 crlf.example\r\n'
    # Names a shell would run or expand. A field holds no blank, and each
    # is a whole command, so that a completion which let the shell expand
    # the file's words would run them rather than stop at a syntax error.
    printf '1.2.3.4 $(touch${IFS}pwned-1)\n'
    printf '1.2.3.5 `>pwned-2`\n'
    printf '1.2.3.6 $(>pwned-3)\n'
    printf '1.2.3.7 *\n'
    printf 'a-line-of-one-field\n'
} >"$tmp/etc/hosts"
printf '192.0.2.1 windir.example\n' >"$tmp/win/hosts"
printf '192.0.2.2 upper.example\n' >"$tmp/upper/HOSTS"
mkfifo "$tmp/fifo/hosts"

# shellcheck source=/dev/null
if ! source "$completion"; then
    echo "FAIL: cannot source $completion"
    exit 1
fi
[ "$(complete -p kestrix 2>&1)" = "complete -F _kestrix kestrix" ] ||
    fail "not registered: $(complete -p kestrix 2>&1)"

# --- The cases ---------------------------------------------------------------

# complete_line LINE: runs the completion for LINE as bash would, its words
# split at blanks; a LINE ending in a blank completes an empty word.
complete_line() {
    local line=$1
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _kestrix kestrix "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}

# offers LINE WORD...: completing LINE offers exactly the WORDs, in any order.
offers() {
    local line=$1 got want
    shift
    complete_line "$line"
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    want=$(printf '%s\n' "$@" | sort)
    [ "$got" = "$want" ] ||
        fail "'$line' offers [$(printf '%s|' "${COMPREPLY[@]}")], not [$(printf '%s|' "$@")]"
}

cd "$tmp/work" || exit 1
export HOME=$tmp
export windir=$tmp/win

# The command words, then each command's own options, each offered once.
offers "kestrix " add verify import remove list --help --version
offers "kestrix re" remove
offers "kestrix --" --help --version
offers "kestrix add -" --dns --dry-run --json --hosts-dir --wait
offers "kestrix add --dns --" --dry-run --json --hosts-dir --wait
offers "kestrix verify --" --all --dry-run --json --hosts-dir --wait
offers "kestrix import --d" --dry-run
offers "kestrix remove -" --dry-run --json --hosts-dir --wait
offers "kestrix list -" --json --hosts-dir --wait
offers "kestrix list --json --wait 5 --hosts-dir $tmp/etc -" # nothing left
offers "kestrix list --wait " # a number
offers "kestrix add -- -"                           # "--" ended the options
offers "kestrix bogus -"
offers "kestrix add "                               # names to add are typed

# Directories after --hosts-dir; files and folders for import.
offers "kestrix remove --hosts-dir $tmp/tree/" "$tmp/tree/sub one" "$tmp/tree/subtwo"
offers "kestrix import $tmp/tree/" "$tmp/tree/sub one" "$tmp/tree/subtwo" "$tmp/tree/bookmarks.html"
offers "kestrix import --dry-run $tmp/tree/b" "$tmp/tree/bookmarks.html"

# The server names of the hosts file: comments, one-field lines and names a
# shell would expand are passed over, each name comes once, a CR goes.
offers "kestrix remove --hosts-dir $tmp/etc " localhost www.example.com www.example.org crlf.example
offers "kestrix list --hosts-dir $tmp/etc www." www.example.com www.example.org
offers "kestrix verify --hosts-dir $tmp/etc --dry-run www.example.o" www.example.org
offers "kestrix verify --hosts-dir $tmp/etc --all "
offers "kestrix remove --hosts-dir $tmp/etc -- loc" localhost
offers "kestrix list --hosts-dir '$tmp/etc' crlf" crlf.example
offers "kestrix list --hosts-dir ~/etc crlf" crlf.example
offers "kestrix import --hosts-dir $tmp/etc www."  # files, not names
# Where the hosts file is: --hosts-dir before windir; a "--hosts-dir" after
# "--" is a name; the file's name in any case; no file, or a FIFO, is nothing.
offers "kestrix remove " windir.example
offers "kestrix remove -- --hosts-dir $tmp/etc " windir.example
offers "kestrix remove --hosts-dir $tmp/upper " upper.example
offers "kestrix remove --hosts-dir $tmp/empty "
offers "kestrix remove --hosts-dir $tmp/fifo "
windir=$tmp/upper offers "kestrix list " upper.example

# An empty windir means /etc/hosts, which holds localhost on any machine
# that has one.
if grep -qE '^[^#]*[[:space:]]localhost([[:space:]]|$)' /etc/hosts 2>/dev/null; then
    windir="" complete_line "kestrix list localh"
    printf '%s\n' "${COMPREPLY[@]}" | grep -qx localhost ||
        fail "with an empty windir, /etc/hosts's localhost is not offered: ${COMPREPLY[*]}"
fi

# The user's glob settings change nothing.
shopt -s failglob
offers "kestrix remove --hosts-dir $tmp/upper " upper.example
shopt -u failglob
shopt -s nullglob
offers "kestrix remove --hosts-dir $tmp/empty "
shopt -u nullglob

# Nothing of the hosts file was run.
ran=$(find "$tmp" -name 'pwned*')
[ -z "$ran" ] || fail "the hosts file's content was run: $ran"

[ "$failures" = 0 ] || exit 1
echo "all completion checks passed"
