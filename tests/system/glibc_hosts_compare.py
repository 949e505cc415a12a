#!/usr/bin/env python3
"""Compares the entries Kestrix reads from hosts files with those glibc reads.

    glibc_hosts_compare.py KESTRIX_BINARY FILE...

For each FILE, both sides are turned into a set of (address, name) pairs, one
pair for each name and alias of each entry, addresses normalised with
inet_pton/inet_ntop and empty names dropped:

  glibc    getent, in a mount namespace of its own where FILE lies over
           /etc/hosts and nsswitch.conf says "hosts: files".
  Kestrix  `KESTRIX_BINARY list --json --hosts-dir DIR` on a copy of FILE,
           one JSON object a line: {"address", "server", "aliases"}.

Prints `ok FILE (N names)` or the pairs only one side has, and last a line
`N files, M names, D differences`. Exits 0 only when there are no
differences, 77 when no mount namespace can be made, 2 on a usage error.
With "-" for KESTRIX_BINARY it only prints what glibc reads.

`getent hosts` without a key enumerates the file the way gethostent does,
and that is IPv4 only: a line with ::1 comes out as 127.0.0.1, one with an
IPv4-mapped address as the IPv4 address, and any other IPv6 line not at all.
So the lines that hold a ':' are also read one at a time, each alone over
/etc/hosts: `getent hosts NAME` for the words of the line (gethostbyname2
with AF_INET6 first) gives the line's IPv6 entry, and the line's own
enumeration is taken out of the whole file's. What a line means to glibc does
not depend on the lines around it, and the script checks that the pieces add
up. A line whose names are all address literals cannot be looked up by name;
its IPv6 entry, if any, is then missing here and shows up as a difference.

One fault of glibc's (2.36 at least) is worked around rather than compared:
it strips the blanks in front of a line by moving the rest of the line to the
start of its buffer without the terminating NUL, so on an indented last line
without LF the end of the last name comes out twice ("a.local" reads as
"a.localal"). For such a file glibc reads a copy with an LF added, and the
script says so.
"""

import collections
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

# Inside the namespace: $1 the hosts file, $2 the nsswitch.conf, $3 a
# directory with one file for each line read alone (N.line) and the words
# to look up for it (N.names). Status 97 means a mount failed.
NAMESPACE_SCRIPT = r"""
mount --bind "$2" /etc/nsswitch.conf || exit 97
if [ -d /var/run/nscd ]; then mount -t tmpfs none /var/run/nscd || exit 97; fi
mount --bind "$1" /etc/hosts || exit 97
printf '@@whole\n'
getent hosts
umount /etc/hosts || exit 97
for line in "$3"/*.line; do
    [ -e "$line" ] || continue
    n=${line##*/}
    n=${n%.line}
    mount --bind "$line" /etc/hosts || exit 97
    printf '@@line %s\n' "$n"
    getent hosts
    printf '@@names %s\n' "$n"
    while IFS= read -r name; do
        if getent hosts -- "$name"; then break; fi
    done <"$3/$n.names"
    umount /etc/hosts || exit 97
done
printf '@@end\n'
"""

TIMEOUT = 300


class NoNamespace(Exception):
    """No mount namespace in which getent reads the file: a reason to skip."""


def normalise(address):
    for family in (socket.AF_INET, socket.AF_INET6):
        try:
            return socket.inet_ntop(family, socket.inet_pton(family, address))
        except (OSError, ValueError):
            pass
    return address


def decode(raw):
    # Qt reads the file as UTF-8 and puts U+FFFD for what is not.
    return raw.decode("utf-8", errors="replace")


def file_lines(data):
    """The file's lines as glibc reads them: only LF ends one, and a last
    line without LF stays without it."""
    pieces = data.split(b"\n")
    lines = [piece + b"\n" for piece in pieces[:-1]]
    if pieces[-1]:
        lines.append(pieces[-1])
    return lines


def is_address(word):
    try:
        text = word.decode("ascii")
    except UnicodeDecodeError:
        return False
    for family in (socket.AF_INET6, socket.AF_INET):
        try:
            socket.inet_pton(family, text)
            return True
        except (OSError, ValueError):
            pass
    return False


