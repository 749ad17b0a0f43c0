#!/usr/bin/env bash
# Builds the release archives from a clean work tree:
#   dist.sh [BUILD_ROOT] [OUT_DIR]
# Release builds go to BUILD_ROOT/dist-linux and BUILD_ROOT/dist-windows
# (default build/; a relative path is taken from the checkout), and OUT_DIR
# (default dist/) gets
#   yav-<version>-linux-x64.tar.gz   yav-<version>/{README.md,yav}
#   yav-<version>-windows-x64.zip    yav-<version>/{README.md,yav.exe}
#   SHA256SUMS
# The same commit gives the same bytes, wherever it is checked out and built:
# every date is the commit's, owners, modes and member order are fixed, and
# neither the compiler nor the linker records a path or a time of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build_root=${1:-build}
out=${2:-dist}
jobs=${JOBS:-2}

if [ -n "$(git status --porcelain)" ]; then
  echo "dist: the work tree has changes that are not committed; commit them first" >&2
  exit 1
fi

mkdir -p "$build_root" "$out"
build_root=$(cd "$build_root" && pwd)
out=$(cd "$out" && pwd)

# gcc takes __DATE__ and __TIME__ from it, and the archives their dates.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022

# Paths in __FILE__ and the like become relative to the checkout and to the
# build folder, so two checkouts or build folders build the same bytes.
build() {  # build <dir> <extra cmake args...>
  local dir=$1
  shift
  local flags="-ffile-prefix-map=$src=. -ffile-prefix-map=$dir=build"
  cmake -S "$src" -B "$dir" -G "Unix Makefiles" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
    -DYAV_TESTS=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@" >/dev/null
  cmake --build "$dir" --target yav -j "$jobs" >/dev/null
}

linux=$build_root/dist-linux
windows=$build_root/dist-windows
# GNU ld's build id is a hash of the output, not a random number; the PE
# header's link time is left out.
build "$linux" -DCMAKE_EXE_LINKER_FLAGS="-Wl,--build-id=sha1"
build "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--no-insert-timestamp"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
if [ -z "$version" ]; then
  echo "dist: no project version in $linux/CMakeCache.txt" >&2
  exit 1
fi
if [ "$("$linux/yav" --version)" != "yav v$version" ]; then
  echo "dist: $linux/yav --version does not say v$version" >&2
  exit 1
fi
for bin in "$linux/yav" "$windows/yav.exe"; do
  for path in "$src" "$build_root"; do
    if grep -qaF "$path" "$bin"; then
      echo "dist: $bin holds the build path $path" >&2
      exit 1
    fi
  done
done

name=yav-$version
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# stage <binary>: the archive's folder, with fixed modes and dates.
stage() {
  rm -rf "${tmp:?}/$name"
  mkdir "$tmp/$name"
  install -m 0644 "$src/README.md" "$tmp/$name/README.md"
  install -m 0755 "$1" "$tmp/$name/$(basename "$1")"
  chmod 0755 "$tmp/$name"
  touch -h -d "@$SOURCE_DATE_EPOCH" "$tmp/$name"/* "$tmp/$name"
}

tarball=$name-linux-x64.tar.gz
stage "$linux/yav"
tar -C "$tmp" --format=ustar --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -n -9 >"$out/$tarball"

zipfile=$name-windows-x64.zip
stage "$windows/yav.exe"
rm -f "$out/$zipfile"
# -X leaves out the extra fields (owner, the other times); zip stores local
# time, which TZ=UTC fixes.
(cd "$tmp" && zip -q -X -9 "$out/$zipfile" "$name/" "$name/README.md" "$name/yav.exe")

(cd "$out" && sha256sum "$tarball" "$zipfile" >SHA256SUMS)
echo "dist: $out/$tarball, $out/$zipfile, $out/SHA256SUMS"
