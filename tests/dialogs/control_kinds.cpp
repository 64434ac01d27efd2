/*
 * Turns the kind name of an expected control into a window class and the exact styles its compiled
 * template must hold. ExpectedStyles finds the row of the name in one table, starts from its
 * styles and then applies the rows of a second table that match the control, the dialog and, where
 * given, the text. DialogStyle does a similar lookup for a whole dialog, without exceptions. Both
 * search constant tables front to back by exact name, keep no state and give nullopt for a name
 * they do not find.
 */
#include "tests/dialogs/control_kinds.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>

namespace dezariz::test {
namespace {

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kHidden = WS_CHILD;

// The styles are complete, not a minimum, so a hidden or disabled variant needs a row of its own.
struct Kind {
  const char* name;
  const wchar_t* className;
  DWORD style;
};

// The search stops at the first match, so a name must occur once. SS_LEFT, BS_PUSHBUTTON and
// ES_LEFT are zero and add no bits; they just spell out the type.
constexpr Kind kKinds[] = {
    {"label", L"STATIC", kShown | SS_LEFT | WS_GROUP},
    {"label, hidden", L"STATIC", kHidden | SS_LEFT | WS_GROUP},
    {"centred label", L"STATIC", kShown | SS_CENTER | WS_GROUP},
    {"right-aligned label", L"STATIC", kShown | SS_RIGHT | WS_GROUP},
    {"icon", L"STATIC", kShown | SS_ICON},
    {"picture", L"STATIC", kShown | SS_BITMAP | SS_CENTERIMAGE},
    {"clickable picture", L"STATIC", kShown | SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY},
    {"real-size picture", L"STATIC", kShown | SS_BITMAP | SS_REALSIZEIMAGE},
    {"line", L"STATIC", kShown | SS_BLACKRECT | SS_SUNKEN | WS_GROUP},
    {"note frame", L"STATIC", kShown | SS_LEFT | SS_CENTERIMAGE | SS_SUNKEN},
    {"frame", L"STATIC", kShown | SS_BLACKFRAME},
    {"swatch, hidden, disabled", L"STATIC", kHidden | SS_BLACKFRAME | WS_DISABLED},
    {"button", L"BUTTON", kShown | BS_PUSHBUTTON | WS_TABSTOP},
    {"button, two-line text", L"BUTTON", kShown | BS_PUSHBUTTON | BS_MULTILINE | WS_TABSTOP},
    {"button, hidden", L"BUTTON", kHidden | BS_PUSHBUTTON | WS_TABSTOP},
    {"default button", L"BUTTON", kShown | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"check box", L"BUTTON", kShown | BS_AUTOCHECKBOX | WS_TABSTOP},
    {"group box", L"BUTTON", kShown | BS_GROUPBOX},
    {"radio", L"BUTTON", kShown | BS_AUTORADIOBUTTON},
    {"radio, first", L"BUTTON", kShown | BS_AUTORADIOBUTTON | WS_GROUP},
    {"radio, hidden", L"BUTTON", kHidden | BS_AUTORADIOBUTTON},
    {"edit", L"EDIT", kShown | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"edit, no scrolling", L"EDIT", kShown | ES_LEFT | WS_BORDER | WS_TABSTOP},
    {"masked edit", L"EDIT", kShown | ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP},
    {"masked digits edit", L"EDIT",
     kShown | ES_LEFT | ES_AUTOHSCROLL | ES_PASSWORD | ES_NUMBER | WS_BORDER | WS_TABSTOP},
    {"digits edit", L"EDIT", kShown | ES_LEFT | ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP},
    {"right-aligned edit", L"EDIT", kShown | ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"read-only edit", L"EDIT", kShown | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER},
    {"read-only edit, no border", L"EDIT", kShown | ES_READONLY | ES_AUTOHSCROLL},
    {"read-only text view", L"EDIT", kShown | ES_MULTILINE | ES_READONLY | ES_WANTRETURN | WS_VSCROLL | WS_BORDER},
    {"list", L"COMBOBOX", kShown | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"owner-drawn list", L"COMBOBOX",
     kShown | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP},
    {"editable list", L"COMBOBOX", kShown | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
    {"list box", L"LISTBOX", kShown | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"list box, hidden", L"LISTBOX", kHidden | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"list box with tab stops", L"LISTBOX",
     kShown | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"spin", L"MSCTLS_UPDOWN32", kShown | UDS_AUTOBUDDY | UDS_ARROWKEYS},
    {"spin, sets number", L"MSCTLS_UPDOWN32", kShown | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_SETBUDDYINT},
    {"slider", L"MSCTLS_TRACKBAR32", kShown | TBS_AUTOTICKS | WS_TABSTOP},
    {"time picker", L"SYSDATETIMEPICK32", kShown | DTS_TIMEFORMAT | WS_GROUP | WS_TABSTOP},
};

// Where one control (or every control of a kind in one dialog) departs from
// its kind's styles. Zero for control or dialog means any; a text, when
// given, must match as well.
struct Exception {
  // Compared in full, so a row for "label" leaves "label, hidden" alone.
  const char* kind;
  std::uint16_t control;
  std::uint16_t dialog;
  DWORD add;
  DWORD remove;
  // These bits can be added but not removed, as a kind starts with no extended styles.
  DWORD exStyle;
  const wchar_t* text;
};

// Unlike the kinds, these rows do not exclude one another: each row that matches is applied, in
// this order. The two rows for control 10112 name their dialogs, so the same id elsewhere keeps
// the styles of a plain read-only edit.
constexpr Exception kExceptions[] = {
    {"label", 10601, 0, 0, WS_GROUP, 0, nullptr},
    {"label", 10602, 0, 0, WS_GROUP, 0, nullptr},
    {"label", 10607, 0, 0, WS_GROUP, 0, nullptr},
    {"label", 10932, 0, 0, WS_GROUP, 0, nullptr},
    {"label", 12804, 0, 0, WS_GROUP, 0, nullptr},
    {"label", 10402, 0, SS_NOTIFY, 0, 0, nullptr},
    {"label", 10404, 0, SS_NOTIFY, 0, 0, nullptr},
    {"label", 10405, 0, SS_NOTIFY, 0, 0, nullptr},
    {"label", 10407, 0, SS_NOTIFY, 0, 0, nullptr},
    {"label", 11211, 0, SS_NOTIFY, 0, 0, nullptr},
    {"label", 11213, 0, SS_NOTIFY, 0, 0, nullptr},
    {"label", 11216, 0, SS_NOTIFY, 0, 0, nullptr},
    {"label", 11218, 0, SS_NOTIFY, 0, 0, nullptr},
    {"label", 10914, 0, SS_CENTERIMAGE, 0, 0, nullptr},
    {"label", 11111, 0, SS_CENTERIMAGE, 0, 0, nullptr},
    {"icon", 0, 0, SS_REALSIZEIMAGE, 0, 0, L"#10005"},
    {"line", 0, 12300, 0, WS_GROUP, 0, nullptr},
    // The one line of 12200 is a sunken black frame and nothing else.
    {"line", 0, 12200, SS_BLACKFRAME, SS_BLACKRECT | WS_GROUP, 0, nullptr},
    {"default button", 0, 11900, WS_GROUP, 0, 0, nullptr},
    {"default button", 0, 12800, WS_GROUP, 0, 0, nullptr},
    {"check box", 12510, 0, WS_GROUP, 0, 0, nullptr},
    {"group box", 10401, 0, BS_NOTIFY, 0, 0, nullptr},
    {"group box", 10408, 0, BS_NOTIFY, 0, 0, nullptr},
    {"group box", 11320, 0, BS_NOTIFY, 0, 0, nullptr},
    {"radio", 12503, 0, WS_TABSTOP, 0, 0, nullptr},
    {"radio", 12504, 0, WS_TABSTOP, 0, 0, nullptr},
    {"radio", 12505, 0, WS_TABSTOP, 0, 0, nullptr},
    {"radio", 12508, 0, WS_TABSTOP, 0, 0, nullptr},
    {"radio", 12509, 0, WS_TABSTOP, 0, 0, nullptr},
    {"radio", 11322, 0, BS_NOTIFY, 0, 0, nullptr},
    {"radio, first", 12502, 0, WS_TABSTOP, 0, 0, nullptr},
    {"radio, first", 12507, 0, WS_TABSTOP, 0, 0, nullptr},
    {"radio, first", 11321, 0, BS_NOTIFY, 0, 0, nullptr},
    {"read-only edit", 11217, 0, WS_TABSTOP, 0, 0, nullptr},
    {"read-only edit", 10112, 10100, 0, 0, WS_EX_CLIENTEDGE, nullptr},
    {"read-only edit", 10112, 10115, 0, 0, WS_EX_CLIENTEDGE, nullptr},
    {"owner-drawn list", 10902, 0, 0, WS_VSCROLL, 0, nullptr},
};

// Null equals nothing, not even null, which also keeps null away from wcscmp.
bool Same(const wchar_t* a, const wchar_t* b) { return a != nullptr && b != nullptr && std::wcscmp(a, b) == 0; }

}  // namespace

// The kind goes to strcmp unchecked, so control.kind must not be null.
std::optional<ControlExpectation> ExpectedStyles(std::uint16_t dialogId, const ExpectedControl& control) {
  for (const Kind& kind : kKinds) {
    if (std::strcmp(kind.name, control.kind) != 0) continue;
    ControlExpectation e{kind.className, kind.style, 0};
    for (const Exception& x : kExceptions) {
      if (std::strcmp(x.kind, control.kind) != 0) continue;
      // Zero is the wildcard here, so a row cannot single out a control whose id is really 0.
      if (x.control != 0 && x.control != control.id) continue;
      if (x.dialog != 0 && x.dialog != dialogId) continue;
      // The icon row relies on this: it applies to a control whose text is "#10005", and an icon
      // with another text or none keeps the styles of its kind.
      if (x.text != nullptr && !Same(x.text, control.text)) continue;
      // Removal comes before addition, so a row can swap one type for another. The line of dialog
      // 12200 loses SS_BLACKRECT and WS_GROUP, gains SS_BLACKFRAME and keeps SS_SUNKEN from its
      // kind.
      e.style = (e.style & ~x.remove) | x.add;
      e.exStyle |= x.exStyle;
    }
    return e;
  }
  // A misspelt kind in an expected table ends here and stays distinct from a control with wrong
  // styles.
  return std::nullopt;
}

std::optional<std::uint32_t> DialogStyle(const char* styleName) {
  // The named styles share these bits and differ in what they add to them.
  constexpr DWORD kPlain = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  struct Named {
    const char* name;
    DWORD style;
  };
  constexpr Named kStyles[] = {
      {"shell font", kPlain | DS_FIXEDSYS},  // DS_SHELLFONT is DS_SETFONT with DS_FIXEDSYS
      {"plain", kPlain},
      {"context help", kPlain | DS_CONTEXTHELP},
      {"visible", kPlain | WS_VISIBLE | DS_3DLOOK},
  };
  for (const Named& s : kStyles)
    if (std::strcmp(s.name, styleName) == 0) return s.style;
  // No default style stands in for an unknown name, so a typing error cannot pass as "plain".
  return std::nullopt;
}

}  // namespace dezariz::test
