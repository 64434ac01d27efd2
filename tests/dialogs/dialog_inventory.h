// The expected dialog inventory, transcribed by hand so that the compiled
// templates can be compared with it control by control.
#pragma once

#include <cstdint>
#include <vector>

namespace dezariz::test {

struct ExpectedControl {
  std::uint16_t id;
  const char* kind;     // a kind name of the control kind table, e.g. "label", "spin, sets number"
  const wchar_t* text;  // the exact text; nullptr for a described note (checked non-empty)
};

struct ExpectedDialog {
  std::uint16_t id;
  bool extended;  // DIALOGEX
  const wchar_t* caption;
  std::int16_t x, y, cx, cy;
  const char* style;  // "shell font", "plain", "context help" or "visible"
  bool extendedHelp;  // WS_EX_CONTEXTHELP
  std::uint16_t pointSize;
  std::uint16_t weight;   // extended templates only
  std::uint8_t charset;   // extended templates only
  std::vector<ExpectedControl> controls;  // in template order
};

// The twelve property pages.
std::vector<ExpectedDialog> PageDialogs();
// The other 23 dialogs.
std::vector<ExpectedDialog> SecondaryDialogs();

}  // namespace dezariz::test
