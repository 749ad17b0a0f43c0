#include "support/hold.hpp"

#include <chrono>
#include <thread>

namespace yavtest {

std::string holdProgram() {
  return builtProgram("yav_hold");
}

HeldFile::HeldFile(const std::string& path, int milliseconds, Share share,
                   const std::string& program)
    : reportFile_(scratch_.at("report")),
      program_(
          program,
          {share == Share::Read
               ? std::vector<std::string>{path, std::to_string(milliseconds), reportFile_, "read"}
               : std::vector<std::string>{path, std::to_string(milliseconds), reportFile_},
           {},
           "",
           {}}) {
  // The program's own output comes only when it ends; the report file
  // appears while it still holds the file. Under Wine a program can take
  // seconds to start on a busy machine, and a file renamed into place can
  // be seen a moment before it can be read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while ((report_ = readFile(reportFile_)).empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace yavtest
