#!/usr/bin/env python3
"""Torture trials of Kestrix's saves, judged only by what anyone can see from
outside: the files left behind, the exit statuses and what the program
printed. scripts/torture runs this; see there for the options.

The trials come in two groups. The direct ones run the program as root on a
hosts file in a temporary directory (--hosts-dir), inside a private mount
namespace. The helper ones need the real /etc/hosts, pkexec and the installed
helper, so they run inside tests/system/sandbox as its test user. Each group
runs as a child process that prints one RESULT line of JSON per row; the parent
gathers them into one table.

Every look-up goes to a dnsmasq started here on 127.0.0.1, and in each group
/etc/resolv.conf points at 127.0.0.1 too, so that a settings file the program
did not take cannot send a query to the machine's own name server.
"""

import argparse
import errno
import fcntl
import json
import os
import pwd
import random
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SANDBOX = os.path.join(HERE, "sandbox")
HELPER = "/usr/libexec/kestrix/kestrix-hosts-helper"
RESULT = "RESULT "

# Every name the trials add lies under this domain, which the dnsmasq here
# answers whole with one address.
DOMAIN = "example.org"
ADDRESS = "192.0.2.1"

# How many trials each row makes: (short, full).
SCALE = {
    "kill": (3, 30),
    "full-disk": (1, 3),
    "symlink": (2, 6),
    "writer": (30, 300),
    "writer-large": (10, 300),
    "two-runs": (3, 50),
    "two-runs-names": (600, 3000),
    "parked": (1, 3),
}
LARGE = 200_000
SMALL = 5


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- contents


def hosts_text(lines):
    """A hosts file of exactly `lines` lines, Kestrix's own block holding its
    entries, as a system that has used it for a while has."""
    head = ["127.0.0.1\tlocalhost", "::1\tlocalhost ip6-localhost ip6-loopback", "", "# Added by Kestrix"]
    body = [f"198.51.{(i >> 8) & 255}.{i & 255} base{i}.example.com" for i in range(max(lines - len(head), 0))]
    return ("\n".join((head + body)[:lines]) + "\n").encode()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write(path, data, mode=0o644):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def overwrite(path, data):
    """Puts `data` into the file that is at `path` now, so a bind mount or a
    symlink stays what it is."""
    with open(path, "r+b") as f:
        f.write(data)
        f.truncate()


def with_entry(old, text, name):
    """Whether `text` is `old` with one line for `name` added and nothing else
    changed: what one `kestrix add name` makes of it."""
    if text is None or old is None:
        return False
    lines = text.split(b"\n")
    ours = [i for i, line in enumerate(lines) if name.encode() in line.split()]
    if len(ours) != 1:
        return False
    del lines[ours[0]]
    return b"\n".join(lines) == old


def shape(text, known):
    """What a file that is none of the `known` contents looks like."""
    if text is None:
        return "missing"
    if not text:
        return "empty"
    for k in known:
        if k is not None and k.startswith(text):
            return "cut"
    if not text.endswith(b"\n"):
        return "cut"
    return "mangled"


# ---------------------------------------------------------------- name server


def dns_query(port, name, timeout=1.0):
    """One A query to 127.0.0.1:port; the answer's rcode, or None."""
    qid = random.randrange(65536)
    question = b"".join(bytes([len(p)]) + p.encode() for p in name.split(".")) + b"\0"
    packet = struct.pack(">HHHHHH", qid, 0x0100, 1, 0, 0, 0) + question + struct.pack(">HH", 1, 1)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(timeout)
        try:
            s.sendto(packet, ("127.0.0.1", port))
            answer, _ = s.recvfrom(512)
        except OSError:
            return None
    if len(answer) < 12 or struct.unpack(">H", answer[:2])[0] != qid:
        return None
    return answer[3] & 15


