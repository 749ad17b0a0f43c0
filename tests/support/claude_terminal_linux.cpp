#include "support/claude_terminal.hpp"

#include <signal.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "process/process.hpp"
#include "support/background.hpp"
#include "support/support.hpp"

namespace yavtest {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPoll = 100ms;

std::string tmuxProgram() {
  auto [path, err] = yav::process::findProgram("tmux");
  return err ? "" : path;
}

bool alive(pid_t pid) {
  return pid > 0 && ::kill(pid, 0) == 0;
}

// The prompt line, which starts with Claude Code's prompt mark, or with "!"
// in its shell mode.
std::string promptLine(const std::string& screen) {
  std::istringstream lines(screen);
  std::string line, prompt;
  while (std::getline(lines, line)) {
    // The last one: what was typed before stays above as a line like it.
    if (line.rfind("\u276f", 0) == 0 || line.rfind("!", 0) == 0) prompt = line;
  }
  return prompt;
}

}  // namespace

bool pollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  for (Clock::time_point end = Clock::now() + limit;;) {
    if (ready()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

ClaudeTerminal::ClaudeTerminal(const std::string& folder)
    : folder_(folder),
      socket_(folder + "/tmux.sock"),
      log_(folder + "/requests.log"),
      figures_(folder + "/figures") {
  writeFile(log_, "");
  writeFile(figures_, "");
}

ClaudeTerminal::~ClaudeTerminal() {
  (void)tmux({"kill-server"});
  // The stand-in takes Claude Code with it; what is left after a while is
  // ended outright, so that nothing runs on in a home about to go.
  if (!pollUntil([this] { return !alive(pane_); }, 10s)) killNow(pane_);
}

std::string ClaudeTerminal::missing() {
  if (tmuxProgram().empty()) return "tmux is not on PATH (scripts/deps.sh test installs it)";
  TempDir probe;
  RunOptions opts;
  opts.args = {probe.at("log"), probe.at("figures"), "--", "/bin/true"};
  RunResult r = runProgram(builtProgram("yav_messages_api"), opts);
  if (r.status != 0) return "no network namespace of its own for Claude Code here: " + r.err;
  return "";
}

bool ClaudeTerminal::tmux(const std::vector<std::string>& args, std::string* out) const {
  RunOptions opts;
  opts.args = {"-S", socket_, "-f", "/dev/null"};
  opts.args.insert(opts.args.end(), args.begin(), args.end());
  RunResult r = runProgram(tmuxProgram(), opts);
  if (out != nullptr) *out = r.out;
  return r.status == 0;
}

std::string ClaudeTerminal::start(const std::vector<std::string>& command, const std::string& cwd,
                                  const std::map<std::string, std::string>& env) {
  // Run by argument vector, not through a shell, so no path needs quoting;
  // env -i keeps the tmux server's own environment out of Claude Code's.
  std::vector<std::string> args = {"new-session", "-d", "-s", "claude", "-x",  "200", "-y",
                                   "50",          "-c", cwd,  "--",     "env", "-i"};
  for (const auto& [name, value] : env) args.push_back(name + "=" + value);
  for (const std::string& a :
       {builtProgram("yav_messages_api"), log_, figures_, std::string("--")}) {
    args.push_back(a);
  }
  args.insert(args.end(), command.begin(), command.end());
  if (!tmux(args)) return "tmux could not start a session on " + socket_;
  std::string pid;
  if (tmux({"display-message", "-p", "-t", "claude", "#{pane_pid}"}, &pid)) {
    pane_ = static_cast<pid_t>(std::stol("0" + pid));
  }
  std::string last;
  // A first start on a slow machine takes many seconds.
  if (!waitForScreen([](const std::string& s) { return !promptLine(s).empty(); }, 90s, last)) {
    return "Claude Code showed no prompt:\n" + last;
  }
  return "";
}

std::string ClaudeTerminal::screen() const {
  std::string out;
  (void)tmux({"capture-pane", "-p", "-t", "claude"}, &out);
  return out;
}

bool ClaudeTerminal::waitForScreen(const std::function<bool(const std::string&)>& ready,
                                   std::chrono::milliseconds limit, std::string& last) const {
  return pollUntil([&] { return ready(last = screen()); }, limit);
}

bool ClaudeTerminal::enter(const std::string& text, std::string& last) const {
  // Keys sent in one go with Enter read as a paste, which Claude Code
  // leaves in the prompt; so Enter goes once the text is there.
  if (!tmux({"send-keys", "-t", "claude", "-l", text})) return false;
  auto shown = [&](const std::string& s) { return promptLine(s).find(text) != std::string::npos; };
  if (!waitForScreen(shown, 30s, last)) return false;
  return tmux({"send-keys", "-t", "claude", "Enter"});
}

bool ClaudeTerminal::enterShell(const std::string& command, std::string& last) const {
  // "!" switches the mode only as a key of its own at an empty prompt.
  if (!tmux({"send-keys", "-t", "claude", "-l", "!"})) return false;
  auto shellMode = [](const std::string& s) { return promptLine(s).rfind("!", 0) == 0; };
  return waitForScreen(shellMode, 30s, last) && enter(command, last);
}

void ClaudeTerminal::setFigures(const std::string& token, double fiveHour, double sevenDay) {
  writeFigures(token, fiveHour, sevenDay, "");
}

void ClaudeTerminal::setAtLimit(const std::string& token, double sevenDay) {
  writeFigures(token, 1.0, sevenDay, " limit");
}

void ClaudeTerminal::writeFigures(const std::string& token, double fiveHour, double sevenDay,
                                  const std::string& more) {
  char line[256];
  std::snprintf(line, sizeof line, "%s %.4f %.4f%s\n", token.c_str(), fiveHour, sevenDay,
                more.c_str());
  figureLines_[token] = line;
  std::string all;
  for (const auto& [who, text] : figureLines_) all += text;
  // The stand-in reads the file for each request: it must never see half.
  writeFile(figures_ + ".new", all);
  std::rename((figures_ + ".new").c_str(), figures_.c_str());
}

std::vector<ApiRequest> ClaudeTerminal::requests() const {
  std::vector<ApiRequest> out;
  std::istringstream lines(readFile(log_));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    ApiRequest r;
    std::string kind;
    std::getline(fields, r.method, '\t');
    std::getline(fields, r.path, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, r.token, '\t');
    r.stream = kind == "stream";
    out.push_back(r);
  }
  return out;
}

}  // namespace yavtest
