#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster that lives in a temporary folder, with its
# socket there and a free port on 127.0.0.1, so that any number of runs can go on side by side.
# The command sees PGHOST (the socket folder), PGPORT, PGUSER and PGPASSWORD of its superuser,
# PGBOUNCER_HOST and PGBOUNCER_PORT of a PgBouncer in front of the cluster, and XDG_RUNTIME_DIR: a
# private runtime folder for the Qt programs (mode 0700, removed afterwards).
# The folders are in /tmp, so a checkout that the server's user cannot enter serves as well.
set -euo pipefail
bindir="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
dir="$(mktemp -d /tmp/tarvel-pg.XXXXXX)"
runtime="$(mktemp -d /tmp/tarvel-runtime.XXXXXX)"

# The server refuses to run as root: as root, the cluster belongs to the postgres user, who may
# not enter the folder this is started from.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}
[ "$(id -u)" -eq 0 ] && chown postgres "$dir"

bouncer="$dir/pgbouncer"
# Stops the PgBouncer started here, if it runs: asked first, ended after five seconds.
stop_bouncer() {
  local pid
  pid="$(cat "$bouncer/pgbouncer.pid" 2>/dev/null)" || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

cleanup() {
  stop_bouncer
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir" "$runtime"
}
trap cleanup EXIT

password="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
as_owner bash -c "umask 077; printf '%s\n' '$password' > '$dir/pw'"
as_owner "$bindir/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pw" --auth=scram-sha-256 \
  -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
started=
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  port=$((20000 + RANDOM % 40000))
  if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -o \
    "-c listen_addresses=127.0.0.1 -c unix_socket_directories='$dir' -p $port -c max_connections=300 -c fsync=off" \
    start >/dev/null; then
    started=yes
    break
  fi
done
[ -n "$started" ] || { cat "$dir/server.log" >&2; exit 1; }

# PgBouncer as many sites run it: session pooling and its defaults otherwise, except where it
# listens and how it knows passwords. The superuser's is in its own file; any other role's it
# looks up in the server as that superuser (auth_query), so that the roles the tests create log on
# through it with their own passwords.
as_owner mkdir -m 700 "$bouncer"
as_owner bash -c "umask 077; printf '\"postgres\" \"%s\"\n' '$password' > '$bouncer/users.txt'"
bouncer_started=
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  bouncer_port=$((20000 + RANDOM % 40000))
  as_owner tee "$bouncer/pgbouncer.ini" >/dev/null <<EOF
[databases]
* = host=127.0.0.1 port=$port

[pgbouncer]
pool_mode = session
listen_addr = 127.0.0.1
listen_port = $bouncer_port
unix_socket_dir = $bouncer
pidfile = $bouncer/pgbouncer.pid
logfile = $bouncer/pgbouncer.log
auth_type = scram-sha-256
auth_file = $bouncer/users.txt
auth_user = postgres
EOF
  as_owner rm -f "$bouncer/pgbouncer.pid"
  as_owner /usr/sbin/pgbouncer -d "$bouncer/pgbouncer.ini" || break
  # It writes its pid once it listens. A port that another program holds leaves it without that
  # address, or ends it (by version): a logon through it tells.
  for _ in $(seq 100); do
    [ -s "$bouncer/pgbouncer.pid" ] && break
    sleep 0.1
  done
  if PGPASSWORD="$password" PGCONNECT_TIMEOUT=5 "$bindir/psql" -X -w -q -h 127.0.0.1 -p "$bouncer_port" \
    -U postgres -d postgres -c 'select 1' >/dev/null 2>&1; then
    bouncer_started=yes
    break
  fi
  stop_bouncer
done
[ -n "$bouncer_started" ] || { cat "$bouncer/pgbouncer.log" >&2; exit 1; }

export PGHOST="$dir" PGPORT="$port" PGUSER=postgres PGPASSWORD="$password" XDG_RUNTIME_DIR="$runtime"
export PGBOUNCER_HOST=127.0.0.1 PGBOUNCER_PORT="$bouncer_port"
"$@"