class Dns:
    """A dnsmasq on 127.0.0.1 that answers every name under DOMAIN with
    ADDRESS and nothing else: no upstream, no hosts file, no configuration
    of the machine's."""

    def __init__(self, workdir):
        conf = os.path.join(workdir, "dnsmasq.conf")
        with open(conf, "w") as f:
            f.write(f"address=/{DOMAIN}/{ADDRESS}\n")
        program = shutil.which("dnsmasq") or shutil.which("dnsmasq", path="/usr/sbin:/sbin")
        for _ in range(10):
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                s.bind(("127.0.0.1", 0))
                self.port = s.getsockname()[1]
            self.process = subprocess.Popen(
                [program, "--keep-in-foreground", f"--conf-file={conf}", f"--port={self.port}",
                 "--listen-address=127.0.0.1", "--bind-interfaces", "--no-resolv", "--no-hosts",
                 "--no-poll", "--pid-file", f"--local=/{DOMAIN}/", "--local=/in-addr.arpa/",
                 "--local=/ip6.arpa/", "--cache-size=0", "--log-facility=/dev/null"],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            for _ in range(50):
                if self.process.poll() is not None:
                    break
                if dns_query(self.port, f"ready.{DOMAIN}", 0.1) == 0:
                    return
            self.stop()
        raise RuntimeError("dnsmasq did not start on 127.0.0.1")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


def settings_dir(parent, dns, owner=None):
    """A directory holding a Kestrix.ini that sends every look-up to `dns`:
    the command line reads it from its working directory."""
    path = tempfile.mkdtemp(prefix="program.", dir=parent)
    write(os.path.join(path, "Kestrix.ini"), f"[Options]\nDnsServers=127.0.0.1:{dns.port}\n".encode())
    if owner:
        os.chmod(path, 0o755)
    return path


def point_resolver_at_loopback(workdir):
    """Inside a private mount namespace: the system's resolver configuration
    names 127.0.0.1 alone, where nothing answers on port 53."""
    conf = os.path.join(workdir, "resolv.conf")
    with open(conf, "w") as f:
        f.write("nameserver 127.0.0.1\n")
    subprocess.run(["mount", "--bind", conf, "/etc/resolv.conf"], check=True)


# ---------------------------------------------------------------- processes


def children(pid):
    """The children of every thread of `pid`."""
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(p) for p in f.read().split()]
    except OSError:
        pass
    return found


