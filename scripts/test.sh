#!/usr/bin/env bash
# Installs what is missing, builds the release and the sanitizer (ASan + UBSan) configurations
# and runs every test in both.
#
#   scripts/test.sh               release and asan
#   scripts/test.sh release       one configuration
#   VEXA_LONG_TESTS=1 scripts/test.sh   also the long stress runs (label "long")
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(release asan)

exclude=(-LE long)
[ "${VEXA_LONG_TESTS:-0}" = 1 ] && exclude=()

for preset in "${presets[@]}"; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  echo "== $preset: test"
  ctest --preset "$preset" "${exclude[@]}"
done
