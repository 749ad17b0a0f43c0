/* Switches a scratch HOME between made-up accounts A and B as fast as it can,
   the way a switcher replaces Claude Code's files (credentials first, then the
   config's oauthAccount; each a temporary file renamed over the target), and
   watches for a rename of the config by someone else (Claude Code) that names
   an account other than the one the last switch installed.
   usage: switcher HOME lock|nolock PID LOG [gap_us [max_switches]]
   Runs while process PID lives (or until max_switches). Each switch goes to the other account and
   carries a sequence number in oauthAccount.displayName ("Account B #17"), so
   a config written back by Claude Code tells which switch it had read. On the
   first such stale write the switcher stops switching (the user's last switch
   has been undone) and only watches until PID ends. lock: take Claude Code's
   four lock folders (mkdir, polled) around each switch, in its order. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char cfg[4096], cfgtmp[4096], cred[4096], credtmp[4096];
static char locks[4][4096];
static FILE *logf;

static double now(void) {
  struct timespec ts; clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}
static char *slurp(const char *p, size_t *n) {
  int fd = open(p, O_RDONLY); if (fd < 0) return NULL;
  size_t cap = 1 << 16, len = 0; char *b = malloc(cap + 1); ssize_t r;
  while ((r = read(fd, b + len, cap - len)) > 0) { len += r; if (len == cap) b = realloc(b, (cap *= 2) + 1); }
  close(fd); b[len] = 0; if (n) *n = len; return b;
}
static int put(const char *tmp, const char *dst, const char *s, size_t n, int mode) {
  int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC, mode); if (fd < 0) return -1;
  if (write(fd, s, n) != (ssize_t)n) { close(fd); return -1; }
  close(fd); return rename(tmp, dst);
}
/* The account a config names: letter and sequence number from displayName. */
static void who(const char *s, char *acct, long *seq) {
  *acct = '?'; *seq = -1;
  const char *p = s ? strstr(s, "\"displayName\"") : NULL; if (!p) return;
  p = strstr(p, "Account "); if (!p) return;
  *acct = p[8]; const char *h = strchr(p, '#');
  if (h && h - p < 16) *seq = atol(h + 1);
}
static char *with_account(const char *s, char a, long seq) {
  const char *k = strstr(s, "\"oauthAccount\""); if (!k) return NULL;
  const char *o = strchr(k, '{'); int d = 0; const char *e = o;
  for (; *e; e++) { if (*e == '{') d++; else if (*e == '}' && --d == 0) break; }
  if (!*e) return NULL;
  char acc[512];
  snprintf(acc, sizeof acc,
    "{\"accountUuid\":\"%s\",\"emailAddress\":\"%c@example.com\",\"organizationUuid\":\"%s\","
    "\"displayName\":\"Account %c #%ld\",\"organizationName\":\"Org %c\",\"organizationRole\":\"admin\","
    "\"billingType\":\"stripe_subscription\"}",
    a == 'A' ? "aaaaaaaa-0000-4000-8000-000000000001" : "bbbbbbbb-0000-4000-8000-000000000002",
    a == 'A' ? 'a' : 'b', a == 'A' ? "aaaaaaaa-0000-4000-8000-0000000000a1" : "bbbbbbbb-0000-4000-8000-0000000000b2",
    a, seq, a);
  size_t n1 = o - s, n2 = strlen(acc), n3 = strlen(e + 1);
  char *r = malloc(n1 + n2 + n3 + 1);
  memcpy(r, s, n1); memcpy(r + n1, acc, n2); memcpy(r + n1 + n2, e + 1, n3 + 1);
  return r;
}
static void creds_for(char a, long seq, char *out, size_t n) {
  snprintf(out, n, "{\"claudeAiOauth\":{\"accessToken\":\"test-access-%c-%ld\",\"refreshToken\":\"test-refresh-%c-%ld\","
    "\"expiresAt\":4102444800000,\"refreshTokenExpiresAt\":4102444800000,\"scopes\":[\"user:inference\",\"user:profile\"],"
    "\"subscriptionType\":\"pro\"}}\n", a | 32, seq, a | 32, seq);
}

static ino_t mycfg, mycred;
static long seq, foreign_cfg, foreign_cred, stale;
static double tren[1 << 20];
/* A rename of the config we did not make: which switch had it read? Returns 1
   when it names an older switch than the last one completed (seq). */
static int check(const char *where) {
  struct stat st;
  if (stat(cred, &st) == 0 && mycred && st.st_ino != mycred) {
    foreign_cred++; mycred = st.st_ino;
    fprintf(logf, "foreign-credentials %.6f\n", now());
  }
  if (stat(cfg, &st) != 0 || !mycfg || st.st_ino == mycfg) return 0;
  double t = now(); char a; long q; char *c = slurp(cfg, NULL); who(c, &a, &q); free(c);
  foreign_cfg++; mycfg = st.st_ino;
  int bad = q != seq;
  /* It read the file after our rename q and before our rename q+1. */
  double lo = (q >= 1 && q + 1 <= seq) ? t - tren[q + 1] : -1, hi = q >= 1 ? t - tren[q] : -1;
  char rng[96];
  if (lo >= 0) snprintf(rng, sizeof rng, "%.1f..%.1f ms", lo * 1e3, hi * 1e3);
  else if (hi >= 0) snprintf(rng, sizeof rng, "under %.1f ms", hi * 1e3);
  else snprintf(rng, sizeof rng, "?");
  fprintf(logf, "foreign-config %.6f at=%s names=%c#%ld last-switch=#%ld %s read-before-seen=%s\n",
          t, where, a, q, seq, bad ? "STALE" : "ok", rng);
  if (bad) stale++;
  return bad;
}

