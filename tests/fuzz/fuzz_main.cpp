// The libFuzzer entry point; YAV_FUZZ_TARGET names the property to check.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const yavfuzz::Target* target = [] {
    for (const auto& t : yavfuzz::targets()) {
      if (std::strcmp(t.name, YAV_FUZZ_TARGET) == 0) return &t;
    }
    return static_cast<const yavfuzz::Target*>(nullptr);
  }();
  if (target == nullptr) __builtin_trap();
  target->check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
