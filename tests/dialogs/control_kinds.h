// The control kinds: for each kind name of the expected tables, the class and
// the exact window styles that the compiled template must hold, with the
// per-control exceptions applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/dialogs/dialog_inventory.h"

namespace dezariz::test {

struct ControlExpectation {
  std::wstring className;  // upper case, as ClassNameOf yields it
  std::uint32_t style;     // complete: WS_CHILD, and WS_VISIBLE unless hidden
  std::uint32_t exStyle;
};

// nullopt for a kind name that the table does not know.
std::optional<ControlExpectation> ExpectedStyles(std::uint16_t dialogId, const ExpectedControl& control);

// The window styles of a dialog style name ("shell font", "plain",
// "context help", "visible"); nullopt for an unknown name.
std::optional<std::uint32_t> DialogStyle(const char* styleName);

}  // namespace dezariz::test
