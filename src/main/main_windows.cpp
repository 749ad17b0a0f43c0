#include <windows.h>

#include <string>
#include <vector>

#include "base/win.hpp"
#include "cli/app.hpp"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(yav::win::narrow(argv[i]));
  return yav::cli::main(args, "v" YAV_VERSION);
}
