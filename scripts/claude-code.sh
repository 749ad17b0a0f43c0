#!/usr/bin/env bash
# Installs the real Claude Code that the tests run yav against, pinned with
# its lockfile (every package checked against its sha512), into a cache
# folder, and prints the absolute path of its Linux binary on stdout; all
# else goes to stderr. Claude Code's own install scripts are never run: the
# tests need only the platform package's binary, and a script would fetch and
# change things that the lockfile does not pin.
#   claude-code.sh
# The cache is $YAV_CACHE, else $XDG_CACHE_HOME/yav, else ~/.cache/yav.
set -euo pipefail
version=2.1.346
here=$(cd "$(dirname "$0")" && pwd)
cache=${YAV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/yav}
dest=$cache/claude-code-$version
rel=node_modules/@anthropic-ai/claude-code-linux-x64/claude

if [ "$(uname -s)-$(uname -m)" != Linux-x86_64 ]; then
  echo "claude-code.sh: only the Linux x86-64 build is set up for the tests" >&2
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

if ! works "$dest"; then
  mkdir -p "$cache"
  # Leftovers of runs that were killed outright; a running install is younger.
  find "$cache" -maxdepth 1 -name "claude-code-$version.partial.*" -mmin +120 \
    -exec rm -rf {} + 2>/dev/null || true
  # Installed beside its place and moved in only once it works, so that an
  # install that was cut short is never taken for a finished one.
  work=$(mktemp -d "$dest.partial.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  cp "$here/claude-code/package.json" "$here/claude-code/package-lock.json" "$work/"
  echo "Installing Claude Code $version into $dest" >&2
  (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund >&2)
  if ! works "$work"; then
    echo "claude-code.sh: the installed claude does not report version $version" >&2
    exit 1
  fi
  # A broken earlier install goes; one that another run finished meanwhile stays.
  if [ -e "$dest" ] && ! works "$dest"; then rm -rf "$dest"; fi
  if ! mv -T "$work" "$dest" 2>/dev/null && ! works "$dest"; then
    echo "claude-code.sh: cannot move the install into $dest" >&2
    exit 1
  fi
fi
echo "$dest/$rel"
