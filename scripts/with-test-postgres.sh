#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster that lives in a temporary folder, with its
# socket there and a free port on 127.0.0.1, so that any number of runs can go on side by side.
# The command sees PGHOST (the socket folder), PGPORT, PGUSER and PGPASSWORD of its superuser, and
# XDG_RUNTIME_DIR: a private runtime folder for the Qt programs (mode 0700, removed afterwards).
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

cleanup() {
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

export PGHOST="$dir" PGPORT="$port" PGUSER=postgres PGPASSWORD="$password" XDG_RUNTIME_DIR="$runtime"
"$@"
