#!/usr/bin/env bash
# The run command: builds the programs, starts a private PostgreSQL (data in ./var, reachable only
# through a local socket) with an access-control database full of generated sample data and an empty
# time-accounting database, writes Tarvel.INI next to the programs and starts firsync.
#   --novupd   start novupd instead, against the same time-accounting database, with a local HTTP
#              server on 127.0.0.1 serving a sample update archive (run firsync's script first).
# A second run reuses the cluster, the databases and the sample data made by the first.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program=firsync
[ "${1:-}" = "--novupd" ] && program=novupd

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

var="$top/var"
pgdata="$var/pgdata"
socket="$var/socket"
port=54329
bindir="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
bin="$top/build/bin"

# The server refuses to run as root: as root, the cluster belongs to the postgres user.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

mkdir -p "$var"
[ "$(id -u)" -eq 0 ] && chown postgres "$var"
if [ ! -f "$pgdata/PG_VERSION" ]; then
  as_owner bash -c "umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' > '$var/superuser.pw'"
  as_owner "$bindir/initdb" -D "$pgdata" -U postgres --pwfile="$var/superuser.pw" \
    --auth-local=scram-sha-256 --auth-host=reject -E UTF8 --locale=C >/dev/null
  as_owner mkdir -p "$socket"
fi
if ! as_owner "$bindir/pg_ctl" -D "$pgdata" status >/dev/null 2>&1; then
  as_owner "$bindir/pg_ctl" -D "$pgdata" -l "$var/postgres.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$socket' -p $port" start >/dev/null
fi

superuser_password="$(as_owner cat "$var/superuser.pw")"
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
  cat <<MSG
The sample databases are ready, but there is no display to show $program on.
Run it from a graphical session:   $bin/$program
(or under a virtual display:       xvfb-run $bin/$program)
MSG
  exit 0
fi

if [ "$program" = firsync ]; then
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
