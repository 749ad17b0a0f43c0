#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/fake_claude.hpp"

namespace yavtest {

namespace {

const char kScript[] = R"SH(#!/bin/sh
d="$FAKE_CLAUDE_DIR"
printf '%s\n' "$*" >> "$d/calls"
if [ -f "$d/exit" ]; then exit "$(cat "$d/exit")"; fi
printf '[%s]\n' "${CLAUDE_CONFIG_DIR-}" >> "$d/dirs"
cfg="${CLAUDE_CONFIG_DIR:-$HOME/.claude}"
# With YAV_TEST_KEYCHAIN=1 the tokens live in the stand-in Keychain, stored
# and deleted by Claude Code's own rules (security's claude- verbs): the item
# named from this environment, a long login split over an overflow item, the
# plaintext file where the Keychain refuses it. Like Claude Code, a failed
# store does not end the run; what went wrong is kept in $d/storage. Every
# run reads the login first, as Claude Code does, which puts a missing
# overflow item back from its backup.
if [ "${YAV_TEST_KEYCHAIN-}" = 1 ]; then
  security claude-read > /dev/null 2>> "$d/storage"
fi
store() {
  if [ "${YAV_TEST_KEYCHAIN-}" = 1 ]; then
    security claude-write < "$1" > /dev/null 2>> "$d/storage"
  else
    cp "$1" "$2"
  fi
}
while [ $# -gt 0 ]; do
  case "$1" in
    refresh) store "$d/refreshed-$2" "$cfg/.credentials.json"; shift 2 ;;
    wait) : > "$d/started-$2"; while [ ! -f "$d/release-$2" ]; do sleep 0.02; done; waited="$2"; shift 2 ;;
    next) "$YAV_TEST_YAV" next > "$d/next-out" 2>&1; shift ;;
    exit) exit "$2" ;;
    *) break ;;
  esac
done
if [ "$1" = auth ] && [ "$2" = login ] && [ -f "$d/during-login" ]; then
  cp "$d/during-login" "$HOME/.claude/.credentials.json"
fi
if [ "$1" = auth ] && [ "$2" = login ] && [ -f "$d/next-credentials" ]; then
  mkdir -p "$cfg"
  store "$d/next-credentials" "$cfg/.credentials.json"
  if [ -n "${CLAUDE_CONFIG_DIR-}" ]; then conf="$CLAUDE_CONFIG_DIR/.claude.json"; else conf="$HOME/.claude.json"; fi
  cp "$d/next-config" "$conf"
fi
if [ "$1" = auth ] && [ "$2" = logout ]; then
  if [ "${YAV_TEST_KEYCHAIN-}" = 1 ]; then
    security claude-delete > /dev/null 2>> "$d/storage"
  else
    rm -f "$cfg/.credentials.json"
  fi
fi
# Who waited says it ends: a run started detached has no pipe to tell it.
if [ -n "${waited-}" ]; then echo $$ > "$d/ended-$waited"; fi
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

bool FakeClaude::ended(const std::string& tag) const {
  for (int i = 0; i < 1000; ++i) {
    std::string pid = readFile(controlDir_ + "/ended-" + tag);
    if (!pid.empty() && pid.back() == '\n') {
      // Gone once it cannot be signalled; a detached one is reaped at once.
      if (::kill(std::stoi(pid), 0) != 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string pathWith(const std::string& dir) {
  return dir + ":/usr/bin:/bin";
}

std::map<std::string, std::string> homeEnv(const std::string& home) {
  return {{"HOME", home}};
}

}  // namespace yavtest
