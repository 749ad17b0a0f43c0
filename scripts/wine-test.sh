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
wineserver -p >/dev/null 2>&1 || true
wine "$build/yav_tests.exe" "$@" </dev/null
