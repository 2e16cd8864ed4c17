#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test with ctest
# against a throwaway PostgreSQL cluster that lives only as long as this command.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

export QT_QPA_PLATFORM=offscreen
export TARVEL_SHARED_FIXTURES="${TARVEL_SHARED_FIXTURES:-$top/../shared/fixtures}"
cd "$top/build"
# pg_virtualenv creates a temporary cluster (-t: in a temporary folder, so that two runs never meet), exports PGHOST/PGPORT/PGUSER/PGPASSWORD for it,
# runs the command and removes the cluster afterwards.
pg_virtualenv -t -o "max_connections=300" ctest --output-on-failure -j "$(nproc)" "$@"
