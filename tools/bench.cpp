// Measures yav against the floor of what its commands must do at least
// (reading or copying the same files), side by side in one run, and writes
// the table to bench/results.md.
//
//   bench <yav binary> <scratch folder> <results.md> [claude binary]
//
// With Claude Code's own binary, a session start is measured against
// Claude Code's own start.
// Each command runs several times; the table shows medians of the wall time
// and the largest peak resident memory seen.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Sample {
  double seconds;
  double cpuSeconds;  // user and system, the program's own and its children's
  long maxRssKiB;
};

double seconds(const struct timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

Sample runOnce(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& input) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    int in = open(input.empty() ? "/dev/null" : input.c_str(), 0);
    dup2(in, 0);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench: %s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return {std::chrono::duration<double>(end - start).count(),
          seconds(ru.ru_utime) + seconds(ru.ru_stime), ru.ru_maxrss};
}

// Commands run one after the other, measured as one.
using Steps = std::vector<std::vector<std::string>>;

Sample runSteps(const Steps& steps, const std::vector<std::string>& env, const std::string& input) {
  Sample all{0, 0, 0};
  for (const auto& argv : steps) {
    Sample s = runOnce(argv, env, input);
    all.seconds += s.seconds;
    all.cpuSeconds += s.cpuSeconds;
    all.maxRssKiB = std::max(all.maxRssKiB, s.maxRssKiB);
  }
  return all;
}

struct Measure {
  double median;
  double cpuMedian;
  long peakKiB;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Two things measured in turns, so that a change in the machine's load
// falls on both alike.
std::pair<Measure, Measure> sideBySide(const Steps& a, const Steps& b,
                                       const std::vector<std::string>& env, int runs) {
  std::vector<double> wall[2], cpu[2];
  long peak[2] = {0, 0};
  for (int i = 0; i < runs; ++i) {
    for (int k = 0; k < 2; ++k) {
      Sample s = runSteps(k == 0 ? a : b, env, "");
      wall[k].push_back(s.seconds);
      cpu[k].push_back(s.cpuSeconds);
      peak[k] = std::max(peak[k], s.maxRssKiB);
    }
  }
  return {{median(wall[0]), median(cpu[0]), peak[0]}, {median(wall[1]), median(cpu[1]), peak[1]}};
}

// Alternating commands let a switch measure a real switch each time.
Measure measure(const std::vector<std::vector<std::string>>& commands,
                const std::vector<std::string>& env, int runs, const std::string& input = "") {
  std::vector<double> times, cpu;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    Sample s = runOnce(commands[i % commands.size()], env, input);
    times.push_back(s.seconds);
    cpu.push_back(s.cpuSeconds);
    peak = std::max(peak, s.maxRssKiB);
  }
  return {median(times), median(cpu), peak};
}

// The temporary stream closes at the end of the statement, so the data is flushed before any later
// command reads the file.
void writeFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

void mkdirs(const std::string& path) {
  std::string cmd = "mkdir -p '" + path + "'";
  if (std::system(cmd.c_str()) != 0) std::exit(1);
}

std::string text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The same i gives the same bytes, which lets a live credentials file match a saved profile
// exactly.
std::string credentials(int i) {
  return "{\n  \"claudeAiOauth\": {\n    \"accessToken\": \"bench-access-" + std::to_string(i) +
         "-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\",\n    "
         "\"refreshToken\": \"bench-refresh-" +
         std::to_string(i) +
         "-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\",\n    "
         "\"expiresAt\": 1767225600000,\n    \"refreshTokenExpiresAt\": 1798761600000,\n    "
         "\"scopes\": [\"user:inference\", \"user:profile\"],\n    \"subscriptionType\": "
         "\"max\"\n  }\n}\n";
}

std::string account(int i) {
  // Adding i to a twelve-digit number keeps the last UUID group at full width without padding: i =
  // 7 gives 100000000007.
  return "{\"accountUuid\":\"00000000-0000-4000-8000-" + std::to_string(100000000000 + i) +
         "\",\"emailAddress\":\"user" + std::to_string(i) +
         "@example.com\",\"organizationUuid\":\"org\",\"planDisplayName\":\"max\"}";
}

void saveProfile(const std::string& home, const std::string& name, int i) {
  std::string dir = home + "/.yavhome/profiles/" + name;
  mkdirs(dir);
  writeFile(dir + "/credentials.json", credentials(i));
  writeFile(dir + "/account.json", account(i));
}

