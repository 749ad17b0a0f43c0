#!/usr/bin/env bash
# Runs the Windows test binary under Wine in a scratch prefix.
set -euo pipefail
build=${1:?usage: wine-test.sh BUILD_DIR [gtest args...]}
shift
export WINEDEBUG=-all
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"; }
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
# The null graphics driver lets programs make (invisible) windows without a
# display, so the settings-change broadcast can be seen in tests.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true
# A hung test must not hold up the whole run.
status=0
# Into a file, not a pipe: Wine's helper processes inherit the output and
# would hold a pipe open long after the tests have ended.
timeout 1800 wine "$build/yav_tests.exe" "$@" </dev/null >"$scratch/out.txt" 2>&1 || status=$?
cat "$scratch/out.txt"
count() { grep -E "^\[ +$1 +\] [0-9]+ tests?" "$scratch/out.txt" | head -n 1 | grep -oE '[0-9]+' | head -n 1 || true; }
passed=$(count PASSED); failed=$(count FAILED); skipped=$(count SKIPPED)
echo "windows: ${passed:-0} passed, ${failed:-0} failed, ${skipped:-0} skipped"
exit "$status"
