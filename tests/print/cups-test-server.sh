#!/bin/bash
# A print system of the tests' own: cupsd with its configuration, spool, state and log in DIR,
# listening only on DIR/cups.sock, with one queue, PedPdf, whose jobs land in DIR/out/PedPdf.pdf
# as PDF (tests/print/pdf-file.ppd on a file: device). Point libcups at it with CUPS_SERVER=DIR/cups.sock.
#   cups-test-server.sh start DIR
#   cups-test-server.sh stop DIR [--remove]   stops it by the process id it recorded
set -euo pipefail
command=${1:?start or stop}
dir=${2:?the server folder}
socket=$dir/cups.sock
pidfile=$dir/cupsd.pid
cupsd=${PED_CUPSD:-/usr/sbin/cupsd}
lpadmin=${PED_LPADMIN:-/usr/sbin/lpadmin}

stop() {
    if [[ -f $pidfile ]]; then
        local pid
        pid=$(<"$pidfile")
        if kill "$pid" 2>/dev/null; then
            for _ in $(seq 200); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.05
            done
            kill -KILL "$pid" 2>/dev/null || true
        fi
        rm -f "$pidfile"
    fi
    if [[ ${1:-} == --remove ]]; then
        rm -rf "$dir"
    fi
}

start() {
    mkdir -p "$dir"/{etc/ppd,etc/ssl,spool/tmp,state,cache,log,out}
    # The jobs run as the scheduler's user (lp under root): it must be able to write the output.
    chmod 0777 "$dir/out"
    local user group
    if [[ $(id -u) == 0 ]]; then
        user=lp group=lp
    else
        user=$(id -un) group=$(id -gn)
    fi
    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
StateDir $dir/state
CacheDir $dir/cache
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice Yes
User $user
Group $group
SystemGroup $(id -gn)
CONF
    cat >"$dir/cupsd.conf" <<CONF
Listen $socket
LogLevel ${PED_CUPS_LOGLEVEL:-info}
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
    cp "$dir/cupsd.conf" "$dir/etc/cupsd.conf"
    "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$pidfile"
    export CUPS_SERVER=$socket
    for _ in $(seq 400); do
        if [[ -S $socket ]] && lpstat -r >/dev/null 2>&1; then
            break
        fi
        if ! kill -0 "$(<"$pidfile")" 2>/dev/null; then
            echo "cupsd ended at once:" >&2
            cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
            exit 1
        fi
        sleep 0.05
    done
    if ! lpstat -r >/dev/null 2>&1; then
        echo "cupsd did not answer on $socket" >&2
        stop
        exit 1
    fi
    "$lpadmin" -p PedPdf -E -v "file://$dir/out/PedPdf.pdf" -P "$(dirname "$0")/pdf-file.ppd" 2>"$dir/log/lpadmin.err" ||
        { cat "$dir/log/lpadmin.err" >&2; stop; exit 1; }
    echo "cupsd $(<"$pidfile") on $socket"
}

case $command in
start) start ;;
stop) stop "${3:-}" ;;
*) echo "usage: $0 start|stop DIR [--remove]" >&2; exit 2 ;;
esac
