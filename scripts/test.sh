#!/usr/bin/env bash
# Builds and runs every test: the release build's tests (unit, controller,
# plug-in, editor components, about and support, the bundle in JUCE's VST3
# hosting and in headless Ardour), then the same tests but the real hosts under
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) with a short run of
# each fuzz target, then the thread tests under ThreadSanitizer. Any failure or
# crash fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs"

CC=clang CXX=clang++ configure build-check \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORELLE_SANITIZE=ON \
    -DQUORELLE_BUILD_FUZZERS=ON \
    -DQUORELLE_BUILD_BENCHMARKS=OFF
cmake --build build-check
ctest --test-dir build-check --output-on-failure -j "$jobs"

scripts/test-threads.sh
