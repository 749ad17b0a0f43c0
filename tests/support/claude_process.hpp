// A process that looks like a running Claude Code to yav (Linux only): a
// copy of sleep named claude, with a HOME of the test's choosing and nothing
// else in its environment.
#pragma once

#include <sys/types.h>

#include <string>

namespace yavtest {

class ClaudeProcess {
 public:
  // Puts the copy in the folder bin and starts it; pid() is 0 when that
  // failed. It is killed when this goes.
  ClaudeProcess(const std::string& bin, const std::string& home);
  ~ClaudeProcess();
  ClaudeProcess(const ClaudeProcess&) = delete;
  ClaudeProcess& operator=(const ClaudeProcess&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

}  // namespace yavtest
