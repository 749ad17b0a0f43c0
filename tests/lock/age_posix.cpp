#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include "lock/age.hpp"

namespace yavtest {

void backdate(const std::string& path, int seconds) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec -= seconds;
  struct timespec times[2] = {now, now};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) ADD_FAILURE() << "cannot age " << path;
}

}  // namespace yavtest