def lookup_words(line):
    """Every word of the line that getent would look up as a name: more than
    glibc takes as names (the address too, when it is not one), which only
    costs a look-up that finds nothing."""
    words = line.split(b"#", 1)[0].split(b"\0", 1)[0].split()
    return [word for word in words if not is_address(word)]


def entry(output_line):
    """(address, canonical name, aliases) from a line getent printed."""
    words = output_line.split()
    return (words[0].decode("ascii"), words[1] if len(words) > 1 else b"", tuple(words[2:]))


def run_namespace(args):
    """Runs NAMESPACE_SCRIPT with `args` in a mount namespace of its own;
    RuntimeError when the namespace or a mount fails."""
    command = ["unshare"]
    if os.geteuid() != 0:
        command.append("--map-root-user")
    command += ["--mount", "--propagation", "private", "sh", "-c", NAMESPACE_SCRIPT, "sh"] + args
    try:
        done = subprocess.run(command, capture_output=True, timeout=TIMEOUT)
    except (OSError, subprocess.TimeoutExpired) as error:
        raise RuntimeError("unshare: %s" % error)
    if done.returncode != 0 or not done.stdout.endswith(b"@@end\n"):
        raise RuntimeError("unshare/mount status %d: %s"
                           % (done.returncode, done.stderr.decode(errors="replace").strip()))
    return done.stdout


def check_namespace(work):
    """Whether getent in such a namespace reads the file laid over /etc/hosts
    and nothing else; raises NoNamespace with the reason when not."""
    probe = os.path.join(work, "probe")
    with open(probe, "wb") as f:
        f.write(b"192.0.2.1 glibc-hosts-probe\n")
    try:
        entries, _, _ = glibc_entries(probe, work)
    except RuntimeError as error:
        raise NoNamespace(str(error))
    if entries != [("192.0.2.1", b"glibc-hosts-probe", ())]:
        raise NoNamespace("getent read %r from a file holding one entry" % (entries,))


def glibc_entries(path, work):
    """What glibc reads from the file: a list of (address, name, aliases),
    one for each entry, a list of problems with the reading itself and a list
    of notes on how the file was read."""
    with open(path, "rb") as f:
        data = f.read()
    notes = []
    last = file_lines(data)[-1:] if data else []
    if last and not last[0].endswith(b"\n") and last[0][:1].isspace():
        # glibc (2.36 at least) moves an indented line to the start of its
        # buffer without its terminating NUL; on a last line without LF the
        # stale tail then lengthens the last name ("a.local" -> "a.localal").
        # A fault, not a rule of the format: glibc reads this line with an LF.
        data += b"\n"
        path = os.path.join(work, "hosts")
        with open(path, "wb") as f:
            f.write(data)
        notes.append("its last line is indented and has no LF; glibc reads it with an LF added")
    nsswitch = os.path.join(work, "nsswitch.conf")
    with open(nsswitch, "w") as f:
        f.write("hosts: files\n")
    lines_dir = tempfile.mkdtemp(prefix="lines-", dir=work)
    colon_lines = {}
    for number, line in enumerate(file_lines(data), 1):
        if b":" not in line:
            continue
        colon_lines[number] = line
        with open(os.path.join(lines_dir, "%d.line" % number), "wb") as f:
            f.write(line)
        with open(os.path.join(lines_dir, "%d.names" % number), "wb") as f:
            f.write(b"".join(word + b"\n" for word in lookup_words(line)))

    output = run_namespace([os.path.abspath(path), nsswitch, lines_dir])
    whole = collections.Counter()
    alone = {}  # line number -> (enumerated entries, entry looked up)
    section, number = None, None
    for raw in output.split(b"\n"):
        if raw.startswith(b"@@"):
            words = raw[2:].split()
            section = words[0].decode() if words else None
            if section in ("line", "names"):
                number = int(words[1])
                alone.setdefault(number, (collections.Counter(), []))
            continue
        if not raw.strip():
            continue
        if section == "whole":
            whole[entry(raw)] += 1
        elif section == "line":
            alone[number][0][entry(raw)] += 1
        elif section == "names":
            alone[number][1].append(entry(raw))

    problems = []
    entries = []
    for number, (enumerated, looked_up) in sorted(alone.items()):
        if enumerated - whole:
            problems.append("line %d alone reads %s, which the whole file does not"
                            % (number, sorted(enumerated - whole)))
        whole -= enumerated
        if looked_up:
            entries.extend(looked_up)
        else:
            entries.extend(enumerated.elements())
    entries.extend(whole.elements())
    return entries, problems, notes


