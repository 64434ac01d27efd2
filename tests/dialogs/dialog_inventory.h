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
  std::uint16_t weight;                   // extended templates only
  std::uint8_t charset;                   // extended templates only
  std::vector<ExpectedControl> controls;  // in template order
};

// One row of the dialog inventory: every dialog the module carries, with the
// number of controls that its control table lists, so that each transcribed
// table can be held against the inventory's count.
struct InventoryEntry {
  std::uint16_t id;
  std::uint16_t controlCount;
  bool page;  // one of the twelve property pages
};
const std::vector<InventoryEntry>& Inventory();

// The twelve property pages.
std::vector<ExpectedDialog> PageDialogs();
// The other 23 dialogs.
std::vector<ExpectedDialog> SecondaryDialogs();

}  // namespace dezariz::test
