#!/usr/bin/env bash
# Every test: the normal build, a Release build of the whole tree, the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzz target for a bounded time. Warnings are errors here, and only here.
# Run from the repository's root after .ci/install.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS=${FUZZ_SECONDS:-45}

echo '=== build and test'
# On, whatever an earlier build for running alone (QVTAKT_TESTS=OFF) left in the cache.
cmake -S . -B build -DQVTAKT_TESTS=ON -DQVTAKT_WERROR=ON
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2

echo '=== Release build, tests and benchmarks included'
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQVTAKT_WERROR=ON
cmake --build build-release -j2

echo '=== sanitizer build and test'
cmake -S . -B build-sanitize -DQVTAKT_SANITIZE=ON -DQVTAKT_BENCH=OFF -DQVTAKT_WERROR=ON
cmake --build build-sanitize -j2
# The faked clock is preloaded before the sanitizer's runtime; that is fine.
# The program ends by _Exit, past the leak check; the unit tests get it.
ASAN_OPTIONS=verify_asan_link_order=0:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j2

echo '=== fuzz targets'
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQVTAKT_FUZZ=ON -DQVTAKT_TESTS=OFF \
    -DQVTAKT_BENCH=OFF -DQVTAKT_WERROR=ON
cmake --build build-fuzz -j2
bash fuzz/run.sh build-fuzz/fuzz "$FUZZ_SECONDS"
