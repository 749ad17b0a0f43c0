#!/usr/bin/env bash
# Installs the real Claude Code that the tests run yav against, pinned with
# its lockfile (every package checked against its sha512), into a cache
# folder, and prints the absolute path of its binary on stdout; all else
# goes to stderr. Claude Code's own install scripts are never run: the tests
# need only the platform package's binary, and a script would fetch and
# change things that the lockfile does not pin.
#   claude-code.sh            the Linux x86-64 `claude`
#   claude-code.sh windows    the Windows x86-64 `claude.exe`, for the tests
#                             under Wine
# The cache is $YAV_CACHE, else $XDG_CACHE_HOME/yav, else ~/.cache/yav.
set -euo pipefail
version=2.1.346
here=$(cd "$(dirname "$0")" && pwd)
cache=${YAV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/yav}
me=claude-code.sh

case "${1:-linux}" in
linux)
  dest=$cache/claude-code-$version
  rel=node_modules/@anthropic-ai/claude-code-linux-x64/claude
  label="Claude Code $version"
  lockdir=$here/claude-code
  if [ "$(uname -s)-$(uname -m)" != Linux-x86_64 ]; then
    echo "$me: only the Linux x86-64 build is set up for the tests" >&2
    exit 1
  fi
  # A scratch home keeps the version check from touching the user's own files.
  works() {
    local probe
    [ -x "$1/$rel" ] || return 1
    probe=$(mktemp -d)
    local got
    got=$(HOME=$probe DISABLE_AUTOUPDATER=1 "$1/$rel" --version 2>/dev/null) || got=
    rm -rf "$probe"
    [ "$got" = "$version (Claude Code)" ]
  }
  ;;
windows)
  dest=$cache/claude-code-windows-$version
  rel=node_modules/@anthropic-ai/claude-code-win32-x64/claude.exe
  label="Claude Code $version for Windows"
  lockdir=$here/claude-code-windows
  # The package is an optional dependency for Windows alone; npm installs it
  # here only when told to take this machine for one.
  npm_ci_args=(--os=win32 --cpu=x64)
  # Running it needs Wine, a prefix and a DLL of the tests' own, which the
  # test run sets up; npm has checked the bytes, so a whole Windows program
  # of the pinned version is enough here.
  works() {
    local pkg=$1/node_modules/@anthropic-ai/claude-code-win32-x64/package.json
    [ -s "$1/$rel" ] && [ "$(head -c 2 "$1/$rel")" = MZ ] &&
      grep -q "\"version\": \"$version\"" "$pkg" 2>/dev/null
  }
  ;;
*)
  echo "usage: $me [linux|windows]" >&2
  exit 2
  ;;
esac

# shellcheck source=pinned-npm.sh
. "$here/pinned-npm.sh"
install_pinned
echo "$dest/$rel"
