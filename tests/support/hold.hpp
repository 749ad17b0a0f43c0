// Another program holding a file open for a while, as an editor, a virus
// scanner or a backup tool does. On Windows the hold shares the file with
// no one, so every other open of it fails meanwhile; under POSIX it is an
// exclusive flock, which binds only programs that ask for one.
#pragma once

#include <string>

#include "support/background.hpp"
#include "support/support.hpp"

namespace yavtest {

// The yav_hold program built beside the test binary.
std::string holdProgram();

class HeldFile {
 public:
  // Starts holding path for the given time and returns once the hold has
  // begun, or the program could not hold it (began() tells). A hold that
  // lets others read keeps them from replacing or deleting the file only.
  // program is the yav_hold program, or a copy of it (a running program
  // of some other name).
  enum class Share { None, Read };
  HeldFile(const std::string& path, int milliseconds, Share share = Share::None,
           const std::string& program = holdProgram());
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool began() const { return report_ == "held"; }
  // What the program reported: "held", "failed <error code>", or "" when it
  // did not report within a minute.
  const std::string& report() const { return report_; }
  // Waits for the hold to end and gives what the program did.
  const RunResult& wait() { return program_.wait(); }

 private:
  TempDir scratch_;
  std::string reportFile_;
  Background program_;
  std::string report_;
};

}  // namespace yavtest
