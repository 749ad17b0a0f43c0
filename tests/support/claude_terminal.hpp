// The real interactive Claude Code in a terminal of its own (Linux only): a
// tmux server on a socket in a scratch folder, whose one pane runs Claude
// Code inside yav_messages_api, a loopback stand-in for the Messages API in
// a network namespace that only the two share. The test types into the pane
// with send-keys, reads it with capture-pane, and reads from the stand-in's
// log which token each request carried.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace yavtest {

// One request as the stand-in logged it.
struct ApiRequest {
  std::string method;
  std::string path;
  bool stream = false;
  std::string token;  // "-" when none came
};

// Asks ready every tenth of a second until it says yes, for up to limit;
// false when it never did.
bool pollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit);

class ClaudeTerminal {
 public:
  // Keeps its socket, log and figures in folder, which must exist.
  explicit ClaudeTerminal(const std::string& folder);
  // Ends the tmux server and waits until Claude Code is gone.
  ~ClaudeTerminal();
  ClaudeTerminal(const ClaudeTerminal&) = delete;
  ClaudeTerminal& operator=(const ClaudeTerminal&) = delete;

  // Why this machine cannot run one ("" when it can): no tmux, or no
  // network namespace to be had.
  static std::string missing();

  // Starts command (the real claude, or what runs it) in cwd with exactly
  // env as its environment, and waits for Claude Code's prompt. "" when
  // that worked, else what went wrong, with the screen.
  std::string start(const std::vector<std::string>& command, const std::string& cwd,
                    const std::map<std::string, std::string>& env);

  // What the pane shows now.
  std::string screen() const;
  // Polls the screen until ready says yes, for up to limit; the last
  // screen read goes into last either way.
  bool waitForScreen(const std::function<bool(const std::string&)>& ready,
                     std::chrono::milliseconds limit, std::string& last) const;
  // Types text at the prompt, waits until the prompt shows it, and presses
  // Enter. False when the text never showed.
  bool enter(const std::string& text, std::string& last) const;
  // Runs command in Claude Code's shell mode, as `! command` typed.
  bool enterShell(const std::string& command, std::string& last) const;

  // The figures the stand-in reports for a token from now on: the 5-hour
  // and the weekly utilization as fractions. "*" is every other token.
  void setFigures(const std::string& token, double fiveHour, double sevenDay);
  // From now on the token's requests are refused at its 5-hour limit.
  void setAtLimit(const std::string& token, double sevenDay);
  std::vector<ApiRequest> requests() const;

 private:
  bool tmux(const std::vector<std::string>& args, std::string* out = nullptr) const;
  void writeFigures(const std::string& token, double fiveHour, double sevenDay,
                    const std::string& more);

  std::string folder_, socket_, log_, figures_;
  std::map<std::string, std::string> figureLines_;
  pid_t pane_ = 0;
};

}  // namespace yavtest
