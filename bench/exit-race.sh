#!/usr/bin/env bash
# Measures the exit race of the real Claude Code: does a switch of the login
# made while an interactive `claude` exits survive, or does Claude Code's last
# save of ~/.claude.json put the old oauthAccount back beside the new
# credentials?
#
#   bench/exit-race.sh [mode] [runs]      (Linux, root or unprivileged user
#                                          namespaces; needs tmux, gcc)
#
# Each run starts the real Claude Code (scripts/claude-code.sh installs it) in
# a scratch HOME holding a made-up login for account A (test tokens only),
# waits for its prompt in tmux, and types /exit. Modes:
#   nolock  a switcher (bench/exit-race-switcher.c) replaces the credentials
#           and then the config's oauthAccount, A and B in turn, back to back,
#           from just before /exit until claude has ended, taking no lock.
#           Each switch carries a number (in displayName and the test tokens),
#           so a config that Claude Code writes back tells which switch it had
#           read. At the first write-back that names an older switch than the
#           last one made, the switcher stops, and the run counts as
#           mismatched if the files claude leaves name different switches.
#   lock    the same, but each switch holds Claude Code's four lock folders
#           (.oauth_refresh.lock, ~/.claude.lock, .storage-write.lock,
#           ~/.claude.json.lock, taken with mkdir in that order) as yav does,
#           with a pause of $ER_LOCK_GAP_US (default 20000) microseconds
#           between switches: a switcher that held the locks nearly all the
#           time would make Claude Code give up on its lock (after about 7 s
#           of tries it saves without it).
#   watch   no switcher: bench/exit-race-watcher.c logs (inotify) what claude
#           does to its files on /exit: lock folders, reads, temporary files,
#           renames, and the time from its read of the config to its rename.
#   idle    one switch (with the locks) while claude sits idle at its prompt;
#           then watch it for 15 s and report whether it rewrote the config or
#           the credentials, and what the config names when it has exited.
#   all     watch, nolock, lock (runs each) and idle (3 runs).
# mode defaults to all, runs to 20. Per-run logs and a summary go to
# $ER_OUT (default a new folder under /tmp); the summary is printed at the end.
# ER_TMPFS=1 puts the scratch HOME on /dev/shm instead of the disk.
#
# Claude Code is kept off the network: it runs under `unshare -n` (a network
# namespace with only loopback, not even up), with its proxy set to
# 127.0.0.1:9 and its updater, telemetry, error reporting and other
# non-essential traffic turned off. Nothing here talks to any other address.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
mode=${1:-all}
runs=${2:-20}
case $mode in nolock|lock|watch|idle|all) ;; *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;; esac

claude=$("$root/scripts/claude-code.sh")
for t in tmux gcc unshare; do command -v $t >/dev/null || { echo "exit-race.sh: needs $t" >&2; exit 1; }; done
out=${ER_OUT:-$(mktemp -d /tmp/exit-race.XXXXXX)}
mkdir -p "$out"
base=/tmp; [ "${ER_TMPFS:-0}" = 1 ] && base=/dev/shm
work=$(mktemp -d "$base/exit-race-home.XXXXXX")
sock=exit-race-$$
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

gcc -O2 -Wall -o "$out/switcher" "$here/exit-race-switcher.c"
gcc -O2 -Wall -o "$out/watcher" "$here/exit-race-watcher.c"

H=$work/home
tpl=$work/template
creds_a='{"claudeAiOauth":{"accessToken":"test-access-a-0","refreshToken":"test-refresh-a-0","expiresAt":4102444800000,"refreshTokenExpiresAt":4102444800000,"scopes":["user:inference","user:profile"],"subscriptionType":"pro"}}'

start_claude() { # $1 tmux session
  tmux -L "$sock" new-session -d -s "$1" -x 200 -y 50 \
    "cd $H/proj && exec env HOME=$H DISABLE_AUTOUPDATER=1 DISABLE_TELEMETRY=1 DISABLE_ERROR_REPORTING=1 \
     CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1 HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 \
     unshare -n $claude"
  local i
  for i in $(seq 1 300); do
    tmux -L "$sock" capture-pane -p -t "$1" 2>/dev/null | grep -q '^❯' && { tmux -L "$sock" display -p -t "$1" '#{pane_pid}'; return 0; }
    sleep 0.1
  done
  echo "exit-race.sh: claude showed no prompt:" >&2
  tmux -L "$sock" capture-pane -p -t "$1" >&2 || true
  return 1
}
type_exit() { tmux -L "$sock" send-keys -t "$1" /exit; sleep 0.3; tmux -L "$sock" send-keys -t "$1" Enter; }
wait_gone() { local i; for i in $(seq 1 300); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done; return 1; }

# A first run in a fresh HOME does Claude Code's first-start work (migrations,
# its plugin catalogue); what it leaves is the starting point of every run.
mkdir -p "$H/.claude" "$H/proj"; chmod 700 "$H/.claude"
printf '%s\n' "$creds_a" > "$H/.claude/.credentials.json"; chmod 600 "$H/.claude/.credentials.json"
cat > "$H/.claude.json" <<J
{"hasCompletedOnboarding": true, "oauthAccount": {"accountUuid": "aaaaaaaa-0000-4000-8000-000000000001", "emailAddress": "a@example.com", "organizationUuid": "aaaaaaaa-0000-4000-8000-0000000000a1", "displayName": "Account A", "organizationName": "Org A", "organizationRole": "admin", "billingType": "stripe_subscription"}, "projects": {"$H/proj": {"hasTrustDialogAccepted": true, "allowedTools": []}}}
J
pid=$(start_claude warm); sleep 5; type_exit warm; wait_gone "$pid"
rm -rf "$H/.claude.json.lock" "$H/.claude/backups"
cp -a "$H" "$tpl"
fresh() { rm -rf "$H"; cp -a "$tpl" "$H"; }

