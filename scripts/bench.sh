#!/usr/bin/env bash
# Builds an optimised yav and measures it against the floor; see tools/bench.cpp.
set -euo pipefail
build=${1:-build/bench}
cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DYAV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target yav
g++ -std=c++20 -O2 -o "$build/bench" tools/bench.cpp
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p bench
# A session start is measured against Claude Code's own start, when the
# pinned Claude Code can be installed here.
claude=$(scripts/claude-code.sh) || claude=
# Claude Code stays off the network: a network namespace of its own, where
# one can be made.
offline=()
if unshare -n true >/dev/null 2>&1; then offline=(unshare -n); fi
${offline[@]+"${offline[@]}"} "$build/bench" "$build/yav" "$scratch" bench/results.md $claude
