#!/usr/bin/env bash
# Builds and runs every test: the release build's tests (unit, controller,
# plug-in, editor components, about and support, the bundle in JUCE's VST3
# hosting and in headless Ardour), then the engine, session, controller and
# audio-thread tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) with a short run of each fuzz target, then the thread tests under
# ThreadSanitizer. Any failure or crash fails the script. The sanitizer trees
# leave out JUCE's GUI modules and what is built on them (the checking tree
# compiles them uninstrumented, for the processor in its host state fuzzer
# alone), which keeps a cold run within CI's time on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/build.sh
# The window tests (label window) drive a virtual X display of their own with
# keys and clicks, waiting for each to be handled, so they run beside the rest.
ctest --test-dir build --output-on-failure -j "$jobs"

CC=clang CXX=clang++ configure build-check \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORELLE_SANITIZE=ON \
    -DQUORELLE_BUILD_GUI=OFF \
    -DQUORELLE_BUILD_FUZZERS=ON \
    -DQUORELLE_BUILD_BENCHMARKS=OFF
cmake --build build-check
ctest --test-dir build-check --output-on-failure -j "$jobs"

scripts/test-threads.sh
