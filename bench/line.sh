# shellcheck shell=bash
# A slow line between two network namespaces, for the benchmarks that time
# look-up passes: the name server's side ${NAME}-srv (10.77.0.1) and the
# client's side ${NAME}-cli (10.77.0.2), joined by a veth pair. Each side's
# only routes are its loopback and the other end of the veth, so a program
# run on the client's side can reach no name server but ours.
#
# Sourced by scripts/bench; every function holds under `set -euo pipefail`.
# Needs root (namespaces, tc).
#
#   line_up NAME RATE            RATE for tc (48kbit), or none for no limit
#   line_serve NAME DELAY_MS DROP_PERCENT HOSTSFILE
#                                bench_line on 10.77.0.1:53 in NAME-srv
#   line_stop [NAME]             stops it (all, without NAME), prints its
#                                counters as "key value" lines and keeps them
#                                in LINE_COUNTERS (which only this shell sees
#                                when it is not run in a pipe or $(...))
#   line_counter KEY             one value of LINE_COUNTERS
#   line_client NAME CMD...      runs CMD in NAME-cli; give it
#                                DnsServers=10.77.0.1:53
#   line_stats NAME              bytes, packets and drops on the veth, each way
#   peer_adnshost NAME NAMESFILE adnshost -f on the names (A records) from
#                                NAME-cli: wall_ms, maxrss_kb, found, failed
#   line_down NAME               removes it all; safe twice and in a trap
#   median                       the median of the numbers on stdin
#
#   trap 'line_down kxb' EXIT
#   line_up kxb 48kbit
#   line_serve kxb 150 0 hosts.txt
#   peer_adnshost kxb names.txt
#   line_stop kxb

LINE_BIN_DIR=${LINE_BIN_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-release/bench}
LINE_SERVER_ADDRESS=10.77.0.1
LINE_CLIENT_ADDRESS=10.77.0.2

# The line's shape when it has a rate, for a dial-up modem:
# - burst: one full Ethernet frame (1514 bytes) and a little over, the least
#   tbf takes without dropping full-size packets. More would let a burst of
#   answers through faster than the line's rate, which a modem never does.
# - latency: how long a packet may wait in the queue before it is dropped.
#   A modem and the serial line before it buffer a few KB, one to a few
#   seconds at 28.8-56k; 2 s at 48 kbit/s is 12 KB, about 140 queries of
#   ~85 bytes. A client that sends more at once loses the rest on the line,
#   as it would on the real thing, and has to send them again.
LINE_TBF_BURST=${LINE_TBF_BURST:-1600}
LINE_TBF_LATENCY=${LINE_TBF_LATENCY:-2s}

declare -gA _line_pid=() _line_fd=() _line_dir=()
LINE_COUNTERS=""

_line_side() {
    local ns=$1 address=$2 rate=$3
    ip -n "$ns" link set lo up
    # IPv6 would put its own packets (DAD, router solicitations) on a line
    # whose every byte we count.
    ip netns exec "$ns" sysctl -qw net.ipv6.conf.line0.disable_ipv6=1
    ip -n "$ns" addr add "$address/30" dev line0
    ip -n "$ns" link set line0 up
    if [ "$rate" != none ]; then
        ip netns exec "$ns" tc qdisc add dev line0 root tbf rate "$rate" \
            burst "$LINE_TBF_BURST" latency "$LINE_TBF_LATENCY"
    fi
}

line_up() {
    local name=$1 rate=$2 srv_mac cli_mac
    line_down "$name"
    ip netns add "$name-srv"
    ip netns add "$name-cli"
    ip link add line0 netns "$name-srv" type veth peer name line0 netns "$name-cli"
    _line_side "$name-srv" "$LINE_SERVER_ADDRESS" "$rate"
    _line_side "$name-cli" "$LINE_CLIENT_ADDRESS" "$rate"
    # Fixed neighbours: no ARP on the line, and no first query waiting for one.
    srv_mac=$(ip netns exec "$name-srv" cat /sys/class/net/line0/address)
    cli_mac=$(ip netns exec "$name-cli" cat /sys/class/net/line0/address)
    ip -n "$name-srv" neigh replace "$LINE_CLIENT_ADDRESS" lladdr "$cli_mac" dev line0 nud permanent
    ip -n "$name-cli" neigh replace "$LINE_SERVER_ADDRESS" lladdr "$srv_mac" dev line0 nud permanent
}

line_down() {
    local name=$1 ns pid
    line_stop "$name" >/dev/null
    for ns in "$name-cli" "$name-srv"; do
        [ -e "/run/netns/$ns" ] || continue
        # Whatever still runs there was started by us (a client left over
        # from an interrupted run, a dnsmasq whose bench_line was killed).
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill "$pid" 2>/dev/null || true
        done
        ip netns del "$ns" 2>/dev/null || true
    done
}

