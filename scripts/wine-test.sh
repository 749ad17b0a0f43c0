#!/usr/bin/env bash
# Runs the Windows test binary under Wine in a scratch prefix, with the real
# Windows Claude Code (from scripts/claude-code.sh) for the tests that run
# yav against it, and with no way out to the network.
set -euo pipefail
build=${1:?usage: wine-test.sh BUILD_DIR [gtest args...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"; }
trap cleanup EXIT

# The pinned claude.exe in a folder of its own, beside the one library it
# imports that Wine lacks (built with the tests). A hard link where the cache
# shares the file system, since the program is 300 MB. An install that fails
# stops the run: the tests need the real thing.
claude=$("$here/claude-code.sh" windows)
dll=$build/bcryptprimitives.dll
if [ ! -f "$dll" ]; then
  echo "wine-test.sh: $dll is missing; it is built with the tests" >&2
  exit 1
fi
mkdir "$scratch/claude"
ln "$claude" "$scratch/claude/claude.exe" 2>/dev/null || cp "$claude" "$scratch/claude/claude.exe"
cp "$dll" "$scratch/claude/"
YAV_REAL_CLAUDE=$(printf 'Z:%s' "$scratch/claude/claude.exe" | tr / '\\')
export YAV_REAL_CLAUDE

wineboot -i >/dev/null 2>&1
# The null graphics driver lets programs make (invisible) windows without a
# display, so the settings-change broadcast can be seen in tests.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true

# Claude Code must not send the tests' made-up tokens anywhere. A Windows
# program cannot be taken off the network by itself, so the whole run goes
# into a network namespace whose only interface is its loopback (which the
# tests wait on with ping); Wine's programs there still reach the wineserver
# outside through its socket in the file system.
offline=()
if unshare -n sh -c 'ip link set lo up' >/dev/null 2>&1; then
  offline=(unshare -n sh -c 'ip link set lo up && exec "$@"' sh)
else
  echo "wine-test.sh: no network namespace here (root and ip are needed);" \
    "Claude Code is held off the network by proxies on a closed port alone" >&2
fi

# A hung test must not hold up the whole run.
status=0
# Into a file, not a pipe: Wine's helper processes inherit the output and
# would hold a pipe open long after the tests have ended.
timeout 1800 ${offline[@]+"${offline[@]}"} wine "$build/yav_tests.exe" "$@" </dev/null \
  >"$scratch/out.txt" 2>&1 || status=$?
cat "$scratch/out.txt"
count() { grep -E "^\[ +$1 +\] [0-9]+ tests?" "$scratch/out.txt" | head -n 1 | grep -oE '[0-9]+' | head -n 1 || true; }
passed=$(count PASSED); failed=$(count FAILED); skipped=$(count SKIPPED)
echo "windows: ${passed:-0} passed, ${failed:-0} failed, ${skipped:-0} skipped"
exit "$status"