int main(int argc, char **argv) {
  if (argc < 5) { fprintf(stderr, "usage: switcher HOME lock|nolock PID LOG [gap_us [max_switches]]\n"); return 2; }
  const char *home = argv[1]; int lock = !strcmp(argv[2], "lock"); pid_t pid = atoi(argv[3]);
  long gap = argc > 5 ? atol(argv[5]) : 0, max = argc > 6 ? atol(argv[6]) : 0;
  logf = fopen(argv[4], "w"); if (!logf) return 2;
  setvbuf(logf, NULL, _IOLBF, 0);
  snprintf(cfg, sizeof cfg, "%s/.claude.json", home);
  snprintf(cfgtmp, sizeof cfgtmp, "%s/.claude.json.sw.tmp", home);
  snprintf(cred, sizeof cred, "%s/.claude/.credentials.json", home);
  snprintf(credtmp, sizeof credtmp, "%s/.claude/.credentials.json.sw.tmp", home);
  snprintf(locks[0], 4096, "%s/.claude/.oauth_refresh.lock", home);
  snprintf(locks[1], 4096, "%s/.claude.lock", home);
  snprintf(locks[2], 4096, "%s/.claude/.storage-write.lock", home);
  snprintf(locks[3], 4096, "%s/.claude.json.lock", home);

  char *s = slurp(cfg, NULL); char cur; long cseq; who(s, &cur, &cseq); free(s);
  if (cur != 'A' && cur != 'B') { fprintf(stderr, "switcher: no account in %s\n", cfg); return 2; }
  long switches = 0, lockwaits = 0, redo = 0; int stopped = 0;
  double t0 = now(), t_last = t0;
  char buf[1024]; struct stat st;
  fprintf(logf, "start %.6f live=%c mode=%s gap_us=%ld\n", t0, cur, argv[2], gap);
  while (kill(pid, 0) == 0 && !(max && switches >= max)) {
    if (check("loop")) stopped = 1;
    if (stopped) { usleep(500); continue; }
    char next = cur == 'A' ? 'B' : 'A';
    int held = 0;
    if (lock)
      for (; held < 4; held++) {
        int tries = 0;
        while (mkdir(locks[held], 0777) != 0 && errno == EEXIST && kill(pid, 0) == 0) {
          if (!tries++) lockwaits++;
          usleep(200);
        }
      }
    creds_for(next, seq + 1, buf, sizeof buf);
    if (put(credtmp, cred, buf, strlen(buf), 0600) == 0 && stat(cred, &st) == 0) mycred = st.st_ino;
    for (;;) {
      char *c = slurp(cfg, NULL);
      char *w = c ? with_account(c, next, seq + 1) : NULL;
      int fd = w ? open(cfgtmp, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
      if (fd >= 0) { if (write(fd, w, strlen(w)) < 0) {} close(fd); }
      free(c); free(w);
      if (fd < 0) break;
      /* Someone renamed over the config since we read it: look at it, then
         build ours again from what is there now. */
      long seen = foreign_cfg;
      if (check("pre-rename")) {
        /* The last switch made (#seq) was undone while this one was under
           way: put its credentials back, so that the files show what that
           switch followed by Claude Code's write would have left. */
        stopped = 1; unlink(cfgtmp);
        creds_for(cur, seq, buf, sizeof buf);
        if (put(credtmp, cred, buf, strlen(buf), 0600) == 0 && stat(cred, &st) == 0) mycred = st.st_ino;
        break;
      }
      if (foreign_cfg != seen) { redo++; continue; }
      if (rename(cfgtmp, cfg) == 0) {
        seq++; tren[seq & ((1 << 20) - 1)] = now();
        if (stat(cfg, &st) == 0) mycfg = st.st_ino;
        cur = next; switches++;
      }
      break;
    }
    while (held > 0) rmdir(locks[--held]);
    t_last = now();
    if (gap) usleep(gap);
  }
  /* The files as the last writer left them. */
  check("end");
  char *c = slurp(cfg, NULL); char a; long q; who(c, &a, &q); free(c);
  char *k = slurp(cred, NULL); char ca = '?'; long cq = -1;
  const char *p = k ? strstr(k, "test-access-") : NULL;
  if (p) { ca = p[12] & ~32; cq = atol(p + 14); }
  free(k);
  fprintf(logf, "end %.6f switches=%ld period_us=%.1f foreign_config=%ld foreign_credentials=%ld stale=%ld lock_waits=%ld "
          "rebuilt=%ld config=%c#%ld credentials=%c#%ld %s\n",
          now(), switches, switches ? (t_last - t0) / switches * 1e6 : 0, foreign_cfg, foreign_cred, stale, lockwaits,
          redo, a, q, ca, cq, (a == ca && q == cq) ? "MATCH" : (a == ca ? "MISMATCH-switch" : "MISMATCH-account"));
  fclose(logf);
  return 0;
}
