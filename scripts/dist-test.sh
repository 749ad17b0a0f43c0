#!/usr/bin/env bash
# Checks that the release archives are reproducible: HEAD is cloned twice, to
# two different folders, each clone runs scripts/dist.sh with build folders
# of its own, and the archives of the two must be the same bytes; then what
# the archives hold and what SHA256SUMS covers.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
commit=$(git rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each clone is made just before its build, so the files' own dates differ
# by minutes too. The build folders are outside the clone in one run and
# inside it in the other.
start=$SECONDS
clone_and_build() {  # clone_and_build <clone> <build root> <out>
  git clone -q --no-checkout "$PWD" "$1"
  git -C "$1" checkout -q --detach "$commit"
  "$1/scripts/dist.sh" "$2" "$3" >/dev/null
}
clone_and_build "$work/a/yav" "$work/a/build" "$work/a/dist"
clone_and_build "$work/b/deeper/yav" "$work/b/deeper/yav/build" "$work/b/dist"

a=$work/a/dist
b=$work/b/dist
fail() {
  echo "dist-test: $*" >&2
  exit 1
}
[ "$(ls "$a")" = "$(ls "$b")" ] || fail "two builds of $commit made different files"
# The archives first, so a failure names the one that differs.
for f in "$a"/yav-* "$a"/SHA256SUMS; do
  f=${f##*/}
  cmp -s "$a/$f" "$b/$f" || fail "$f differs between two builds of $commit"
done

tarball=$(cd "$a" && ls yav-*-linux-x64.tar.gz)
name=${tarball%-linux-x64.tar.gz}
zipfile=$name-windows-x64.zip
[ "$(ls "$a")" = "$(printf '%s\n' SHA256SUMS "$tarball" "$zipfile")" ] ||
  fail "dist made $(cd "$a" && echo *)"
[ "$(awk '{print $2}' "$a/SHA256SUMS")" = "$(printf '%s\n' "$tarball" "$zipfile")" ] ||
  fail "SHA256SUMS does not cover the two archives"
(cd "$a" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the archives"
# Members in a fixed order, owned by 0/0, with fixed modes and the commit's date.
when=$(date -u -d "@$(git log -1 --format=%ct)" '+%Y-%m-%d %H:%M:%S')
want="drwxr-xr-x 0/0 $when $name/
-rw-r--r-- 0/0 $when $name/README.md
-rwxr-xr-x 0/0 $when $name/yav"
got=$(TZ=UTC tar --full-time --numeric-owner -tvzf "$a/$tarball" | awk '{print $1, $2, $4, $5, $6}')
[ "$got" = "$want" ] || fail "$tarball holds:"$'\n'"$got"
want="drwxr-xr-x $name/
-rw-r--r-- $name/README.md
-rwxr-xr-x $name/yav.exe"
got=$(unzip -Zs "$a/$zipfile" | awk '$3 == "unx" {print $1, $NF}')
[ "$got" = "$want" ] ||
  fail "$zipfile holds:"$'\n'"$got"

# The shipped program keeps Claude Code's tokens where Claude Code on Linux
# does: the switch that lets the tests put them in a stand-in Keychain is
# not in it, whatever the environment says.
t=$work/shipped
mkdir -p "$t/home/.claude" "$t/bin"
tar -xzf "$a/$tarball" -C "$t"
printf '%s' '{"claudeAiOauth":{"accessToken":"test-access","scopes":["user:inference"]}}' \
  > "$t/home/.claude/.credentials.json"
printf '%s' '{"oauthAccount":{"accountUuid":"u1","emailAddress":"ann@example.com"}}' \
  > "$t/home/.claude.json"
printf '#!/bin/sh\n: > "%s/security-ran"\nexit 44\n' "$t" > "$t/bin/security"
chmod +x "$t/bin/security"
got=$(env -i HOME="$t/home" PATH="$t/bin:/usr/bin:/bin" YAV_LANG=en YAV_TEST_KEYCHAIN=1 \
  USER=ann "$t/$name/yav" current --json) || fail "the shipped yav failed: $got"
case $got in *'"email": "ann@example.com"'*) ;; *) fail "the shipped yav read no file login: $got" ;; esac
[ ! -e "$t/security-ran" ] || fail "the shipped yav ran security"

echo "dist-test: two builds of $commit made the same archives in $((SECONDS - start)) s:"
cat "$a/SHA256SUMS"
