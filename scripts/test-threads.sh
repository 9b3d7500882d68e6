#!/usr/bin/env bash
# Builds the controller and playback-exchange tests alone with ThreadSanitizer
# (clang) in build-tsan and runs them: the worker, its queue, the commit and the
# exchange's slots under real threads, the audio thread's blocks against the
# worker's publications, the capture timer and the editor, and the scale
# table's first use by many threads at once. Any report of a data race fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

CC=clang CXX=clang++ configure build-tsan \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORELLE_TSAN=ON \
    -DQUORELLE_BUILD_GUI=OFF \
    -DQUORELLE_BUILD_BENCHMARKS=OFF
cmake --build build-tsan --target quorelle_controller_tests quorelle_audio_tests quorelle_first_use_tests \
    quorelle_thread_tests \
    -j "${QUORELLE_JOBS:-$jobs}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    build-tsan/tests/controller/quorelle_controller_tests --gtest_brief=1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    build-tsan/tests/audio/quorelle_audio_tests --gtest_brief=1 --gtest_filter='AudioThreadStressTest.*'
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    build-tsan/tests/quorelle_first_use_tests --gtest_brief=1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    build-tsan/tests/threads/quorelle_thread_tests --gtest_brief=1
