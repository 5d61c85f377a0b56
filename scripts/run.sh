#!/usr/bin/env bash
# Builds the application and the hook helper, then starts Vellomark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMARK_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
exec ./build/Vellomark/Vellomark "$@"
