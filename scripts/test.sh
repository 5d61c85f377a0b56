#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, builds the
# libFuzzer targets with clang, and runs every test, fuzz target and benchmark smoke run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMARK_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$jobs"

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLOMARK_SANITIZE=ON -DVELLOMARK_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"

echo "== fuzz targets"
ctest --test-dir build-fuzz -j "$jobs" --no-tests=ignore
echo "== tests"
ctest --test-dir build-test -j "$jobs"
