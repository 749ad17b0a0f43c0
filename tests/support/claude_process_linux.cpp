#include "support/claude_process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "support/support.hpp"

namespace yavtest {

ClaudeProcess::ClaudeProcess(const std::string& bin, const std::string& home) {
  makeDirs(bin);
  std::string copy = bin + "/claude";
  writeFile(copy, readFile("/bin/sleep"));
  ::chmod(copy.c_str(), 0755);
  char* argv[] = {copy.data(), const_cast<char*>("60"), nullptr};
  std::string homeVar = "HOME=" + home;
  char* env[] = {homeVar.data(), nullptr};
  if (::posix_spawn(&pid_, copy.c_str(), nullptr, nullptr, argv, env) != 0) pid_ = 0;
  // Until exec has happened, the child still shows our own name, and for a
  // moment after its name changes, exec has yet to lay out its environment.
  const std::string proc = "/proc/" + std::to_string(pid_);
  for (int i = 0; i < 200 && pid_ != 0; ++i) {
    if (readFile(proc + "/comm") == "claude\n" && !readFile(proc + "/environ").empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ClaudeProcess::~ClaudeProcess() {
  if (pid_ == 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace yavtest
