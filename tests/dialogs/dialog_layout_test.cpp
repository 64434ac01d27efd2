// The layout rules, first on small made-up dialogs that each break one rule,
// then on every dialog of the built module.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/dialogs/dialog_layout.h"
#include "tests/dialogs/module_resources.h"

namespace dezariz::test {
namespace {

// Builds a control in memory, as if it had been parsed from a template. The class is given by
// name, not by ordinal. Coordinates come in as int so that the tables need no casts, then are
// narrowed to the 16-bit width a template stores.
TemplateControl Make(const wchar_t* cls, DWORD style, std::uint32_t id, const wchar_t* text, int x, int y, int cx,
                     int cy) {
  TemplateControl c;
  c.windowClass.name = cls;
  c.style = WS_CHILD | WS_VISIBLE | style;
  c.id = id;
  c.text.name = text;
  c.x = static_cast<std::int16_t>(x);
  c.y = static_cast<std::int16_t>(y);
  c.cx = static_cast<std::int16_t>(cx);
  c.cy = static_cast<std::int16_t>(cy);
  return c;
}
// SS_LEFT is zero, so WS_GROUP is the only bit added here. The default height of 8 units is room
// for one line of text, which the case with two lines of text relies on.
TemplateControl Label(std::uint32_t id, const wchar_t* text, int x, int y, int cx, int cy = 8) {
  return Make(L"Static", SS_LEFT | WS_GROUP, id, text, x, y, cx, cy);
}
TemplateControl Button(std::uint32_t id, const wchar_t* text, int x, int y, int cx, int cy = 14) {
  return Make(L"Button", BS_PUSHBUTTON | WS_TABSTOP, id, text, x, y, cx, cy);
}
TemplateControl Edit(std::uint32_t id, int x, int y, int cx, int cy = 14) {
  return Make(L"Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, id, L"", x, y, cx, cy);
}
TemplateControl List(std::uint32_t id, int x, int y, int cx, int cy = 80) {
  return Make(L"ListBox", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, id, L"", x, y, cx, cy);
}
// UDS_AUTOBUDDY makes the control before it in order its buddy, so a Spin has to follow its Edit
// directly in a control list. It has no WS_TABSTOP, since the edit takes the focus.
TemplateControl Spin(std::uint32_t id, int x, int y, int cy = 14) {
  return Make(L"msctls_updown32", UDS_AUTOBUDDY | UDS_ARROWKEYS, id, L"", x, y, 10, cy);
}

// One made-up dialog and the violations it must give. An empty expected list means that the layout
// has to pass.
struct Case {
  const char* name;
  std::uint16_t dialog;
  std::vector<TemplateControl> controls;
  std::vector<const char*> expected;  // a fragment of each violation, in report order
};

TEST(DialogLayout, RulesFindEachFault) {
  // The box covers x 7 to 127 and y 40 to 80, and the radio button below lies inside it at y 52 to
  // 62. The caption case moves a radio button up to y 42, where it is still contained but meets
  // the caption.
  const TemplateControl group = Make(L"Button", BS_GROUPBOX, 50, L"Units", 7, 40, 120, 40);
  const TemplateControl radio = Make(L"Button", BS_AUTORADIOBUTTON | WS_GROUP, 51, L"Millimeters", 14, 52, 80, 10);
  // Sizes are chosen against a dialog of 250 x 250: a button at x 210, 50 wide, ends at 260 and so
  // lies outside. The printer button has 28 characters without its ampersand, 112 units at 4 each,
  // and the expected 120 leaves 8 more for the button itself. The 43 characters of the label need
  // 172 units, hence two lines at a width of 100.
  const Case cases[] = {
      {"a sound layout",
       1,
       {Label(10, L"&Name:", 7, 7, 40), Edit(11, 50, 5, 100), Spin(12, 150, 5), Label(13, L"Co&lours", 140, 22, 60),
        List(14, 140, 32, 100, 60), group, radio, Button(15, L"OK", 190, 100, 50)},
       {}},
      {"a control past the right edge", 1, {Button(15, L"OK", 210, 100, 50)}, {"lies outside the dialog"}},
      {"two buttons on one place",
       1,
       {Button(15, L"OK", 100, 100, 50), Button(16, L"Cancel", 140, 100, 50)},
       {"control 15 (button) (100, 100, 50 x 14) overlaps control 16 (button)"}},
      {"a radio button over the group box caption",
       1,
       {group, Make(L"Button", BS_AUTORADIOBUTTON, 51, L"Inches", 14, 42, 60, 10)},
       {"overlaps control 51"}},
      {"the shared colour correction place",
       12200,
       {Label(12208, L"Color", 7, 92, 160), List(12209, 7, 102, 160), Label(12210, L"RGB", 7, 92, 160),
        List(12211, 7, 102, 160)},
       {}},
      {"the same controls where nothing is shared",
       12500,
       {Label(12208, L"Color", 7, 92, 160), List(12209, 7, 102, 160), Label(12210, L"RGB", 7, 92, 160),
        List(12211, 7, 102, 160)},
       {"control 12208 (label) (7, 92, 160 x 8) overlaps control 12210 (label)",
        "control 12209 (list box) (7, 102, 160 x 80) overlaps control 12211 (list box)"}},
      {"a label below the edit it names",
       1,
       {Edit(11, 7, 7, 100), Label(10, L"Name:", 7, 50, 40), Edit(12, 7, 34, 100)},
       {"control 10 (label) (7, 50, 40 x 8) is neither beside nor just above control 12 (edit)"}},
      {"a mnemonic on a label that names nothing",
       1,
       {Label(10, L"&Options", 7, 7, 60), Button(15, L"Set", 7, 20, 50)},
       {"has a mnemonic"}},
      {"a button too narrow for its text",
       1,
       {Button(15, L"&Get Information from Printer", 7, 7, 100)},
       {"needs 120 units of width on one line, has 100"}},
      {"a label with one line for two lines of text",
       1,
       {Label(10, L"The quick brown fox jumps over the lazy dog", 7, 7, 100)},
       {"needs 2 lines, room for 1"}},
      {"a button of unusual height", 1, {Button(15, L"OK", 7, 7, 50, 20)}, {"is 20 units high"}},
      {"a spin away from its edit", 1, {Edit(11, 7, 7, 40), Spin(12, 60, 7)}, {"is not attached"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogTemplate d;
    // The number matters to the rules: the same four controls pass in dialog 12200 and give two
    // overlaps in 12500.
    d.resourceId = c.dialog;
    d.cx = 250;
    d.cy = 250;
    d.controls = c.controls;
    const std::vector<std::string> found = CheckDialogLayout(d);
    std::string all;
    for (const std::string& v : found) all += "\n  " + v;
    // Must stay an ASSERT: the loop below indexes expected by the position in found, and would
    // read past its end if there were more violations than expected.
    ASSERT_EQ(found.size(), c.expected.size()) << all;
    for (std::size_t i = 0; i < found.size(); ++i)
      EXPECT_NE(found[i].find(c.expected[i]), std::string::npos) << found[i];
  }
}

TEST(DialogLayout, EveryDialogOfTheModulePasses) {
  HMODULE module = DialogModule();
  ASSERT_NE(module, nullptr);
  std::vector<std::uint16_t> ids = ResourceIds(module, RT_DIALOG);
  std::sort(ids.begin(), ids.end());
  // Without this a module with no dialogs would pass, as the loop would have nothing to check.
  ASSERT_FALSE(ids.empty());
  std::vector<std::string> violations;
  for (std::uint16_t id : ids) {
    std::string error;
    const auto t = LoadDialogTemplate(module, id, &error);
    // A template that can't be loaded counts as a violation too, so one bad dialog doesn't hide
    // the findings in the others.
    if (!t) {
      violations.push_back("dialog " + std::to_string(id) + ": " + error);
      continue;
    }
    for (std::string& v : CheckDialogLayout(*t)) violations.push_back(std::move(v));
  }
  std::string report;
  for (const std::string& v : violations) report += "\n  " + v;
  EXPECT_TRUE(violations.empty()) << violations.size() << " layout violations in " << ids.size()
                                  << " dialogs:" << report;
}

}  // namespace
}  // namespace dezariz::test
