# Sourced by the commands that tests/system/sandbox runs (bash).
#
#   as_user COMMAND [ARG...]
#       runs COMMAND as $SANDBOX_USER, in the current directory, with the
#       user's HOME and XDG_RUNTIME_DIR, as from the user's own shell.
#   start_dns DIR NAME=ADDRESS...
#       starts a dnsmasq on 127.0.0.1, on a free port, that answers each NAME
#       with its IPv4 ADDRESS and every other name with "no such name", and
#       writes DIR/Kestrix.ini pointing Kestrix's look-ups at it alone, so a
#       `kestrix` started in DIR asks no other name server. Sets DNS_PORT and
#       DNS_PID; the queries are logged to DIR/dns-queries.log.
#   stop_dns
#       stops it (the end of the sandbox stops it as well).

as_user() {
    runuser -u "$SANDBOX_USER" -- env HOME="$SANDBOX_HOME" XDG_RUNTIME_DIR="$SANDBOX_RUNTIME_DIR" \
        LANG=C.UTF-8 "$@"
}

start_dns() {
    local dir=$1
    shift
    local dnsmasq answers=() entry
    dnsmasq=$(PATH=$PATH:/usr/sbin:/sbin command -v dnsmasq) || {
        echo "start_dns: dnsmasq not found (package dnsmasq-base)" >&2
        return 1
    }
    for entry in "$@"; do
        answers+=("--address=/${entry%%=*}/${entry#*=}")
    done
    # No upstream and no /etc/hosts: what is not listed does not exist.
    # Another process may take the free port before dnsmasq binds it;
    # dnsmasq then ends with status 2, and another port is tried.
    local _ status port
    for _ in 1 2 3 4 5; do
        port=$(shuf -i 20000-60999 -n 1)
        status=0
        "$dnsmasq" --port="$port" --listen-address=127.0.0.1 --bind-interfaces \
            --no-resolv --no-hosts --no-poll --address='/#/' "${answers[@]}" \
            --cache-size=0 --log-queries --log-facility="$dir/dns-queries.log" \
            --pid-file="$dir/dnsmasq.pid" || status=$?
        [ "$status" -eq 2 ] || break
    done
    if [ "$status" -ne 0 ]; then
        echo "start_dns: dnsmasq failed with status $status" >&2
        return 1
    fi
    DNS_PORT=$port
    DNS_PID=$(cat "$dir/dnsmasq.pid")
    printf '[Options]\nDnsServers=127.0.0.1:%s\n' "$DNS_PORT" >"$dir/Kestrix.ini"
    chmod 0644 "$dir/Kestrix.ini"
}

stop_dns() {
    [ -z "${DNS_PID:-}" ] || kill "$DNS_PID" 2>/dev/null || true
    DNS_PID=""
}
