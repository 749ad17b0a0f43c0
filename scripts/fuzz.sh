#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, starting
# from the committed corpus. New finds stay in BUILD/work/<target>; crashes
# go to BUILD/artifacts. Add minimised interesting inputs to tests/fuzz/corpus.
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-60}
[ -n "$seconds" ] || seconds=60
cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYAV_FUZZ=ON -DYAV_SANITIZE=ON -DYAV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
mkdir -p "$build/artifacts"
status=0
for target in json layout account token settings text; do
  mkdir -p "$build/work/$target"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$build/work/$target" "tests/fuzz/corpus/$target" 2>"$build/$target.log"; then
    echo "fuzz_$target found a problem; see $build/$target.log and $build/artifacts"
    status=1
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/$target.log" || true
done
exit $status
