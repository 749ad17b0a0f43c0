#include <sys/stat.h>

#include "support/fake_claude.hpp"

namespace yavtest {

namespace {

const char kScript[] = R"SH(#!/bin/sh
d="$FAKE_CLAUDE_DIR"
printf '%s\n' "$*" >> "$d/calls"
if [ -f "$d/exit" ]; then exit "$(cat "$d/exit")"; fi
printf '[%s]\n' "${CLAUDE_CONFIG_DIR-}" >> "$d/dirs"
cfg="${CLAUDE_CONFIG_DIR:-$HOME/.claude}"
while [ $# -gt 0 ]; do
  case "$1" in
    refresh) cp "$d/refreshed-$2" "$cfg/.credentials.json"; shift 2 ;;
    wait) : > "$d/started-$2"; while [ ! -f "$d/release-$2" ]; do sleep 0.02; done; shift 2 ;;
    exit) exit "$2" ;;
    *) break ;;
  esac
done
if [ "$1" = auth ] && [ "$2" = login ] && [ -f "$d/next-credentials" ]; then
  cp "$d/next-credentials" "$HOME/.claude/.credentials.json"
  cp "$d/next-config" "$HOME/.claude.json"
fi
if [ "$1" = auth ] && [ "$2" = logout ]; then rm -f "$HOME/.claude/.credentials.json"; fi
exit 0
)SH";

}  // namespace

FakeClaude::FakeClaude(const TempDir& scratch)
    : binDir_(scratch.at("fakebin")), controlDir_(scratch.at("fakeclaude")) {
  makeDirs(binDir_);
  makeDirs(controlDir_);
  writeFile(binDir_ + "/claude", kScript);
  ::chmod((binDir_ + "/claude").c_str(), 0755);
}

std::string pathWith(const std::string& dir) {
  return dir + ":/usr/bin:/bin";
}

std::map<std::string, std::string> homeEnv(const std::string& home) {
  return {{"HOME", home}};
}

}  // namespace yavtest