summary=$out/summary.txt
: > "$summary"
say() { echo "$*" | tee -a "$summary"; }
say "Claude Code $("$claude" --version 2>/dev/null | head -1); HOME on $base; $(date -u +%FT%TZ)"

run_switch() { # $1 lock|nolock
  local m=$1 i pid mism=0 stale=0 seen=0 credw=0 sw=0 per=0
  say "== $m: switcher runs back to back from before /exit until claude ends"
  for i in $(seq 1 "$runs"); do
    fresh
    pid=$(start_claude "r$m$i"); sleep 2
    local gap=0; [ "$m" = lock ] && gap=${ER_LOCK_GAP_US:-20000}
    "$out/switcher" "$H" "$m" "$pid" "$out/$m-$i.log" "$gap" &
    local sp=$!
    sleep 0.2; type_exit "r$m$i"; wait_gone "$pid"; wait "$sp"
    local end; end=$(grep '^end' "$out/$m-$i.log")
    say "  run $i: $(grep -c '^foreign-config' "$out/$m-$i.log" || true) write-backs by claude; ${end#end * }"
    grep -q 'MISMATCH' <<<"$end" && mism=$((mism + 1))
    grep -q ' stale=[1-9]' <<<"$end" && stale=$((stale + 1))
    grep -q ' foreign_config=[1-9]' <<<"$end" && seen=$((seen + 1))
    grep -q ' foreign_credentials=[1-9]' <<<"$end" && credw=$((credw + 1))
    { grep '^foreign-config' "$out/$m-$i.log" || true; } | sed 's/^/      /' | tee -a "$summary"
  done
  say "  $m: $runs exits; claude's write-back seen in $seen; one naming an undone switch in $stale; files left naming different switches in $mism; credentials rewritten by claude in $credw"
}

run_watch() {
  local i pid
  say "== watch: what claude does to its files on /exit (inotify, times as seen)"
  for i in $(seq 1 "$runs"); do
    fresh
    pid=$(start_claude "rw$i"); sleep 2
    "$out/watcher" "$H" "$pid" "$out/watch-$i.log" &
    local wp=$!
    sleep 0.2; type_exit "rw$i"; wait_gone "$pid"; wait "$wp"
    # Per config save: lock taken?, read -> rename time.
    awk -v run="$i" '
      / create \.claude\.json\.lock\/$/ { lock = 1; tl = $1 }
      / read \.claude\.json$/ { tr = $1 }
      / rename-to \.claude\.json$/ { n++; line = line sprintf(" save%d: lock=%s read->rename=%.1fms;", n, lock ? "yes" : "NO", (tr ? ($1 - tr) * 1000 : -1)); lock = 0; tr = 0 }
      / \.claude\/\.credentials\.json/ && !/ (open|read|close) / { cred++ }
      END { printf "  run %s: %d config saves;%s credentials written: %s\n", run, n, line, cred ? "YES" : "no" }' "$out/watch-$i.log" | tee -a "$summary"
  done
}

run_idle() {
  local i pid n=$1
  say "== idle: one switch (with the locks) while claude sits at its prompt, then 15 s of watching"
  for i in $(seq 1 "$n"); do
    fresh
    pid=$(start_claude "ri$i"); sleep 3
    "$out/watcher" "$H" "$pid" "$out/idle-watch-$i.log" &
    local wp=$!
    sleep 0.5
    "$out/switcher" "$H" lock "$pid" "$out/idle-switch-$i.log" 0 1
    local t0; t0=$(date +%s.%N)
    sleep 15
    local during; during=$(awk -v t0="$t0" '$1 > t0 && / rename-to \.claude\.json$/' "$out/idle-watch-$i.log" | wc -l)
    local credw; credw=$(awk -v t0="$t0" '$1 > t0 && / rename-to \.claude\/\.credentials\.json$/' "$out/idle-watch-$i.log" | wc -l)
    local mid; mid=$(grep -o '"displayName": *"[^"]*"' "$H/.claude.json" | head -1)
    type_exit "ri$i"; wait_gone "$pid"; wait "$wp"
    local fin; fin=$(grep -o '"displayName": *"[^"]*"' "$H/.claude.json" | head -1)
    local cr; cr=$(grep -o 'test-access-[ab]-[0-9]*' "$H/.claude/.credentials.json")
    say "  run $i: $(grep -o 'switches=[0-9]*' "$out/idle-switch-$i.log"); config saves by claude in the 15 s after: $during; credentials writes: $credw; config then: $mid; after /exit: $fin; credentials: $cr"
  done
}

case $mode in
  nolock|lock) run_switch "$mode" ;;
  watch) run_watch ;;
  idle) run_idle "$runs" ;;
  all) run_watch; run_switch nolock; run_switch lock; run_idle 3 ;;
esac
echo "logs: $out" >&2