def pairs_of(entries):
    pairs = set()
    for address, name, aliases in entries:
        for each in (name,) + aliases:
            if each:
                pairs.add((normalise(address), decode(each)))
    return pairs


def kestrix_pairs(binary, path, work):
    hosts_dir = os.path.join(work, "hostsdir")
    program_dir = os.path.join(work, "program")
    runtime_dir = os.path.join(work, "runtime")
    for directory in (hosts_dir, program_dir, runtime_dir):
        os.mkdir(directory)
    os.chmod(runtime_dir, 0o700)
    shutil.copyfile(path, os.path.join(hosts_dir, "hosts"))
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": program_dir,
        "XDG_RUNTIME_DIR": runtime_dir,
        "LANG": "C.UTF-8",
    }
    done = subprocess.run([binary, "list", "--json", "--hosts-dir", hosts_dir], cwd=program_dir, env=env,
                          capture_output=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise RuntimeError("kestrix list exited with %d: %s"
                           % (done.returncode, done.stderr.decode(errors="replace").strip()))
    pairs = set()
    for line in done.stdout.decode("utf-8", errors="replace").splitlines():
        if not line.strip():
            continue
        item = json.loads(line)
        address = normalise(item["address"])
        for name in [item["server"]] + list(item.get("aliases", [])):
            if name:
                pairs.add((address, name))
    return pairs


def shown(text):
    return text.encode("unicode_escape").decode("ascii") if not text.isprintable() else text


def compare(binary, path, work):
    """Compares one file; returns the number of pairs glibc reads and the
    lines that tell the differences."""
    try:
        entries, problems, notes = glibc_entries(path, work)
    except RuntimeError as error:
        return 0, ["glibc could not read it: %s" % error]
    glibc = pairs_of(entries)
    for note in notes:
        print("note %s: %s" % (path, note))
    lines = ["glibc inconsistent: %s" % problem for problem in problems]
    if binary == "-":
        print("glibc %s (%d names)" % (path, len(glibc)))
        for address, name in sorted(glibc):
            print("  %s %s" % (address, shown(name)))
        return len(glibc), lines
    try:
        kestrix = kestrix_pairs(binary, path, work)
    except (OSError, RuntimeError, ValueError, KeyError, TypeError, subprocess.TimeoutExpired) as error:
        return len(glibc), lines + ["kestrix could not read it: %s" % error]
    lines += ["glibc only: %s %s" % (a, shown(n)) for a, n in sorted(glibc - kestrix)]
    lines += ["kestrix only: %s %s" % (a, shown(n)) for a, n in sorted(kestrix - glibc)]
    return len(glibc), lines


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    binary, files = argv[1], argv[2:]
    if binary != "-":
        binary = os.path.abspath(binary)
    with tempfile.TemporaryDirectory(prefix="glibc-hosts-") as work:
        try:
            check_namespace(work)
        except NoNamespace as error:
            print("SKIP: no private mount namespace in which getent reads a given hosts file "
                  "(needs root or user namespaces): %s" % error)
            return 77
    total_names = 0
    differences = 0
    for path in files:
        with tempfile.TemporaryDirectory(prefix="glibc-hosts-") as work:
            names, lines = compare(binary, path, work)
        total_names += names
        differences += len(lines)
        if lines:
            print("DIFF %s" % path)
            for line in lines:
                print("  " + line)
        elif binary != "-":
            print("ok %s (%d names)" % (path, names))
    print("%d files, %d names, %d differences" % (len(files), total_names, differences))
    return 0 if differences == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
