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
timeout 1800 wine "$build/yav_tests.exe" "$@" </dev/null
