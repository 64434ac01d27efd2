// Where the host finds a model's installed options (requests 605, 1002 and
// 1003): the catalogue holds one per model, the auto-configuration reads it.
#pragma once

#include <cstdint>

namespace dezariz {

struct OptionSource {
  std::uint16_t interfaceValue;
  const char* libraryFileName;
  const char* objectId;  // the model's identification object, dotted decimal
  const char* extraText;
};

}  // namespace dezariz
