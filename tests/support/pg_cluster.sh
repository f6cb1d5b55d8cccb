#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests.
#   pg_cluster.sh start DIR   creates DIR (must not exist), runs a server there on a Unix socket
#                             in DIR and a free loopback port, and prints its base URI
#                             (postgresql://tavra@127.0.0.1:PORT); tests add "/DATABASE".
#   pg_cluster.sh stop DIR    stops that server and removes DIR.
#   pg_cluster.sh halt DIR    stops the server at once, as a crash or a power cut would, and
#                             keeps DIR, so that resume can start it again on the same port.
#   pg_cluster.sh resume DIR  starts a halted server again.
# initdb refuses to run as root: as root the server runs as the system user tavra-test
# (created when missing), otherwise as the current user.
set -euo pipefail

bindir=${PG_BINDIR:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)}
[ -x "$bindir/initdb" ] || { echo "pg_cluster: no PostgreSQL server (initdb) found" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u tavra-test -- "$@"
    else
        "$@"
    fi
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start() {
    local dir=$1
    [ -e "$dir" ] && { echo "pg_cluster: $dir exists" >&2; exit 1; }
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    if [ "$(id -u)" -eq 0 ]; then
        id -u tavra-test >/dev/null 2>&1 ||
            useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
                tavra-test
        chown tavra-test: "$dir"
        # The server must reach its folder through every parent.
        chmod o+x "$(dirname "$dir")" 2>/dev/null || true
    fi
    # Byte order for sorting, as SQLite sorts; C.UTF-8 character rules, under which UPPER
    # folds Cyrillic.
    as_owner "$bindir/initdb" -D "$dir/data" -U tavra --auth=trust --encoding=UTF8 \
        --lc-collate=C --lc-ctype=C.UTF-8 --lc-messages=C --no-sync >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    local port
    port=$(free_port)
    echo "$port" >"$dir/port"
    run_server "$dir"
    echo "postgresql://tavra@127.0.0.1:$port"
}

run_server() {
    local dir=$1 port
    port=$(cat "$dir/port")
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" \
        start >/dev/null ||
        { cat "$dir/server.log" >&2; exit 1; }
}

halt() {
    as_owner "$bindir/pg_ctl" -D "$1/data" -m immediate -w stop >/dev/null
}

stop() {
    local dir=$1
    [ -d "$dir" ] || return 0
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

case "${1:-}" in
    start) start "${2:?pg_cluster.sh start DIR}" ;;
    stop) stop "${2:?pg_cluster.sh stop DIR}" ;;
    halt) halt "${2:?pg_cluster.sh halt DIR}" ;;
    resume) run_server "$(cd "${2:?pg_cluster.sh resume DIR}" && pwd)" ;;
    *) echo "usage: pg_cluster.sh start|stop|halt|resume DIR" >&2; exit 2 ;;
esac