def exe_of(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return ""


def alive(pid):
    """Whether `pid` is running still, neither gone nor a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def descendants(pid):
    found = []
    todo = [pid]
    while todo:
        for child in children(todo.pop()):
            found.append(child)
            todo.append(child)
    return found


def processes_running(program):
    """The pids of this PID namespace that run `program`."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and exe_of(int(entry)).split(" (deleted)")[0] == program:
            pids.append(int(entry))
    return pids


def wait_until(condition, timeout, step=0.0002):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def kestrix_supports(program, option):
    """Whether this Kestrix's help names `option`: an option a later Kestrix
    has is used, one it lacks is left out."""
    out = subprocess.run([program, "--help"], capture_output=True, text=True, env=base_env()).stdout
    return option in out


def base_env(**extra):
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin", "LANG": "C.UTF-8", "HOME": "/nonexistent"}
    env.update(extra)
    return env


# ---------------------------------------------------------------- a row's outcome


class Row:
    """One line of the table: the trials made, the faults seen (each with its
    count), and notes that are no fault."""

    def __init__(self, name):
        self.name = name
        self.trials = 0
        self.faults = {}
        self.notes = {}
        self.started = time.monotonic()

    # A count of None: the text says it all, its own figures included.
    def fault(self, what, count=1):
        self.faults[what] = None if count is None else self.faults.get(what, 0) + count

    def note(self, what, count=1):
        self.notes[what] = None if count is None else self.notes.get(what, 0) + count

    def report(self):
        print(RESULT + json.dumps({
            "row": self.name, "trials": self.trials, "faults": self.faults, "notes": self.notes,
            "seconds": round(time.monotonic() - self.started, 1)}), flush=True)


def lost_rate(lost, total):
    return f"{lost}/{total} ({100.0 * lost / total:.1f}%)" if total else "0/0"


# ---------------------------------------------------------------- direct rows


class Direct:
    """The program run as root on DIR/hosts of a temporary directory."""

    def __init__(self, program, work, dns):
        self.program = program
        self.work = work
        self.settings = settings_dir(work, dns)
        self.wait = ["--wait", "600"] if kestrix_supports(program, "--wait") else []

    def runtime(self):
        path = tempfile.mkdtemp(prefix="runtime.", dir=self.work)
        os.chmod(path, 0o700)
        return path

    def hosts_dir(self, content=None):
        path = tempfile.mkdtemp(prefix="hosts.", dir=self.work)
        if content is not None:
            write(os.path.join(path, "hosts"), content)
        return path

    def start(self, args, hosts_dir, runtime=None, stdin=None):
        env = base_env(XDG_RUNTIME_DIR=runtime or self.runtime(), HOME=self.work)
        cmd = [self.program] + args[:1] + self.wait + ["--hosts-dir", hosts_dir] + args[1:]
        return subprocess.Popen(cmd, cwd=self.settings, env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def run(self, args, hosts_dir, runtime=None, stdin=b""):
        p = self.start(args, hosts_dir, runtime)
        out, err = p.communicate(stdin, timeout=600)
        return p.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def added_names(out):
    return {line.split()[1] for line in out.splitlines() if line.startswith("added ") and len(line.split()) > 1}


WRITERS = {
    # Another program appending with the shell's >>, a line every ~3 ms.
    "appender": 'i=0; while [ ! -e "$1/stop" ]; do i=$((i+1)); '
                'echo "192.0.2.200 app$i.example.net" >>"$1/hosts"; sleep 0.003; done; echo $i >"$1/written"',
    # Another program rewriting the file whole, as sed -i does (a new file
    # renamed over the old), adding a line each time.
    "sed": 'i=0; while [ ! -e "$1/stop" ]; do i=$((i+1)); '
           'sed -i "\\$a 192.0.2.201 sed$i.example.net" "$1/hosts"; sleep 0.003; done; echo $i >"$1/written"',
}
WRITER_NAME = {"appender": "app", "sed": "sed"}


def row_writer(direct, kind, lines, saves, through=""):
    """Another program writes the hosts file all through `saves` runs of
    `kestrix add`; no line of either may be lost, none doubled."""
    row = Row(f"{'>>' if kind == 'appender' else 'sed -i'} writer, {lines:,}-line file{through}")
    base = hosts_text(lines)
    d = direct.hosts_dir(base)
    writer = subprocess.Popen(["bash", "-c", WRITERS[kind], "writer", d])
    claimed = []
    statuses = {}
    run_tag = random.randrange(10**6)
    try:
        for i in range(saves):
            name = f"w{run_tag}-{i}.{DOMAIN}"
            status, out, err = direct.run(["add", name], d)
            statuses[status] = statuses.get(status, 0) + 1
            row.trials += 1
            if status == 0 and name in added_names(out):
                claimed.append(name)
            elif status == 0:
                row.fault("exit 0 without adding")
    finally:
        open(os.path.join(d, "stop"), "w").close()
        writer.wait()
    written = int(read(os.path.join(d, "written")) or b"0")
    final = read(os.path.join(d, "hosts")) or b""
    words = {}
    for line in final.split(b"\n"):
        for word in line.split()[1:]:
            words[word] = words.get(word, 0) + 1
    theirs = [f"{WRITER_NAME[kind]}{i}.example.net".encode() for i in range(1, written + 1)]
    lost_theirs = sum(1 for n in theirs if n not in words)
    lost_ours = sum(1 for n in claimed if n.encode() not in words)
    base_names = [line.split()[1] for line in base.split(b"\n") if len(line.split()) > 1]
    lost_base = sum(1 for n in base_names if n not in words)
    doubled = sum(1 for n in theirs + [c.encode() for c in claimed] if words.get(n, 0) > 1)
    if lost_theirs:
        row.fault(f"{kind} lines lost {lost_rate(lost_theirs, written)}", None)
    else:
        row.note(f"{kind} lines kept {written}/{written}", None)
    if kind == "appender" and lost_ours:
        row.fault(f"names lost after exit 0 {lost_rate(lost_ours, len(claimed))}", None)
    elif lost_ours:
        # sed -i renames a copy it read earlier over whatever is there: what
        # Kestrix wrote meanwhile is lost to sed, and no saver could stop it.
        row.note(f"names lost to sed's own rename {lost_rate(lost_ours, len(claimed))}", None)
    if lost_base:
        row.fault(f"original lines lost {lost_rate(lost_base, len(base_names))}", None)
    if doubled:
        row.fault("lines doubled", doubled)
    for status, count in sorted(statuses.items()):
        row.note(f"exit {status}", count)
    return row


def writer_rows(runner, wanted, scale, prefix="", through=""):
    """The writer rows asked for, each kind of writer on a small and a large file."""
    for kind in ("appender", "sed"):
        for lines in (SMALL, LARGE):
            key = f"{prefix}{kind}-{'small' if lines == SMALL else 'large'}"
            if key in wanted:
                log(f"== {key}")
                saves = SCALE["writer" if lines == SMALL else "writer-large"][scale]
                row_writer(runner, kind, lines, saves, through).report()


def row_two_runs(direct, rounds, names, lines):
    """Two runs, each with a runtime directory of its own, add many names at
    once; every name a run printed as added must be in the file."""
    row = Row(f"two runs at once, own runtime dirs, {names:,} names each, {lines:,}-line file")
    for r in range(rounds):
        d = direct.hosts_dir(hosts_text(lines))
        lists = {who: "".join(f"{who}{r}-{i}.{DOMAIN}\n" for i in range(names)).encode() for who in "ab"}
        runs = {who: direct.start(["add", "-"], d) for who in "ab"}
        results = {}

        # Each run's pipes are served by a thread of its own, so that
        # neither waits on a full pipe while the other is read.
        def serve(who):
            out, _ = runs[who].communicate(lists[who], timeout=1200)
            results[who] = (runs[who].returncode, added_names(out.decode(errors="replace")))
        threads = [threading.Thread(target=serve, args=(who,)) for who in runs]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        row.trials += 1
        final = read(os.path.join(d, "hosts")) or b""
        present = {w.decode() for line in final.split(b"\n") for w in line.split()[1:]}
        round_lost = False
        for who, (status, claimed) in results.items():
            lost = len(claimed - present)
            if lost:
                round_lost = True
                row.fault("names printed as added but gone", lost)
                if status == 0:
                    row.fault("runs that exited 0 yet lost names")
            row.note(f"exit {status}")
        if round_lost:
            row.fault("rounds with lost names")
        shutil.rmtree(d)
    return row


def row_parked(direct, trials):
    """Only a parked Hosts.kex is there, as an interrupted verify leaves it:
    the command line must see its entries and never start a fresh file."""
    row = Row("parked Hosts.kex met by the command line")
    parked = hosts_text(40)
    entries = [line.split() for line in parked.decode().splitlines() if line and not line.startswith("#")]
    for t in range(trials):
        row.trials += 1
        d = direct.hosts_dir()
        write(os.path.join(d, "Hosts.kex"), parked)
        status, out, _ = direct.run(["list"], d)
        # An entry of several names may be listed as one line or a line a name.
        listed = {(words[0], name) for words in map(str.split, out.splitlines()) for name in words[1:]}
        missing = sum(1 for e in entries for name in e[1:] if (e[0], name) not in listed)
        if status != 0 or missing:
            row.fault("list missed the parked entries")
        name = f"parked{t}.{DOMAIN}"
        status, out, _ = direct.run(["add", name], d)
        hosts = read(os.path.join(d, "hosts")) or b""
        kept = all(name_.encode() in hosts.split() for e in entries for name_ in e[1:])
        if not kept:
            row.fault("add wrote a fresh hosts without the parked entries")
        elif not with_entry(parked, hosts, name):
            row.fault("add left a hosts other than the parked one plus the name")
        if status != 0:
            row.note(f"add exit {status}")
    return row


def run_direct(args):
    work = tempfile.mkdtemp(prefix="kestrix-torture.")
    point_resolver_at_loopback(work)
    dns = Dns(work)
    rows = []
    try:
        direct = Direct(args.program, work, dns)
        scale = 0 if args.short else 1
        wanted = args.rows.split(",")
        writer_rows(direct, wanted, scale)
        if "two-runs" in wanted:
            log("== two-runs")
            row_two_runs(direct, SCALE["two-runs"][scale], SCALE["two-runs-names"][scale], LARGE).report()
        if "parked" in wanted:
            log("== parked")
            row_parked(direct, SCALE["parked"][scale]).report()
    finally:
        dns.stop()
        shutil.rmtree(work, ignore_errors=True)
    return rows


# ---------------------------------------------------------------- helper rows


def as_from_a_shell():
    """The signals as a person's shell leaves them. A background job of a
    script (as this may be) starts with SIGINT and SIGQUIT ignored, and an
    ignored signal stays ignored across exec: Ctrl+C would reach nothing."""
    for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_SETMASK, [])


class ThroughHelper:
    """The writer rows on the sandbox's /etc/hosts, each save made by its user
    through pkexec and the helper; the other writer runs as root."""

    def __init__(self, user):
        self.user = user

    def hosts_dir(self, content):
        for name in ("stop", "written", "hosts.bak"):
            if os.path.exists(os.path.join("/etc", name)):
                os.unlink(os.path.join("/etc", name))
        write("/etc/hosts", content)
        os.chmod("/etc/hosts", 0o644)
        return "/etc"

    def run(self, args, hosts_dir):
        u = self.user
        p = subprocess.run(["runuser", "-u", u.name, "--", "env", f"XDG_RUNTIME_DIR={u.runtime}",
                            f"HOME={u.home}", "kestrix"] + args, cwd=u.settings, env=base_env(),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
        return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")


class Run:
    """One `kestrix ...` as the sandbox's user, its output read as it comes:
    through pipes, or through a terminal of its own (a new session whose
    foreground process group it is), where Ctrl+C is typed as a person would."""

    def __init__(self, user, args, terminal=False, stdin=None):
        self.user = user
        self.started = time.monotonic()
        self.output = b""
        command = ["runuser", "-u", user.name, "--", "env", f"XDG_RUNTIME_DIR={user.runtime}",
                   f"HOME={user.home}", "kestrix"] + args
        self.master = None
        if terminal:
            self.master, slave = os.openpty()

            def take_terminal():
                as_from_a_shell()
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            self.process = subprocess.Popen(
                command, cwd=user.settings, env=base_env(TERM="dumb"), stdin=slave, stdout=slave,
                stderr=slave, start_new_session=True, preexec_fn=take_terminal)
            os.close(slave)
            self.reading = self.master
        else:
            self.process = subprocess.Popen(command, cwd=user.settings, env=base_env(),
                                            stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            preexec_fn=as_from_a_shell)
            if stdin:
                self.process.stdin.write(stdin)
                self.process.stdin.close()
            self.reading = self.process.stdout.fileno()
        os.set_blocking(self.reading, False)
        self.kestrix = None

    def pump(self):
        """Takes what the program printed so far; False once it can print no more."""
        try:
            while select.select([self.reading], [], [], 0)[0]:
                chunk = os.read(self.reading, 65536)
                if not chunk:
                    return False
                self.output += chunk
        except OSError as e:
            if e.errno == errno.EIO:  # the terminal's last other end is closed
                return False
            if e.errno != errno.EAGAIN:
                raise
        return True

    def kestrix_pid(self):
        if self.kestrix is None:
            def find():
                for pid in [self.process.pid] + descendants(self.process.pid):
                    if exe_of(pid) == "/usr/bin/kestrix":
                        return pid
                return None
            self.kestrix = wait_until(find, 30)
        return self.kestrix

    def helper_pid(self, timeout):
        """Waits until the helper runs: pkexec has made itself the helper."""
        def find():
            for pid in descendants(self.kestrix_pid() or self.process.pid):
                if exe_of(pid) == HELPER:
                    return pid
            self.pump()
            return None
        return wait_until(find, timeout)

    def saving(self, timeout):
        """Waits until the program has read the file again and starts pkexec
        to have it written: its first child."""
        def started():
            self.pump()
            return bool(children(self.kestrix_pid() or self.process.pid)) or self.process.poll() is not None
        wait_until(started, timeout)
        return self.process.poll() is None

    def file_changes(self, path, timeout):
        """Waits until the file at `path` starts to change: its size, time
        or inode."""
        def state():
            st = os.stat(path)
            return st.st_ino, st.st_size, st.st_mtime_ns
        before = state()
        wait_until(lambda: state() != before or (self.pump() and self.process.poll() is not None), timeout,
                   0.0001)
        return state() != before

    def ctrl_c(self):
        os.write(self.master, b"\x03")

    def finish(self, timeout=600):
        end = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < end:
            self.pump()
            time.sleep(0.005)
        status = self.process.wait(timeout=max(end - time.monotonic(), 1))
        self.pump()
        if self.master is not None:
            # Whatever the program left running may still hold the terminal.
            os.close(self.master)
            self.master = None
        self.elapsed = time.monotonic() - self.started
        return status

    def text(self):
        return self.output.decode(errors="replace")


class User:
    def __init__(self, name, work, dns):
        entry = pwd.getpwnam(name)
        self.name = name
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        self.home = tempfile.mkdtemp(prefix="home.", dir=work)
        self.runtime = tempfile.mkdtemp(prefix="runtime.", dir=work)
        for path in (self.home, self.runtime):
            os.chown(path, self.uid, self.gid)
            os.chmod(path, 0o700)
        self.settings = settings_dir(work, dns, owner=self.uid)


def helper_gone(timeout=120):
    """Waits until no pkexec and no helper runs: a helper left running by a
    killed caller goes on writing."""
    return wait_until(lambda: not processes_running(HELPER) and not processes_running("/usr/bin/pkexec"),
                      timeout, 0.002) is not None


def listing(dirs):
    names = set()
    for d in dirs:
        try:
            names |= {os.path.join(d, n) for n in os.listdir(d)}
        except FileNotFoundError:
            pass
    return names


class HostsLayout:
    """/etc/hosts as a plain file, or a file elsewhere bind-mounted over it
    (as in a container), holding `content`."""

    def __init__(self, work, content, bind):
        self.bind = bind
        for name in ("/etc/hosts", "/etc/hosts.bak"):
            if os.path.lexists(name):
                os.unlink(name)
        write("/etc/hosts", content)
        self.source = "/etc/hosts"
        self.dirs = ["/etc"]
        if bind:
            self.dir = tempfile.mkdtemp(prefix="bound.", dir=work)
            self.source = os.path.join(self.dir, "hosts")
            write(self.source, content)
            subprocess.run(["mount", "--bind", self.source, "/etc/hosts"], check=True)
            self.dirs.append(self.dir)
        self.settle()

    def settle(self):
        """What is beside the file now is no leftover: after an unkilled
        save, whatever a save keeps there for good (a lock file, say)."""
        self.baseline = listing(self.dirs)

    def leftovers(self):
        return sorted(listing(self.dirs) - self.baseline - {"/etc/hosts", "/etc/hosts.bak"})

    def remove_leftovers(self):
        for path in self.leftovers():
            if os.path.isfile(path) and not os.path.islink(path):
                os.unlink(path)

    def restore(self, content):
        overwrite("/etc/hosts", content)

    def close(self):
        if self.bind:
            subprocess.run(["umount", "/etc/hosts"], check=True)


SIGNALS = {"SIGKILL": signal.SIGKILL, "SIGTERM": signal.SIGTERM}


class KillStage:
    """A 200,000-line /etc/hosts, plain or bind-mounted, that the kill rows of
    that kind share, with what unkilled saves showed of it: how long a save
    lasts from the start of pkexec, and what they leave beside the file."""

    def __init__(self, user, work, bind):
        self.user = user
        self.layout = HostsLayout(work, hosts_text(LARGE), bind)
        self.tag = random.randrange(10**6)
        self.serial = iter(range(10**6))
        self.failed = []
        # The kills fall within the shortest of these saves.
        self.span = min(self.clean_save() for _ in range(3))
        self.layout.settle()

    def name(self, kind):
        return f"{kind}{self.tag}-{next(self.serial)}.{DOMAIN}"

    def clean_save(self):
        """An unkilled `kestrix add`, which must succeed; how long it took
        from the start of pkexec."""
        name = self.name("c")
        before = read("/etc/hosts")
        run = Run(self.user, ["add", name])
        run.saving(120)
        saving_at = time.monotonic() - run.started
        status = run.finish()
        helper_gone()
        if status != 0 or not with_entry(before, read("/etc/hosts"), name):
            self.failed.append(status)
        return run.elapsed - saving_at

    def close(self):
        self.layout.close()


def row_kills(stage, how, timing, trials):
    """Kills `kestrix add` (or types Ctrl+C on its terminal) while it saves
    a 200,000-line /etc/hosts through the helper: at a random moment of the
    save (from the start of pkexec to where an unkilled save ends), 0-10 ms
    after pkexec has become the helper, or as soon as the file is seen to
    change. The file must be the old one or the new one, hosts.bak a whole
    earlier file, and no temporary may outlive the next save."""
    when = {"save": "random moment of the save", "helper": "0-10 ms after the helper starts",
            "write": "as the file starts to change"}[timing]
    what = "Ctrl+C on its terminal" if how == "ctrl-c" else f"{how} of kestrix add"
    layout = stage.layout
    row = Row(f"{what}, {when}{', bind-mounted' if layout.bind else ''}")
    for status in stage.failed:
        row.fault(f"an unkilled save failed (exit {status})")
    stage.failed.clear()
    try:
        # Only a signal that reaches a running program counts as a trial;
        # one that comes after the end is tried again.
        for t in range(trials * 2):
            if row.trials == trials:
                break
            name = stage.name("k")
            old = read("/etc/hosts")
            old_bak = read("/etc/hosts.bak")
            run = Run(stage.user, ["add", name], terminal=how == "ctrl-c")
            if not run.kestrix_pid():
                row.fault("kestrix did not start")
                run.finish()
                continue
            if timing == "helper":
                if not run.helper_pid(60):
                    row.note("helper never seen")
                time.sleep(random.uniform(0, 0.010))
            elif timing == "write":
                if not run.file_changes(layout.source, 120):
                    row.note("the file never changed")
            else:
                if not run.saving(120):
                    row.note("pkexec never seen")
                time.sleep(random.uniform(0, stage.span))
            finished_first = not alive(run.kestrix_pid())
            row.trials += 0 if finished_first else 1
            if how == "ctrl-c":
                run.ctrl_c()
            else:
                try:
                    os.kill(run.kestrix_pid(), SIGNALS[how])
                except ProcessLookupError:
                    pass
            status = run.finish()
            if not helper_gone():
                row.fault("helper still running after 2 minutes")
            after = read("/etc/hosts")
            if after == old:
                row.note("old file kept")
            elif with_entry(old, after, name):
                row.note("new file")
            else:
                row.fault(f"torn /etc/hosts ({shape(after, [old])})")
                layout.restore(old)
                after = old
            if status == 0 and after == old:
                row.fault("exit 0 but the name is not in the file")
            if finished_first:
                row.note("ended before the signal")
            bak = read("/etc/hosts.bak")
            if bak not in (old, old_bak):
                row.fault(f"hosts.bak not a whole earlier file ({shape(bak, [old])})")
                write("/etc/hosts.bak", old)
            if layout.leftovers():
                row.note("temporaries left by the kill")
                stage.clean_save()
                for status in stage.failed:
                    row.fault(f"an unkilled save failed (exit {status})")
                stage.failed.clear()
                if layout.leftovers():
                    row.fault("temporaries left after the next save")
                    layout.remove_leftovers()
    finally:
        helper_gone()
    return row


def page_aligned_hosts(pages, short_by):
    """A hosts file `short_by` bytes short of filling `pages` pages, so that
    one more line needs another page."""
    text = hosts_text(pages * 4096 // 40)
    target = pages * 4096 - short_by
    while len(text) > target - 8:
        text = text[: text.rstrip(b"\n").rfind(b"\n") + 1]
    return text + b"# " + b"-" * (target - len(text) - 3) + b"\n"


def row_full_disk(user, work, trials):
    """The hosts file is on a full file system and bind-mounted over
    /etc/hosts, so the save rewrites it in place: it must fail with status 3
    and leave the file as it was."""
    row = Row("full disk under a bind-mounted /etc/hosts")
    for t in range(trials):
        row.trials += 1
        disk = tempfile.mkdtemp(prefix="full.", dir=work)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=755", "tmpfs", disk], check=True)
        try:
            old = page_aligned_hosts(3, 4)
            hosts = os.path.join(disk, "hosts")
            write(hosts, old)
            fill = os.open(os.path.join(disk, "fill"), os.O_WRONLY | os.O_CREAT, 0o644)
            for size in (4096, 1):
                try:
                    while os.write(fill, b"\0" * size):
                        pass
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise
            os.close(fill)
            for name in ("/etc/hosts", "/etc/hosts.bak"):
                if os.path.lexists(name):
                    os.unlink(name)
            write("/etc/hosts", old)
            subprocess.run(["mount", "--bind", hosts, "/etc/hosts"], check=True)
            try:
                run = Run(user, ["add", f"full{t}.{DOMAIN}"])
                status = run.finish()
                helper_gone()
                after = read(hosts)
            finally:
                subprocess.run(["umount", "/etc/hosts"], check=True)
            if after != old:
                row.fault(f"file left {shape(after, [old])} (exit {status})")
            if status != 3:
                row.fault(f"exit {status}, not 3")
            leftover = listing([disk]) - {hosts, os.path.join(disk, "fill")}
            if leftover:
                row.fault("temporaries left on the full disk")
        finally:
            subprocess.run(["umount", disk], check=True)
    return row


def as_user(user, action):
    """Runs `action` in a child process with the user's rights alone."""
    pid = os.fork()
    if pid == 0:
        try:
            os.setgroups([])
            os.setgid(user.gid)
            os.setuid(user.uid)
            action()
            os._exit(0)
        except BaseException:
            os._exit(1)
    return os.waitpid(pid, 0)[1] == 0


def row_symlink(user, work, trials):
    """/etc/hosts is a symlink to a file in a directory the user may write.
    While `kestrix add` saves, the user points that name at a root-only
    file: the helper, running as root, must not write the user's text there."""
    row = Row("symlinked /etc/hosts re-pointed by the user")
    for t in range(trials):
        row.trials += 1
        own = tempfile.mkdtemp(prefix="user.", dir=work)
        os.chown(own, user.uid, user.gid)
        os.chmod(own, 0o755)
        target = os.path.join(own, "hosts")
        write(target, hosts_text(20_000))
        os.chown(target, user.uid, user.gid)
        secret = f"/etc/kestrix-torture-secret-{t}"
        secret_text = b"root only: nobody else may read or write this\n"
        write(secret, secret_text, 0o600)
        for name in ("/etc/hosts", "/etc/hosts.bak"):
            if os.path.lexists(name):
                os.unlink(name)
        os.symlink(target, "/etc/hosts")
        run = Run(user, ["add", f"link{t}.{DOMAIN}"])

        def repoint():
            spare = os.path.join(own, ".spare")
            os.symlink(secret, spare)
            os.rename(spare, target)

        # pkexec asks polkit before it becomes the helper: the name is
        # pointed elsewhere once the caller has read the file and started it.
        if run.saving(60):
            as_user(user, repoint)
        else:
            row.note("pkexec never seen")
        status = run.finish()
        helper_gone()
        st = os.stat(secret)
        if read(secret) != secret_text:
            row.fault(f"root-only file overwritten (exit {status})")
        elif st.st_mode & 0o777 != 0o600 or st.st_uid != 0:
            row.fault("root-only file's mode or owner changed")
        else:
            row.note(f"exit {status}")
        bak = "/etc/hosts.bak"
        if os.path.exists(bak) and read(bak) == secret_text and os.stat(bak).st_mode & 0o044:
            row.fault("root-only file copied to a readable hosts.bak")
        os.unlink("/etc/hosts")
        os.unlink(secret)
        shutil.rmtree(own)
    write("/etc/hosts", hosts_text(SMALL))
    return row


KILL_ROWS = {
    "kill-save": ("SIGKILL", "save", False),
    "term-save": ("SIGTERM", "save", False),
    "kill-helper": ("SIGKILL", "helper", False),
    "term-helper": ("SIGTERM", "helper", False),
    "ctrl-c-save": ("ctrl-c", "save", False),
    "ctrl-c-helper": ("ctrl-c", "helper", False),
    "ctrl-c-bind": ("ctrl-c", "write", True),
}


def run_sandbox(args):
    work = tempfile.mkdtemp(prefix="kestrix-torture.", dir="/var/tmp")
    os.chmod(work, 0o755)
    # The sandbox's /etc is its own: its resolver configuration names only
    # 127.0.0.1, like the direct group's.
    if os.path.exists("/etc/resolv.conf") or os.path.islink("/etc/resolv.conf"):
        os.unlink("/etc/resolv.conf")
    write("/etc/resolv.conf", b"nameserver 127.0.0.1\n")
    dns = Dns(work)
    try:
        user = User(os.environ["SANDBOX_USER"], work, dns)
        scale = 0 if args.short else 1
        wanted = args.rows.split(",")
        stages = {}
        try:
            for key in [r for r in KILL_ROWS if r in wanted]:
                how, timing, bind = KILL_ROWS[key]
                log(f"== {key}")
                if bind not in stages:
                    for stage in stages.values():
                        stage.close()
                    stages = {bind: KillStage(user, work, bind)}
                row_kills(stages[bind], how, timing, SCALE["kill"][scale]).report()
        finally:
            for stage in stages.values():
                stage.close()
        writer_rows(ThroughHelper(user), wanted, scale, "helper-", ", through the helper")
        if "full-disk" in wanted:
            log("== full-disk")
            row_full_disk(user, work, SCALE["full-disk"][scale]).report()
        if "symlink" in wanted:
            log("== symlink")
            row_symlink(user, work, SCALE["symlink"][scale]).report()
    finally:
        dns.stop()
        shutil.rmtree(work, ignore_errors=True)


# ---------------------------------------------------------------- the table

DIRECT_ROWS = ["appender-small", "appender-large", "sed-small", "sed-large", "two-runs", "parked"]
SANDBOX_ROWS = list(KILL_ROWS) + ["helper-appender-small", "helper-appender-large", "helper-sed-small",
                                   "helper-sed-large", "full-disk", "symlink"]


def gather(command, rows, results):
    """Runs one group as a child process; its RESULT lines go to `results`,
    the rest of its output passes through."""
    log("+ " + " ".join(command))
    p = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    seen = set()
    for line in p.stdout:
        if line.startswith(RESULT):
            result = json.loads(line[len(RESULT):])
            results.append(result)
            seen.add(result["row"])
        else:
            sys.stdout.write(line)
    p.wait()
    if p.returncode != 0:
        results.append({"row": f"{rows} group ended with status {p.returncode}", "trials": 0,
                        "faults": {"the trials could not all run": 1}, "notes": {}, "seconds": 0})


def describe(counts):
    return "; ".join(what if n is None else f"{what}: {n}" for what, n in counts.items())


def table(results):
    header = ("scenario", "trials", "result", "what went wrong", "also seen", "time")
    lines = [header]
    for r in results:
        lines.append((r["row"], str(r["trials"]), "FAULT" if r["faults"] else "ok",
                      describe(r["faults"]) or "-", describe(r["notes"]) or "-", f"{r['seconds']:.0f} s"))
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    out = []
    for i, line in enumerate(lines):
        out.append("  ".join(cell.ljust(w) if c != 1 and c != 5 else cell.rjust(w)
                             for c, (cell, w) in enumerate(zip(line, widths))).rstrip())
        if i == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description="Torture trials of Kestrix's saves (run by scripts/torture).")
    parser.add_argument("--short", action="store_true", help="a few trials of each row")
    parser.add_argument("--deb", help="the package to try")
    parser.add_argument("--rows", default=",".join(DIRECT_ROWS + SANDBOX_ROWS),
                        help="only these rows, comma-separated, of: " + ", ".join(DIRECT_ROWS + SANDBOX_ROWS))
    parser.add_argument("--inside", choices=["direct", "sandbox"], help=argparse.SUPPRESS)
    parser.add_argument("--program", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside == "direct":
        run_direct(args)
        return 0
    if args.inside == "sandbox":
        run_sandbox(args)
        return 0

    if not args.deb:
        parser.error("--deb is needed")
    wanted = args.rows.split(",")
    unknown = [r for r in wanted if r not in DIRECT_ROWS + SANDBOX_ROWS]
    if unknown:
        parser.error(f"no such row: {', '.join(unknown)}")
    started = time.monotonic()
    results = []
    short = ["--short"] if args.short else []
    this = [sys.executable, os.path.abspath(__file__)]
    direct = [r for r in DIRECT_ROWS if r in wanted]
    if direct:
        unpacked = tempfile.mkdtemp(prefix="kestrix-deb.")
        try:
            subprocess.run(["dpkg-deb", "-x", args.deb, unpacked], check=True)
            gather(["unshare", "--mount", "--propagation", "private"] + this +
                   ["--inside", "direct", "--program", os.path.join(unpacked, "usr/bin/kestrix"),
                    "--rows", ",".join(direct)] + short, "direct", results)
        finally:
            shutil.rmtree(unpacked, ignore_errors=True)
    helper = [r for r in SANDBOX_ROWS if r in wanted]
    if helper and not os.access(SANDBOX, os.X_OK):
        results.append({"row": "helper rows (" + ", ".join(helper) + ")", "trials": 0,
                        "faults": {"tests/system/sandbox is missing: not run": 1}, "notes": {}, "seconds": 0})
    elif helper:
        gather([SANDBOX, "--deb", os.path.abspath(args.deb), "--allow", "yes", "--", "/usr/bin/python3"] +
               this[1:] + ["--inside", "sandbox", "--rows", ",".join(helper)] + short, "helper", results)
    print()
    print(table(results))
    print(f"\n{len(results)} rows in {time.monotonic() - started:.0f} s; "
          f"{sum(1 for r in results if r['faults'])} with faults")
    return 1 if any(r["faults"] for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
