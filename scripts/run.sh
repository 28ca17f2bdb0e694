#!/usr/bin/env bash
# Installs what building and booting need (missing packages only), builds an optimised switchfw and its upgrade
# image (build-run/switchfw.img) and boots it with its state in ./state. Extra arguments go to switchfw.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh run
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWFW_TESTS=OFF
cmake --build build-run -j "$(nproc)" --target switchfw switchfw_image
exec ./build-run/switchfw --state ./state "$@"
