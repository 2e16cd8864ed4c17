#!/usr/bin/env bash
# The run command: builds the programs, starts a private PostgreSQL (reachable only through a local
# socket) with an access-control database full of generated sample data and an empty
# time-accounting database, writes Tarvel.INI next to the programs and starts firsync.
#   --novupd   start novupd instead, against the same time-accounting database, with a local HTTP
#              server on 127.0.0.1 serving a sample update archive (run firsync's script first).
#   --stop     stop the private server.
#   --reset    stop it and remove the cluster, the sample databases, their passwords and Tarvel.INI:
#              the next run starts from nothing and generates the sample data again.
# A second run reuses the cluster, the databases and the sample data made by the first.
#
# Where the cluster lives: an ordinary user owns it, in ./var of the checkout. The server refuses
# to run as root, so as root it belongs to the postgres user, who may not enter the checkout (a
# clone in root's home folder, mode 700): it is kept below that user's home folder instead, in a
# folder named after the checkout. Run as root in another user's checkout (sudo), the command
# installs the packages and then goes on as that user, so that build/ and var/ stay theirs.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
action=firsync
case "${1:-}" in
  "") ;;
  --novupd) action=novupd ;;
  --stop) action=stop ;;
  --reset) action=reset ;;
  *) echo "usage: bash scripts/run.sh [--novupd | --stop | --reset]" >&2; exit 2 ;;
esac

if [ "$action" = firsync ] || [ "$action" = novupd ]; then
  "$top/scripts/install-deps.sh"
fi
checkout_uid="$(stat -c %u "$top")"
if [ "$(id -u)" -eq 0 ] && [ "$checkout_uid" -ne 0 ] && checkout_owner="$(id -nu "$checkout_uid" 2>/dev/null)"; then
  cd "$top"  # the folder it was started from may be closed to that user
  exec runuser -u "$checkout_owner" -- bash "$top/scripts/run.sh" "$@"
fi

var="$top/var"
bin="$top/build/bin"
port=54329
bindir="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"

if [ "$(id -u)" -eq 0 ]; then
  # One cluster per checkout, named after the checkout's path; the socket path must stay short.
  postgres_home="$(getent passwd postgres | cut -d: -f6)"
  cluster="$postgres_home/tarvel-run/$(printf '%s' "$top" | sha256sum | cut -c1-16)"
  as_owner() { (cd / && runuser -u postgres -- "$@"); }
else
  cluster="$var"
  as_owner() { "$@"; }
fi
pgdata="$cluster/pgdata"
socket="$cluster/socket"

server_running() {
  [ -f "$pgdata/PG_VERSION" ] && as_owner "$bindir/pg_ctl" -D "$pgdata" status >/dev/null 2>&1
}
stop_server() {
  if server_running; then
    as_owner "$bindir/pg_ctl" -D "$pgdata" -m fast -w stop >/dev/null
    echo "The private PostgreSQL server is stopped."
  else
    echo "The private PostgreSQL server is not running."
  fi
}

case "$action" in
  stop)
    stop_server
    exit 0
    ;;
  reset)
    stop_server
    if [ "$cluster" != "$var" ]; then
      as_owner rm -rf "$cluster"
      as_owner rmdir --ignore-fail-on-non-empty "$(dirname "$cluster")" 2>/dev/null || true
    fi
    rm -rf "$var" "$bin/Tarvel.INI"
    echo "The sample databases are removed; the next run starts from nothing."
    exit 0
    ;;
esac

"$top/scripts/build.sh" firsync novupd tarvel-sample

mkdir -p "$var"
if [ ! -f "$pgdata/PG_VERSION" ]; then
  as_owner mkdir -p "$cluster"
  as_owner chmod 700 "$cluster"
  as_owner bash -c "umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' > '$cluster/superuser.pw'"
  as_owner "$bindir/initdb" -D "$pgdata" -U postgres --pwfile="$cluster/superuser.pw" \
    --auth-local=scram-sha-256 --auth-host=reject -E UTF8 --locale=C >/dev/null
  as_owner mkdir -p "$socket"
fi
if ! server_running; then
  as_owner "$bindir/pg_ctl" -D "$pgdata" -l "$cluster/postgres.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$socket' -p $port" start >/dev/null
fi

superuser_password="$(as_owner cat "$cluster/superuser.pw")"
psql_as_superuser() {
  PGPASSWORD="$superuser_password" "$bindir/psql" -h "$socket" -p "$port" -U postgres -X -q -t -A "$@"
}

# One database per schema, each with its own user and password (kept in ./var for the next run).
ensure_database() {
  local name="$1" user="$2" pwfile="$var/$2.pw"
  if [ ! -s "$pwfile" ]; then
    (umask 077; head -c 12 /dev/urandom | base64 | tr -d '/+=' > "$pwfile")
  fi
  if [ -z "$(psql_as_superuser -d postgres -c "select 1 from pg_roles where rolname = '$user'")" ]; then
    psql_as_superuser -d postgres -c "create role $user login password '$(cat "$pwfile")'"
  fi
  if [ -z "$(psql_as_superuser -d postgres -c "select 1 from pg_database where datname = '$name'")" ]; then
    psql_as_superuser -d postgres -c "create database $name owner $user encoding 'WIN1251' lc_collate 'C' lc_ctype 'C' template template0"
  fi
}
ensure_database vardo_sample vardo
ensure_database urv_sample urv

encoded_socket="$(printf '%s' "$socket" | sed 's|/|%2F|g')"
vardo_db="postgresql://${encoded_socket}:${port}/vardo_sample"
urv_db="postgresql://${encoded_socket}:${port}/urv_sample"

load=()
if [ -z "$(psql_as_superuser -d vardo_sample -c "select 1 from pg_tables where tablename = 'clitab'")" ]; then
  load=(--load-sample)
fi
"$bin/tarvel-sample" --ini "$bin/Tarvel.INI" \
  --vardo "$vardo_db" vardo "$(cat "$var/vardo.pw")" \
  --urv "$urv_db" urv "$(cat "$var/urv.pw")" "${load[@]}"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  start="$bin/firsync"
  [ "$action" = novupd ] && start="bash $top/scripts/run.sh --novupd"
  cat <<MSG
The sample databases are ready, but there is no display to show $action on.
Start it from a graphical session:   $start
The private PostgreSQL server goes on running; stop it with:   bash $top/scripts/run.sh --stop
MSG
  exit 0
fi

if [ "$action" = firsync ]; then
  exec "$bin/firsync"
fi

# novupd: the address of the update archive is set in the time-accounting parameters table,
# which firsync's "Выполнить скрипт" creates.
if [ -z "$(psql_as_superuser -d urv_sample -c "select 1 from pg_tables where tablename = 'tarv_params'")" ]; then
  echo "The time-accounting schema is not there yet: run firsync and press \"Выполнить скрипт\" first." >&2
  exit 1
fi
serve="$var/update-server"
work="$var/update-work"
mkdir -p "$serve" "$work"
cp "$top/demo/sample-update.rar" "$serve/NewExe.rar"
http_port=8765
python3 -m http.server "$http_port" --bind 127.0.0.1 --directory "$serve" >/dev/null 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null' EXIT
psql_as_superuser -d urv_sample -c "update tarv_params set newversionpass = 'http://127.0.0.1:$http_port/NewExe.rar'"
cd "$work"
"$bin/novupd"
