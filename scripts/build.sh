#!/usr/bin/env bash
# Configures and builds into ./build: the targets named (e.g. firsync novupd), or everything.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$(nproc)" "${targets[@]}"
