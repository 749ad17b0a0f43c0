/* Logs, with the time each event arrives, what happens to Claude Code's files
   in a scratch HOME (inotify on HOME and HOME/.claude): opens, reads, writes,
   creations (temporary files, lock folders), renames and deletions of names
   that begin with ".claude" in HOME and of everything in HOME/.claude except
   the folders Claude Code keeps its own data in.
   usage: watcher HOME PID LOG     (runs while process PID lives) */
#define _GNU_SOURCE
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>
static double now(void) { struct timespec ts; clock_gettime(CLOCK_REALTIME, &ts); return ts.tv_sec + ts.tv_nsec / 1e9; }
int main(int argc, char **argv) {
  if (argc < 4) { fprintf(stderr, "usage: watcher HOME PID LOG\n"); return 2; }
  char d[4096]; pid_t pid = atoi(argv[2]);
  FILE *log = fopen(argv[3], "w"); if (!log) return 2;
  int fd = inotify_init1(IN_NONBLOCK);
  uint32_t m = IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_CREATE | IN_DELETE |
               IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
  int wh = inotify_add_watch(fd, argv[1], m);
  snprintf(d, sizeof d, "%s/.claude", argv[1]);
  int wc = inotify_add_watch(fd, d, m);
  if (wh < 0 || wc < 0) { perror("inotify_add_watch"); return 2; }
  fprintf(log, "start %.6f\n", now()); fflush(log);
  char buf[1 << 16] __attribute__((aligned(8)));
  struct pollfd p = {fd, POLLIN, 0};
  for (;;) {
    int alive = kill(pid, 0) == 0;
    if (poll(&p, 1, alive ? 100 : 50) <= 0) { if (!alive) break; continue; }
    ssize_t n = read(fd, buf, sizeof buf);
    double t = now();
    for (char *q = buf; n > 0 && q < buf + n;) {
      struct inotify_event *e = (struct inotify_event *)q;
      q += sizeof *e + e->len;
      const char *name = e->len ? e->name : ".";
      if (e->wd == wh && strncmp(name, ".claude", 7)) continue;
      if (e->wd == wc && (!strcmp(name, "projects") || !strcmp(name, "plugins") || !strcmp(name, "sessions") ||
                          !strcmp(name, "history.jsonl") || !strcmp(name, "shell-snapshots") || !strcmp(name, "statsig") ||
                          !strcmp(name, "todos") || !strcmp(name, ".") ))
        continue;
      static const struct { uint32_t b; const char *s; } k[] = {
        {IN_OPEN, "open"}, {IN_ACCESS, "read"}, {IN_MODIFY, "write"}, {IN_CLOSE_WRITE, "close-write"},
        {IN_CLOSE_NOWRITE, "close"}, {IN_CREATE, "create"}, {IN_DELETE, "delete"}, {IN_MOVED_FROM, "rename-from"},
        {IN_MOVED_TO, "rename-to"}, {IN_ATTRIB, "attrib"}};
      for (size_t i = 0; i < sizeof k / sizeof *k; i++)
        if (e->mask & k[i].b)
          fprintf(log, "%.6f %s %s%s%s\n", t, k[i].s, e->wd == wc ? ".claude/" : "", name, (e->mask & IN_ISDIR) ? "/" : "");
    }
    fflush(log);
  }
  fprintf(log, "end %.6f\n", now());
  fclose(log);
  return 0;
}
