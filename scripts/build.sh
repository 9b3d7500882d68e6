#!/usr/bin/env bash
# Configures and builds the release tree in build/ (engine, tests, benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build
