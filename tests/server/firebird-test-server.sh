#!/usr/bin/env bash
# A Firebird server of the tests' own, on 127.0.0.1 only, with its configuration and security
# database in DIR; stopped by the process id it was started with.
#   firebird-test-server.sh start DIR   starts it (again on the same port when DIR has one) and
#                                       writes DIR/server.env: PORT, PASSWORD, PID
#   firebird-test-server.sh stop DIR    stops that process; with --remove, deletes DIR too
set -euo pipefail
command="${1:?start or stop}"
dir="${2:?folder}"
root="${PED_FIREBIRD_ROOT:-/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)/firebird/3.0}"
server="${PED_FIREBIRD_SERVER:-/usr/sbin/firebird}"

# The process is this folder's server, not one that took its number after the server ended (a
# signal to it would stop another test's program).
ours() {
    [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$(readlink -f "$server")" ] &&
        tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qxF "FIREBIRD=$dir"
}

stop() {
    [ -f "$dir/server.pid" ] || return 0
    local pid
    pid="$(cat "$dir/server.pid")"
    if ours "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        # Attached clients may hold the engine's shutdown; a stop that takes long is made hard.
        for _ in $(seq 1 50); do
            ours "$pid" || break
            sleep 0.1
        done
        if ours "$pid" && kill -KILL "$pid" 2>/dev/null; then
            while ours "$pid"; do sleep 0.1; done
        fi
    fi
    rm -f "$dir/server.pid"
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start() {
    [ -x "$server" ] || { echo "no Firebird server at $server (Debian package firebird3.0-server)" >&2; exit 1; }
    mkdir -p "$dir/lock"
    chmod 700 "$dir"
    if [ ! -f "$dir/security3.fdb" ]; then
        for entry in plugins lib UDF firebird.msg plugins.conf; do
            [ -e "$root/$entry" ] && ln -sfn "$root/$entry" "$dir/$entry"
        done
        # The engine refuses its character sets' module through a link.
        mkdir -p "$dir/intl"
        ln -sfn "$root/intl/fbintl.conf" "$dir/intl/fbintl.conf"
        cp "$root/intl/libfbintl.so" "$dir/intl/libfbintl.so"
        : > "$dir/databases.conf"
        printf 'ServerMode = SuperClassic\nSecurityDatabase = %s/security3.fdb\n' "$dir" > "$dir/firebird.conf"
        password="$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
        FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" isql-fb -q >/dev/null <<SQL
create database '$dir/security3.fdb' user 'SYSDBA';
commit;
SQL
        FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" isql-fb -q -user SYSDBA "$dir/security3.fdb" >/dev/null <<SQL
create user SYSDBA password '$password' using plugin Srp;
commit;
SQL
        echo "PASSWORD=$password" > "$dir/server.env"
    fi
    local port
    port="$(sed -n 's/^PORT=//p' "$dir/server.env")"
    local tries=0
    while :; do
        if [ -z "$port" ]; then
            port=$((20000 + RANDOM % 40000))
            listening "$port" && { port=""; continue; }
        fi
        # The office's configuration (README, "Many users, one database"): one engine process whose
        # attachments each run on their own thread with a page cache (2048 pages) and sort memory
        # (64 MB) of their own, so that 16 reports at once do not contend for one shared cache.
        cat > "$dir/firebird.conf" <<CONF
ServerMode = SuperClassic
DefaultDbCachePages = 2048
TempCacheLimit = 64M
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
IpcName = PedTestServer$port
SecurityDatabase = $dir/security3.fdb
AuthServer = Srp
UserManager = Srp
UdfAccess = None
CONF
        FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" setsid "$server" >"$dir/server.log" 2>&1 </dev/null &
        echo $! > "$dir/server.pid"
        for _ in $(seq 1 100); do
            listening "$port" && break
            kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || break
            sleep 0.1
        done
        if listening "$port"; then
            break
        fi
        stop
        tries=$((tries + 1))
        if [ "$tries" -ge 5 ] || grep -q '^PORT=' "$dir/server.env"; then
            echo "the Firebird server did not start on port $port:" >&2
            cat "$dir/server.log" >&2 || true
            exit 1
        fi
        port=""
    done
    sed -i '/^PORT=/d;/^PID=/d' "$dir/server.env"
    echo "PORT=$port" >> "$dir/server.env"
    echo "PID=$(cat "$dir/server.pid")" >> "$dir/server.env"
}

case "$command" in
    start) start ;;
    stop)
        stop
        if [ "${3:-}" = "--remove" ]; then rm -rf "$dir"; fi
        ;;
    *) echo "unknown command $command" >&2; exit 2 ;;
esac
