#!/usr/bin/env bash
# Configures and builds the release tree in build/ (engine, plug-in, tests,
# benchmarks), then installs the VST3 bundle into ~/.vst3, where Linux VST3
# hosts look for plug-ins.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build

bundle=build/source/plugin/Quorelle_artefacts/Release/VST3/Quorelle.vst3
installed="$HOME/.vst3/Quorelle.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "Installed $installed"
