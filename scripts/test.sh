#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test with ctest
# against a throwaway PostgreSQL cluster that lives only as long as this command.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

export QT_QPA_PLATFORM=offscreen
cd "$top/build"
"$top/scripts/with-test-postgres.sh" ctest --output-on-failure -j "$(nproc)" "$@"
