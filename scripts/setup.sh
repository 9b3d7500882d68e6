#!/usr/bin/env bash
# Installs every Debian 12 package the build and the tests need, then builds.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=$(grep -v -E '^\s*(#|$)' scripts/packages.txt)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
# shellcheck disable=SC2086
"${as_root[@]}" apt-get install -y -q --no-install-recommends $packages

scripts/build.sh