line_serve() {
    local name=$1 delay=$2 drop=$3 hosts=$4 dir fd pid tries=0
    if [ -n "${_line_pid[$name]:-}" ]; then
        echo "line_serve: $name already has a server" >&2
        return 1
    fi
    dir=$(mktemp -d "${TMPDIR:-/tmp}/line.XXXXXX")
    # bench_line ends when its stdin closes. A FIFO that this shell holds
    # open is that stdin, so a script that dies leaves no relay behind.
    mkfifo "$dir/stdin"
    exec {fd}<>"$dir/stdin"
    ip netns exec "$name-srv" "$LINE_BIN_DIR/bench_line" --hosts "$hosts" \
        --listen "$LINE_SERVER_ADDRESS:53" --delay "$delay" --drop-answers "$drop" \
        <"$dir/stdin" >"$dir/out" 2>"$dir/err" {fd}>&- &
    pid=$!
    _line_pid[$name]=$pid
    _line_fd[$name]=$fd
    _line_dir[$name]=$dir
    until grep -q '^ready ' "$dir/out" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null || [ $((tries += 1)) -gt 600 ]; then
            echo "line_serve: bench_line did not start:" >&2
            cat "$dir/err" >&2
            line_stop "$name" >/dev/null
            return 1
        fi
        sleep 0.05
    done
}

line_stop() {
    local names=("$@") name pid fd dir
    [ $# -gt 0 ] || names=("${!_line_pid[@]}")
    for name in "${names[@]}"; do
        pid=${_line_pid[$name]:-}
        [ -n "$pid" ] || continue
        fd=${_line_fd[$name]}
        dir=${_line_dir[$name]}
        unset "_line_pid[$name]" "_line_fd[$name]" "_line_dir[$name]"
        kill -TERM "$pid" 2>/dev/null || true
        exec {fd}>&-
        wait "$pid" 2>/dev/null || true
        # In a subshell (a pipe, $(...)) wait cannot see it end; its counters
        # are whole only once it has.
        for _ in {1..500}; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.02
        done
        # Gone already when a subshell stopped it before us.
        [ -d "$dir" ] || continue
        LINE_COUNTERS=$(grep -v '^ready ' "$dir/out" || true)
        [ -z "$LINE_COUNTERS" ] || printf '%s\n' "$LINE_COUNTERS"
        rm -rf "$dir"
    done
}

line_counter() {
    printf '%s\n' "$LINE_COUNTERS" | awk -v key="$1" '$1 == key { print $2; found = 1 } END { exit !found }'
}

line_client() {
    local name=$1
    shift
    ip netns exec "$name-cli" "$@"
}

# up: client to server (the queries); down: server to client (the answers).
# Bytes are whole frames as tbf counts them, Ethernet header included.
line_stats() {
    local name=$1 ns way
    for way in up down; do
        ns=$name-cli
        [ "$way" = up ] || ns=$name-srv
        echo "${way}_bytes $(ip netns exec "$ns" cat /sys/class/net/line0/statistics/tx_bytes)"
        echo "${way}_packets $(ip netns exec "$ns" cat /sys/class/net/line0/statistics/tx_packets)"
        echo "${way}_dropped $(ip netns exec "$ns" tc -s qdisc show dev line0 |
            awk '/dropped/ { sub(",", "", $7); n += $7 } END { print n + 0 }')"
    done
}

peer_adnshost() {
    local name=$1 names_file=$2 dir rc=0
    dir=$(mktemp -d "${TMPDIR:-/tmp}/adnshost.XXXXXX")
    # +e and --config: no environment variable and not /etc/resolv.conf
    # choose the server; without -s no search domain is tried. -t a asks for
    # the A record only, one query per name (the default "addr" asks for
    # AAAA as well). -Fa puts each name's outcome on a line of its own.
    line_client "$name" "$LINE_BIN_DIR/bench_measure" --out "$dir/measure" \
        adnshost +e --config "nameserver $LINE_SERVER_ADDRESS" -Fa -t a -f \
        <"$names_file" >"$dir/answers" 2>"$dir/err" || rc=$?
    # 1 to 6: some names failed, which is counted below.
    if [ "$rc" -gt 6 ]; then
        echo "peer_adnshost: adnshost ended with $rc:" >&2
        cat "$dir/err" >&2
        rm -rf "$dir"
        return 1
    fi
    cat "$dir/measure"
    # Each outcome line: id, records that follow, status, ...
    awk 'skip > 0 { skip--; next }
         { skip = $2; if ($3 == "ok" && $2 > 0) found++; else failed++ }
         END { print "found " found + 0; print "failed " failed + 0 }' "$dir/answers"
    rm -rf "$dir"
}

median() {
    LC_ALL=C sort -g | LC_ALL=C awk 'NF { v[++n] = $1 }
        END {
            if (n == 0) { print "median: no numbers" > "/dev/stderr"; exit 1 }
            if (n % 2) print v[(n + 1) / 2]
            else printf "%.10g\n", (v[n / 2] + v[n / 2 + 1]) / 2
        }'
}
