#!/usr/bin/env bash
# Installs the real Claude Code that the tests run yav against, pinned with
# its lockfile (every package checked against its sha512), into a cache
# folder, and prints the absolute path of its binary on stdout; all else
# goes to stderr. Claude Code's own install scripts are never run: the tests
# need only the platform package's binary, and a script would fetch and
# change things that the lockfile does not pin.
#   claude-code.sh [linux|windows] [--version V]
#     linux             the Linux x86-64 `claude` (the default)
#     windows           the Windows x86-64 `claude.exe`, for the tests under
#                       Wine
#     --version V       that release instead of the newest pinned one; V is
#                       latest for the newest the npm registry names. A
#                       release without a lockfile here is installed
#                       unpinned, into a cache folder of its own.
#   claude-code.sh [linux|windows] --pinned
#                       the pinned releases, oldest first, one a line
# Each pinned release has its lockfile in claude-code/<version>/ (the Linux
# package) and claude-code-windows/<version>/ (the Windows one).
# The cache is $YAV_CACHE, else $XDG_CACHE_HOME/yav, else ~/.cache/yav.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${YAV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/yav}
me=claude-code.sh
usage() {
  echo "usage: $me [linux|windows] [--version VERSION|latest | --pinned]" >&2
  exit 2
}

platform=linux
version=
list=
while [ $# -gt 0 ]; do
  case "$1" in
  linux | windows) platform=$1 ;;
  --version)
    [ $# -ge 2 ] || usage
    version=$2
    shift
    ;;
  --version=*) version=${1#--version=} ;;
  --pinned) list=1 ;;
  *) usage ;;
  esac
  shift
done

case "$platform" in
linux)
  package=@anthropic-ai/claude-code
  locks=$here/claude-code
  ;;
windows)
  package=@anthropic-ai/claude-code-win32-x64
  locks=$here/claude-code-windows
  ;;
esac
pinned() { find "$locks" -mindepth 2 -maxdepth 2 -name package-lock.json -printf '%h\n' |
  xargs -n 1 basename | sort -V; }
if [ -n "$list" ]; then
  pinned
  exit 0
fi

case "$version" in
"") version=$(pinned | tail -n 1) ;;
latest)
  version=$(npm view "$package" dist-tags.latest 2>/dev/null) || version=
  if [ -z "$version" ]; then
    echo "$me: the npm registry names no latest release of $package" >&2
    exit 1
  fi
  echo "$me: the newest release of $package is $version" >&2
  ;;
esac
# A version goes into folder names and after the @ of an npm package name.
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.]+)?$ ]]; then
  echo "$me: not a release number: $version" >&2
  exit 2
fi
lockdir=$locks/$version
unpinned=
suffix=
if [ ! -f "$lockdir/package-lock.json" ]; then
  echo "$me: Claude Code $version is not pinned in scripts/${locks##*/}/;" \
    "it is installed unpinned, as the registry has it now" >&2
  # The main package brings the platform's one in as an optional dependency.
  unpinned=@anthropic-ai/claude-code@$version
  suffix=-unpinned
fi

case "$platform" in
linux)
  dest=$cache/claude-code-$version$suffix
  rel=node_modules/@anthropic-ai/claude-code-linux-x64/claude
  label="Claude Code $version"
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
  dest=$cache/claude-code-windows-$version$suffix
  rel=node_modules/@anthropic-ai/claude-code-win32-x64/claude.exe
  label="Claude Code $version for Windows"
  # The package is an optional dependency for Windows alone (of the pinned
  # lockfile, or of Claude Code's main package unpinned); npm installs it
  # here only when told to take this machine for one.
  npm_ci_args=(--os=win32 --cpu=x64)
  # Running it needs Wine, a prefix and the stand-ins that the test run sets
  # up; npm has checked the bytes, so a whole Windows program of the
  # version is enough here.
  works() {
    local pkg=$1/node_modules/@anthropic-ai/claude-code-win32-x64/package.json
    [ -s "$1/$rel" ] && [ "$(head -c 2 "$1/$rel")" = MZ ] &&
      grep -q "\"version\": \"$version\"" "$pkg" 2>/dev/null
  }
  ;;
esac

# shellcheck source=pinned-npm.sh
. "$here/pinned-npm.sh"
install_pinned
echo "$dest/$rel"
