// Every dialog created by the system's dialog manager from the built module,
// as the host creates them: the child windows that come out, in order, with
// their classes, visibility, enabled state, texts and spin buddies.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cwctype>

#include "tests/dialogs/control_kinds.h"
#include "tests/dialogs/module_resources.h"

namespace dezariz::test {
namespace {

INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  return children;
}

class DialogWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The host registers these before it creates a dialog that holds one.
    INITCOMMONCONTROLSEX classes{sizeof classes,
                                 ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_DATE_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&classes));
  }
};

TEST_F(DialogWindows, EveryDialogCreatesItsControls) {
  HMODULE module = DialogModule();
  ASSERT_NE(module, nullptr);
  for (const ExpectedDialog& want : AllExpectedDialogs()) {
    SCOPED_TRACE("dialog " + std::to_string(want.id));
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(want.id), nullptr, QuietDialog, 0);
    if (dialog == nullptr) {
      ADD_FAILURE() << "CreateDialogParamW failed, error " << GetLastError();
      continue;
    }
    EXPECT_EQ(Utf8(WindowText(dialog)), Utf8(want.caption));
    const std::vector<HWND> children = Children(dialog);
    EXPECT_EQ(children.size(), want.controls.size()) << "child windows";
    for (std::size_t i = 0; i < children.size() && i < want.controls.size(); ++i) {
      const ExpectedControl& w = want.controls[i];
      HWND child = children[i];
      SCOPED_TRACE("control " + std::to_string(i + 1) + " (" + std::to_string(w.id) + ", " + w.kind + ")");
      EXPECT_EQ(GetDlgCtrlID(child), w.id);
      const auto styles = ExpectedStyles(want.id, w);
      if (!styles) continue;  // reported by the resource suite
      EXPECT_EQ(Utf8(Upper(ClassOf(child))), Utf8(styles->className));
      const LONG style = GetWindowLongW(child, GWL_STYLE);
      EXPECT_EQ((style & WS_VISIBLE) != 0, (styles->style & WS_VISIBLE) != 0) << "visible";
      EXPECT_EQ(IsWindowEnabled(child) != FALSE, (styles->style & WS_DISABLED) == 0) << "enabled";

      const std::wstring cls = Upper(ClassOf(child));
      const std::wstring text = WindowText(child);
      if (cls == L"SYSDATETIMEPICK32") {
        // The picker answers with the time it shows, not its template text.
      } else if (w.text == nullptr) {
        EXPECT_GE(text.size(), 60u) << "a note of several sentences";
      } else {
        EXPECT_EQ(Utf8(text), Utf8(w.text));
      }

      if (cls == L"MSCTLS_UPDOWN32") {
        // Each spin takes the control just before it as its buddy.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(child, UDM_GETBUDDY, 0, 0)), children[i - 1])
            << "buddy of spin " << w.id;
        EXPECT_EQ(Upper(ClassOf(children[i - 1])), L"EDIT") << "spin " << w.id << " follows no edit";
      }
    }
    DestroyWindow(dialog);
  }
}

}  // namespace
}  // namespace dezariz::test
