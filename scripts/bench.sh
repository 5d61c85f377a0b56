#!/usr/bin/env bash
# Builds an optimised tree and runs every benchmark for its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)"
ctest --test-dir build-bench -L bench -N | sed -n 's/.*bench_smoke_//p'
for dir in build-bench/bench/*/; do
  for exe in "$dir"*; do
    if [ -x "$exe" ] && [ -f "$exe" ]; then
      echo "== $(basename "$exe")"
      "$exe" "$@" || true
    fi
  done
done