// A config of about `bytes` bytes, shaped like Claude Code's: project history
// grows it.
std::string bigConfig(std::size_t bytes, int live) {
  std::ostringstream o;
  o << "{\n  \"numStartups\": 412,\n  \"oauthAccount\": " << account(live)
    << ",\n  \"projects\": {\n";
  int n = 0;
  // The size is checked before each project, so the result overshoots bytes by at most one entry
  // plus the closing lines.
  while (static_cast<std::size_t>(o.tellp()) < bytes) {
    if (n) o << ",\n";
    o << "    \"/home/user/src/project-" << n << "\": {\n      \"allowedTools\": [],\n"
      << "      \"history\": [{\"display\": \"fix the failing test in module " << n
      << " and explain the cause <a&b>\", \"pastedContents\": {}}],\n"
      << "      \"lastCost\": 1.25e-1,\n      \"lastDuration\": " << 1000 + n << "\n    }";
    ++n;
  }
  o << "\n  },\n  \"theme\": \"dark\"\n}\n";
  return o.str();
}

// A config as Claude Code writes it (two spaces a level, one member a
// line) with `projects` projects of `history` prompts each: people who open
// many folders reach tens of megabytes.
std::string claudeCodeConfig(int projects, int history, int live) {
  std::ostringstream o;
  o << "{\n  \"numStartups\": 412,\n  \"installMethod\": \"native\",\n"
    << "  \"autoUpdates\": false,\n  \"hasCompletedOnboarding\": true,\n"
    << "  \"oauthAccount\": {\n    \"accountUuid\": \"00000000-0000-4000-8000-"
    << 100000000000 + live << "\",\n    \"emailAddress\": \"user" << live
    << "@example.com\",\n    \"organizationUuid\": \"org\",\n"
    << "    \"planDisplayName\": \"max\"\n  },\n  \"projects\": {\n";
  for (int p = 0; p < projects; ++p) {
    o << "    \"/home/user/src/project-" << p << "\": {\n      \"allowedTools\": [],\n"
      << "      \"history\": [\n";
    for (int h = 0; h < history; ++h) {
      o << "        {\n          \"display\": \"fix the failing test in module " << p << "." << h
        << " and explain the cause <a&b>\",\n          \"pastedContents\": {}\n        }"
        << (h + 1 < history ? ",\n" : "\n");
    }
    o << "      ],\n      \"mcpServers\": {},\n      \"hasTrustDialogAccepted\": true,\n"
      << "      \"lastCost\": 0.125,\n      \"lastDuration\": " << 1000 + p << "\n    }"
      << (p + 1 < projects ? ",\n" : "\n");
  }
  o << "  },\n  \"theme\": \"dark\",\n  \"userID\": \"bench\"\n}\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: bench <yav> <scratch> <results.md> [claude]\n");
    return 2;
  }
  const std::string yav = argv[1], scratch = argv[2], results = argv[3];
  const std::string claude = argc == 5 ? argv[4] : "";
  const int runs = 15;

  // 1,000 profiles for `ls`.
  const std::string lsHome = scratch + "/ls-home";
  mkdirs(lsHome + "/.claude");
  std::vector<std::string> files = {"/bin/cat"};
  for (int i = 0; i < 1000; ++i) {
    std::string name = "user" + std::to_string(i) + "@example.com";
    saveProfile(lsHome, name, i);
    files.push_back(lsHome + "/.yavhome/profiles/" + name + "/credentials.json");
    files.push_back(lsHome + "/.yavhome/profiles/" + name + "/account.json");
  }
  writeFile(lsHome + "/.claude/.credentials.json", credentials(7));
  writeFile(lsHome + "/.claude.json", bigConfig(4096, 7));

  // A 2 MB config and two profiles for `current` and switching.
  const std::string swHome = scratch + "/switch-home";
  mkdirs(swHome + "/.claude");
  saveProfile(swHome, "home", 1);
  saveProfile(swHome, "work", 2);
  const std::string config = bigConfig(2 * 1024 * 1024, 1);
  writeFile(swHome + "/.claude/.credentials.json", credentials(1));
  writeFile(swHome + "/.claude.json", config);
  mkdirs(swHome + "/.yavhome/backup");  // the one-time backup is not what we time

  const std::vector<std::string> lsEnv = {"HOME=" + lsHome, "PATH=/usr/bin:/bin", "TZ=UTC",
                                          "YAV_LANG=en"};
  const std::vector<std::string> swEnv = {"HOME=" + swHome, "PATH=/usr/bin:/bin", "TZ=UTC",
                                          "YAV_LANG=en"};
  const std::string copyDir = scratch + "/copy";
  mkdirs(copyDir);

  struct Row {
    std::string what, floorWhat;
    Measure yav, floor;
    double target;
    // The memory target is yav's own; a row whose time includes another
    // program's run measures that program's memory too.
    bool memory = true;
  };
  std::vector<Row> rows;
  rows.push_back({"`yav ls`, 1,000 profiles", "`cat` of the 2,000 profile files",
                  measure({{yav, "ls"}}, lsEnv, runs), measure({files}, lsEnv, runs), 2.0});
  rows.push_back({"`yav current`, 2 MB config", "`cp` of Claude Code's two files",
                  measure({{yav, "current"}}, swEnv, runs),
                  measure({{"/bin/cp", swHome + "/.claude/.credentials.json",
                            swHome + "/.claude.json", copyDir}},
                          swEnv, runs),
                  5.0});
  if (!claude.empty()) {
    // The live account is home: work runs in a session of its own, which
    // is prepared, run and finished each time.
    const std::string bin = scratch + "/bin";
    mkdirs(bin);
    if (symlink(claude.c_str(), (bin + "/claude").c_str()) != 0) return 1;
    std::vector<std::string> runEnv = swEnv;
    runEnv[1] = "PATH=" + bin + ":/usr/bin:/bin";
    runEnv.push_back("DISABLE_AUTOUPDATER=1");
    writeFile(swHome + "/.claude/settings.json", "{}\n");
    mkdirs(swHome + "/.claude/commands");
    // A session starts from what the person set up in the main config, which
    // yav reads once: the least that takes is that read and Claude Code's start.
    auto [session, start] = sideBySide(
        {{yav, "run", "work", "--version"}},
        {{"/bin/cat", swHome + "/.claude.json"}, {bin + "/claude", "--version"}}, runEnv, runs);
    rows.push_back({"`yav run <name> --version`, 2 MB config",
                    "`cat` of the config, then `claude --version`", session, start, 1.5, false});
  }
  rows.push_back({"`yav <name>` (a switch), 2 MB config", "`cp` of Claude Code's two files",
                  measure({{yav, "work"}, {yav, "home"}}, swEnv, runs),
                  measure({{"/bin/cp", swHome + "/.claude/.credentials.json",
                            swHome + "/.claude.json", copyDir}},
                          swEnv, runs),
                  5.0});
  // What Claude Code hands its status line after each message of a
  // subscriber's session: yav names the account and records its usage.
  const std::string status = scratch + "/status.json";
  writeFile(status,
            "{\"session_id\": \"4f0c2a9e-bench\", \"transcript_path\": \"/tmp/t.jsonl\", "
            "\"cwd\": \"/home/user/src/project\", \"model\": {\"id\": \"claude-opus\", "
            "\"display_name\": \"Opus\"}, \"workspace\": {\"current_dir\": "
            "\"/home/user/src/project\", \"project_dir\": \"/home/user/src/project\"}, "
            "\"version\": \"2.1.346\", \"cost\": {\"total_cost_usd\": 0.42}, "
            "\"rate_limits\": {\"five_hour\": {\"used_percentage\": 42, \"resets_at\": "
            "4102444800}, \"seven_day\": {\"used_percentage\": 13, \"resets_at\": "
            "\"2100-01-01T00:00:00Z\"}}}\n");
  rows.push_back({"`yav statusline`, 2 MB config", "`cat` of the same input",
                  measure({{yav, "statusline"}}, swEnv, runs, status),
                  measure({{"/bin/cat", status}}, swEnv, runs), 3.0});
  rows.push_back({"`yav --version`", "`/bin/true`", measure({{yav, "--version"}}, swEnv, runs),
                  measure({{"/bin/true"}}, swEnv, runs), 3.0});

  const double memLimitKiB = 16 * 1024 + 3.0 * static_cast<double>(config.size()) / 1024;
  std::ostringstream o;
  o << "# yav benchmark\n\n"
    << "Medians of " << runs << " runs each, wall time; peak resident memory is the largest "
    << "seen. Memory target: under " << static_cast<long>(memLimitKiB) << " KiB "
    << "(16 MB plus 3x the " << config.size() / 1024 << " KiB config).\n\n"
    << "| command | median | floor | floor median | ratio | target | yav peak memory |\n"
    << "|---|---|---|---|---|---|---|\n";
  bool ok = true;
  char buf[512];
  for (const Row& r : rows) {
    double ratio = r.yav.median / r.floor.median;
    bool met = ratio <= r.target && (!r.memory || r.yav.peakKiB < memLimitKiB);
    ok = ok && met;
    std::string memory = std::to_string(r.yav.peakKiB) + " KiB";
    if (!r.memory) memory += ", claude's included";
    std::snprintf(buf, sizeof buf, "| %s | %.2f ms | %s | %.2f ms | %.2fx | %.1fx%s | %s |\n",
                  r.what.c_str(), r.yav.median * 1e3, r.floorWhat.c_str(), r.floor.median * 1e3,
                  ratio, r.target, met ? "" : " (missed)", memory.c_str());
    o << buf;
  }

  // A big home: a config of 44.8 MB (4,000 projects with their history)
  // and 1,000 profiles. Every command is measured against the least its
  // work takes, side by side in one run.
  const std::string bigHome = scratch + "/big-home";
  mkdirs(bigHome + "/.claude");
  std::vector<std::string> bigProfiles;
  for (int i = 0; i < 1000; ++i) {
    std::string name = "user" + std::to_string(i) + "@example.com";
    saveProfile(bigHome, name, i);
    bigProfiles.push_back(bigHome + "/.yavhome/profiles/" + name + "/credentials.json");
    bigProfiles.push_back(bigHome + "/.yavhome/profiles/" + name + "/account.json");
  }
  const std::string bigConfigText = claudeCodeConfig(4000, 77, 1);
  const std::string bigCredentials = bigHome + "/.claude/.credentials.json";
  const std::string bigConfigPath = bigHome + "/.claude.json";
  writeFile(bigCredentials, credentials(1));
  writeFile(bigConfigPath, bigConfigText);
  mkdirs(bigHome + "/.yavhome/backup");
  std::vector<std::string> bigEnv = {"HOME=" + bigHome, "PATH=/usr/bin:/bin", "TZ=UTC",
                                     "YAV_LANG=en"};
  const int bigRuns = 7;
  const std::string first = "user1@example.com", second = "user2@example.com";
  // What a switch must do at least: copy Claude Code's two files and make
  // the copies durable.
  const Steps copyAndSync = {
      {"/bin/cp", bigCredentials, bigConfigPath, copyDir},
      {"/bin/sync", copyDir + "/.credentials.json", copyDir + "/.claude.json"}};
  std::vector<std::string> catProfiles = {"/bin/cat", bigConfigPath};
  catProfiles.insert(catProfiles.end(), bigProfiles.begin(), bigProfiles.end());
  // `current` and the status line name the account's profile, which they
  // find among all of them.
  std::vector<std::string> catLogin = catProfiles;
  catLogin.push_back(bigCredentials);

  struct BigRow {
    std::string what, floorWhat;
    std::pair<Measure, Measure> m;  // yav, floor
    double wallTarget, cpuTarget;
    bool memory = true;
  };
  std::vector<BigRow> big;
  {
    // The switch itself, in a home of two profiles: what a home of many
    // costs more shows in the rows below.
    const std::string pairHome = scratch + "/pair-home";
    mkdirs(pairHome + "/.claude");
    mkdirs(pairHome + "/.yavhome/backup");
    saveProfile(pairHome, "a", 1);
    saveProfile(pairHome, "b", 2);
    writeFile(pairHome + "/.claude/.credentials.json", credentials(1));
    writeFile(pairHome + "/.claude.json", bigConfigText);
    std::vector<std::string> pairEnv = bigEnv;
    pairEnv[0] = "HOME=" + pairHome;
    const Steps twoSwitches = {{yav, "b"}, {yav, "a"}};
    const Steps copyPair = {
        {"/bin/cp", pairHome + "/.claude/.credentials.json", pairHome + "/.claude.json", copyDir},
        copyAndSync[1]};
    Steps twoCopies = copyPair;
    twoCopies.insert(twoCopies.end(), copyPair.begin(), copyPair.end());
    big.push_back({"two switches, `yav b` then `yav a`, two profiles",
                   "`cp` + `sync` of the two files, twice",
                   sideBySide(twoSwitches, twoCopies, pairEnv, bigRuns), 1.5, 2.0});
  }
  big.push_back({"`yav ls`", "`cat` of the config and the 2,000 profile files",
                 sideBySide({{yav, "ls"}}, {catProfiles}, bigEnv, bigRuns), 2.0, 2.0});
  big.push_back({"`yav current`", "`cat` of Claude Code's two files and the profiles",
                 sideBySide({{yav, "current"}}, {catLogin}, bigEnv, bigRuns), 2.0, 2.0});
  // No account has figures, so each `next` moves on to another one: a
  // switch every time.
  {
    Steps readAndCopy = {catProfiles};
    readAndCopy.insert(readAndCopy.end(), copyAndSync.begin(), copyAndSync.end());
    big.push_back({"`yav next`",
                   "`cat` of the config and the profiles, `cp` + `sync` of the two files",
                   sideBySide({{yav, "next"}}, readAndCopy, bigEnv, bigRuns), 1.5, 2.0});
  }
  {
    // Put the first account back for the rows that follow.
    runOnce({yav, first}, bigEnv, "");
    Steps catStatus = {catLogin};
    catStatus[0].push_back(status);
    std::vector<double> wall[2], cpu[2];
    long peak[2] = {0, 0};
    for (int i = 0; i < bigRuns; ++i) {
      Sample y = runOnce({yav, "statusline"}, bigEnv, status);
      Sample f = runSteps(catStatus, bigEnv, "");
      wall[0].push_back(y.seconds), cpu[0].push_back(y.cpuSeconds);
      wall[1].push_back(f.seconds), cpu[1].push_back(f.cpuSeconds);
      peak[0] = std::max(peak[0], y.maxRssKiB), peak[1] = std::max(peak[1], f.maxRssKiB);
    }
    big.push_back(
        {"`yav statusline`",
         "`cat` of its input, Claude Code's two files and the profiles",
         {{median(wall[0]), median(cpu[0]), peak[0]}, {median(wall[1]), median(cpu[1]), peak[1]}},
         2.0,
         2.0});
  }
  if (!claude.empty()) {
    const std::string bin = scratch + "/bin";
    std::vector<std::string> runEnv = bigEnv;
    runEnv[1] = "PATH=" + bin + ":/usr/bin:/bin";
    runEnv.push_back("DISABLE_AUTOUPDATER=1");
    writeFile(bigHome + "/.claude/settings.json", "{}\n");
    // yav checks the config it carries over from, which `cat` does not: the
    // check's time is all the cpu target allows beyond the look commands'.
    big.push_back(
        {"`yav run <name> --version`", "`cat` of the config, then `claude --version`",
         sideBySide({{yav, "run", second, "--version"}},
                    {{"/bin/cat", bigConfigPath}, {bin + "/claude", "--version"}}, runEnv, bigRuns),
         2.0, 2.5, false});
  }
  const double bigMemLimitKiB = 16 * 1024 + static_cast<double>(bigConfigText.size()) / 1024;
  o << "\n## A big home\n\n"
    << "A config of " << text(bigConfigText.size() / 1e6) << " MB (4,000 projects with their "
    << "history) and 1,000 profiles. Each command and its floor run in turns, " << bigRuns
    << " times each; medians of wall and cpu time (user and system, children included). A "
    << "switch is to cost at most 1.5x the wall time and 2x the cpu time of copying Claude "
    << "Code's two files and flushing the copies; the other commands, no more than a small "
    << "multiple of the least their work takes. Memory target: under "
    << static_cast<long>(bigMemLimitKiB) << " KiB (the config plus 16 MB).\n\n"
    << "| command | wall | floor | floor wall | ratio | target | cpu | floor cpu | ratio | target "
       "| yav peak memory |\n"
    << "|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const BigRow& r : big) {
    const Measure& y = r.m.first;
    const Measure& f = r.m.second;
    double wallRatio = y.median / f.median, cpuRatio = y.cpuMedian / f.cpuMedian;
    bool memMet = !r.memory || y.peakKiB < bigMemLimitKiB;
    bool wallMet = wallRatio <= r.wallTarget, cpuMet = cpuRatio <= r.cpuTarget;
    ok = ok && memMet && wallMet && cpuMet;
    std::string memory = std::to_string(y.peakKiB) + " KiB";
    if (!r.memory) memory += ", claude's included";
    if (!memMet) memory += " (missed)";
    std::snprintf(buf, sizeof buf,
                  "| %s | %.1f ms | %s | %.1f ms | %.2fx | %.1fx%s | %.1f ms | %.1f ms | %.2fx | "
                  "%.1fx%s | %s |\n",
                  r.what.c_str(), y.median * 1e3, r.floorWhat.c_str(), f.median * 1e3, wallRatio,
                  r.wallTarget, wallMet ? "" : " (missed)", y.cpuMedian * 1e3, f.cpuMedian * 1e3,
                  cpuRatio, r.cpuTarget, cpuMet ? "" : " (missed)", memory.c_str());
    o << buf;
  }

  writeFile(results, o.str());
  std::fputs(o.str().c_str(), stdout);
  return ok ? 0 : 1;
}
