#!/usr/bin/env bash
# Installs what the build needs and is missing, with apt-get (as root or via sudo).
#   deps.sh run    - what building and running the Linux program needs
#   deps.sh test   - also the Windows cross compiler, Wine, GoogleTest, Node.js, npm, zip,
#                    unzip, zsh, fish, file and tmux
#   deps.sh fuzz   - also clang with libFuzzer
set -euo pipefail
what=${1:-test}

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
want_cmd() { have_cmd "$1" || need+=("$2"); }
want_file() { [ -e "$1" ] || need+=("$2"); }

want_cmd g++ g++
want_cmd cmake cmake
want_cmd make make
want_file /usr/share/unicode/UnicodeData.txt unicode-data
if [ "$what" = test ] || [ "$what" = fuzz ]; then
  want_file /usr/src/googletest/CMakeLists.txt googletest
  want_cmd x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
  want_cmd wine wine
  want_cmd wineserver wine
  # The real Claude Code, which the tests also run yav against, comes from npm,
  # and so does Zig, which builds the macOS programs.
  want_cmd node nodejs
  want_cmd npm npm
  # The Windows Claude Code runs under Wine in a network namespace of its own,
  # whose loopback is brought up with ip.
  want_cmd ip iproute2
  # The interactive Claude Code is driven and read in a terminal of tmux.
  want_cmd tmux tmux
  # make dist packs the Windows build with zip; its test reads the archive back.
  want_cmd zip zip
  want_cmd unzip unzip
  # The completion scripts are tested in the shells they are for.
  want_cmd zsh zsh
  want_cmd fish fish
  # make macos checks that what it built are Mach-O programs.
  want_cmd file file
fi
if [ "$what" = fuzz ]; then
  want_cmd clang++ clang
  want_file /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev
fi

[ ${#need[@]} -eq 0 ] && exit 0
mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
echo "Installing: ${need[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
