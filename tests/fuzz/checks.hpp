// Properties that must hold for any input, shared by the libFuzzer targets
// and the replay of the committed corpus in the ordinary test run. A broken
// property aborts with a message, which both harnesses report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yavfuzz {

struct Target {
  const char* name;
  void (*check)(std::string_view input);
};

// Every target, by the name of its corpus folder.
const std::vector<Target>& targets();

void checkJson(std::string_view input);
void checkLayout(std::string_view input);
void checkAccount(std::string_view input);
void checkToken(std::string_view input);
void checkSettings(std::string_view input);
void checkText(std::string_view input);

}  // namespace yavfuzz
