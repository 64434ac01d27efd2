// The hosted spooler stand-in's fake printers, for tests. A FakePrinter's
// address is the printer handle the test hands to the module.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace dezariz::platform::hosted {

struct FakePrinter {
  std::map<std::string, std::vector<std::uint8_t>> values;
  // Wine answers a missing value with the passed buffer size as the needed
  // size; off, the needed size is left as the caller set it.
  bool missingReportsBufferSize = true;
  std::vector<std::string> reads;  // value names, in the order they were asked for

  template <typename T>
  void Set(const std::string& name, T value) {
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    values[name] = bytes;
  }
};

}  // namespace dezariz::platform::hosted
