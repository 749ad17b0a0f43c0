# Sourced by the scripts that install a pinned npm package into yav's cache
# folder (claude-code.sh, zig.sh). Before sourcing, the script sets:
#   me       its name, for messages
#   label    what is installed, e.g. "Zig 0.11.0"
#   lockdir  the folder with the package.json and package-lock.json to install
#   dest     the folder to install into
#   works    a function that tells whether a folder holds a working install
# and may set:
#   npm_ci_args  an array of further arguments to `npm ci` (or `npm install`)
#   unpinned     a package@version to install as the registry has it now
#                instead of the lockfile, for a release not pinned yet
# install_pinned then installs into dest unless a working install is there.
# Only the lockfile's packages come in, each checked against its sha512, and
# no package scripts run. An unpinned install is checked only against the
# sha512 that the registry names today.
install_pinned() {
  works "$dest" && return 0
  local cache
  cache=$(dirname "$dest")
  mkdir -p "$cache"
  # Leftovers of runs that were killed outright; a running install is younger.
  find "$cache" -maxdepth 1 -name "$(basename "$dest").partial.*" -mmin +120 \
    -exec rm -rf {} + 2>/dev/null || true
  # Installed beside its place and moved in only once it works, so that an
  # install that was cut short is never taken for a finished one.
  work=$(mktemp -d "$dest.partial.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if [ -n "${unpinned:-}" ]; then
    echo "Installing $label into $dest, unpinned: $unpinned as the registry has it now" >&2
    (cd "$work" && npm install --no-save --ignore-scripts --no-audit --no-fund \
      ${npm_ci_args[@]+"${npm_ci_args[@]}"} "$unpinned" >&2)
  else
    cp "$lockdir/package.json" "$lockdir/package-lock.json" "$work/"
    echo "Installing $label into $dest" >&2
    (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund ${npm_ci_args[@]+"${npm_ci_args[@]}"} >&2)
  fi
  if ! works "$work"; then
    echo "$me: the installed $label does not work" >&2
    exit 1
  fi
  # A broken earlier install goes; one that another run finished meanwhile stays.
  if [ -e "$dest" ] && ! works "$dest"; then rm -rf "$dest"; fi
  if ! mv -T "$work" "$dest" 2>/dev/null && ! works "$dest"; then
    echo "$me: cannot move the install into $dest" >&2
    exit 1
  fi
}
