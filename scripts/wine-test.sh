#!/usr/bin/env bash
# Runs the Windows test binary under Wine in a scratch prefix, with the real
# Windows Claude Code (from scripts/claude-code.sh) for the tests that run
# yav against it, and with no way out to the network.
#   wine-test.sh [--claude-version V] BUILD_DIR [gtest args...]
# --claude-version takes that release of Claude Code (as claude-code.sh
# --version does) instead of the newest pinned one.
set -euo pipefail
claude_version=()
if [ "${1:-}" = --claude-version ]; then
  claude_version=(--version "${2:?usage: wine-test.sh [--claude-version V] BUILD_DIR [gtest args...]}")
  shift 2
fi
build=${1:?usage: wine-test.sh [--claude-version V] BUILD_DIR [gtest args...]}
shift
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix"
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"; }
trap cleanup EXIT

# The pinned claude.exe in a folder of its own, beside the one library it
# imports that Wine lacks (built with the tests). Newer releases also import
# a kernel32 function that Wine 8 lacks; the copy here imports a harmless one
# that it has instead (see tools/wine_imports.cpp), and the cached program,
# which other runs share, stays as npm checked it. An install that fails
# stops the run: the tests need the real thing.
claude=$("$here/claude-code.sh" windows ${claude_version[@]+"${claude_version[@]}"})
for helper in bcryptprimitives.dll wine_imports; do
  if [ ! -f "$build/$helper" ]; then
    echo "wine-test.sh: $build/$helper is missing; it is built with the tests" >&2
    exit 1
  fi
done
mkdir "$scratch/claude"
"$build/wine_imports" "$claude" "$scratch/claude/claude.exe"
cp "$build/bcryptprimitives.dll" "$scratch/claude/"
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
