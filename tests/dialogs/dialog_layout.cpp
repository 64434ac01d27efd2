/*
 * Checks the layout of a dialog template by arithmetic, without creating a window, and returns a
 * message for each breach it finds. Checker first reduces each control to a role, its text and two
 * rectangles: the one in the template and the one the user sees with lists closed. Run then tests
 * the controls one by one for position, height, room for text and label placement, and after that
 * compares them in pairs for overlaps. The controls must stay in template order, because spins and
 * labels are matched with their neighbours. Text widths are estimates from an average character
 * width.
 */
#include "tests/dialogs/dialog_layout.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <set>

namespace dezariz::test {
namespace {

// Average character width and line height of the dialog font, in dialog
// units (dialog units are defined by that font, so this holds at any size).
constexpr int kCharWidth = 4;
constexpr int kLineHeight = 8;
// The closed field of a drop-down list; the template height includes the list.
constexpr int kComboFieldHeight = 13;
// Texts longer than this are notes, not labels that name a control.
constexpr std::size_t kLongestLabel = 60;

// The role picks the checks that apply to a control: its height range, how its text is fitted,
// whether it needs a label and whether it may hold others.
enum class Role {
  kLabel,      // static text
  kTextArea,   // static text left empty for the host to fill
  kPicture,    // icon or bitmap
  kLine,       // a separator one unit thick
  kFrame,      // an empty frame that may hold other controls
  kNoteFrame,  // the sunken box behind a note
  kFilled,     // a filled rectangle
  kPushButton,
  kCheckBox,
  kRadio,
  kGroupBox,
  kEdit,
  kTextView,  // multi-line edit
  kCombo,
  kListBox,
  kSpin,
  kSlider,
  kTimePicker,
  kOther,
};

const char* RoleName(Role r) {
  switch (r) {
    case Role::kLabel:
      return "label";
    case Role::kTextArea:
      return "text area";
    case Role::kPicture:
      return "picture";
    case Role::kLine:
      return "line";
    case Role::kFrame:
      return "frame";
    case Role::kNoteFrame:
      return "note frame";
    case Role::kFilled:
      return "filled rectangle";
    case Role::kPushButton:
      return "button";
    case Role::kCheckBox:
      return "check box";
    case Role::kRadio:
      return "radio button";
    case Role::kGroupBox:
      return "group box";
    case Role::kEdit:
      return "edit";
    case Role::kTextView:
      return "text view";
    case Role::kCombo:
      return "list";
    case Role::kListBox:
      return "list box";
    case Role::kSpin:
      return "spin";
    case Role::kSlider:
      return "slider";
    case Role::kTimePicker:
      return "time picker";
    case Role::kOther:
      return "control";
  }
  return "control";
}

struct Rect {
  int left, top, right, bottom;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// Strict comparisons let neighbours touch: a control that ends at 50 does not intersect one that
// starts at 50.
bool Intersect(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool Contains(const Rect& outer, const Rect& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

struct Control {
  const TemplateControl* t;
  Role role;
  std::wstring cls;
  std::wstring text;
  Rect rect;  // what the user sees: a drop-down list's closed field
  Rect full;  // the template's rectangle
};

Role RoleOf(const std::wstring& cls, const TemplateControl& c, const std::wstring& text) {
  const DWORD s = c.style;
  if (cls == L"STATIC") {
    // The type is a number in the low bits, not a set of flags, so it is masked out and compared
    // whole.
    switch (s & SS_TYPEMASK) {
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
      case SS_LEFTNOWORDWRAP:
      case SS_SIMPLE:
        if (!text.empty()) return Role::kLabel;
        return (s & SS_SUNKEN) ? Role::kNoteFrame : Role::kTextArea;
      case SS_ICON:
      case SS_BITMAP:
      case SS_ENHMETAFILE:
        return Role::kPicture;
      case SS_BLACKRECT:
      case SS_GRAYRECT:
      case SS_WHITERECT:
        // A strip two units thick still counts as a line, and Heights, which wants exactly 1, then
        // reports it.
        return (c.cx <= 2 || c.cy <= 2) ? Role::kLine : Role::kFilled;
      case SS_BLACKFRAME:
      case SS_GRAYFRAME:
      case SS_WHITEFRAME:
      case SS_ETCHEDFRAME:
        return (c.cx <= 2 || c.cy <= 2) ? Role::kLine : Role::kFrame;
      case SS_ETCHEDHORZ:
      case SS_ETCHEDVERT:
        return Role::kLine;
      default:
        return Role::kOther;
    }
  }
  if (cls == L"BUTTON") {
    switch (s & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        return Role::kPushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return Role::kCheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return Role::kRadio;
      case BS_GROUPBOX:
        return Role::kGroupBox;
      default:
        return Role::kOther;
    }
  }
  if (cls == L"EDIT") return (s & ES_MULTILINE) ? Role::kTextView : Role::kEdit;
  if (cls == L"COMBOBOX") return Role::kCombo;
  if (cls == L"LISTBOX") return Role::kListBox;
  if (cls == L"MSCTLS_UPDOWN32") return Role::kSpin;
  if (cls == L"MSCTLS_TRACKBAR32") return Role::kSlider;
  if (cls == L"SYSDATETIMEPICK32") return Role::kTimePicker;
  return Role::kOther;
}

// Controls whose own text does not name them, so a label in front does.
bool NeedsLabel(Role r) {
  // LabelPlacement pairs a label with the control right after it for these roles alone.
  return r == Role::kEdit || r == Role::kCombo || r == Role::kListBox || r == Role::kTimePicker || r == Role::kTextView;
}
bool IsContainer(Role r) { return r == Role::kGroupBox || r == Role::kFrame || r == Role::kNoteFrame; }

// Controls that share one place on purpose; the host shows one set at a time.
struct SharedPlace {
  std::uint16_t dialog;
  // Overlap is allowed across the two sets, not within one: in dialog 12200, 12208 may cover 12210
  // but not 12209.
  std::set<std::uint32_t> first, second;
};
const std::vector<SharedPlace>& SharedPlaces() {
  static const std::vector<SharedPlace> places = {
      {12200, {12208, 12209}, {12210, 12211}},
      {12223, {12208, 12209}, {12210, 12211}},
      {10300, {10205, 10303, 10207, 10208}, {10212, 10214, 10211, 10213}},
  };
  return places;
}
bool SharePlace(std::uint16_t dialog, std::uint32_t a, std::uint32_t b) {
  for (const SharedPlace& p : SharedPlaces()) {
    if (p.dialog != dialog) continue;
    if ((p.first.count(a) && p.second.count(b)) || (p.first.count(b) && p.second.count(a))) return true;
  }
  return false;
}

// Labels that name a control which comes before them in tab order and
// carry no mnemonic: {dialog, label, control}.
struct LabelPair {
  std::uint16_t dialog;
  std::uint32_t label, control;
};
constexpr LabelPair kLabelsAfterTheirControl[] = {
    {10100, 10117, 10112},
    {10115, 10117, 10112},
};

// Gives the text as drawn: a single & is dropped and && becomes one &, so "Save && &Close" turns
// into "Save & Close" and counts 12 characters.
std::wstring VisibleText(const std::wstring& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&') {
      if (i + 1 < text.size() && text[i + 1] == L'&') out.push_back(L'&'), ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}
bool HasMnemonic(const std::wstring& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] != L'&') return true;
    // Skips the second & of a pair, which would otherwise pass as the mark of the letter behind
    // it, as in "A&&B".
    ++i;
  }
  return false;
}

// Lines that `text` takes when wrapped at word breaks into `width` units;
// `widest` gets the widest single word, which no wrapping can break.
int WrappedLines(const std::wstring& text, int width, int* widest) {
  // Words fill a line as long as they fit. With a width of 20, "ab cd ef" has three words of 8
  // units: the second fits, as 8 + 4 + 8 = 20, and the third starts a new line, which gives 2
  // lines and a widest word of 8.
  int lines = 0;
  *widest = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(L'\n', start);
    const std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    int used = -1;  // units on the current line; -1 before the first word
    int count = 1;
    std::size_t at = 0;
    // The <= lets an empty line through once, as one word of no width, so blank lines count. The
    // loop ends because at becomes size + 1 after the last word.
    while (at <= line.size()) {
      std::size_t next = line.find(L' ', at);
      if (next == std::wstring::npos) next = line.size();
      const int word = static_cast<int>(next - at) * kCharWidth;
      *widest = std::max(*widest, word);
      if (used < 0)
        used = word;
      else if (used + kCharWidth + word <= width)
        used += kCharWidth + word;
      else
        ++count, used = word;
      at = next + 1;
    }
    lines += count;
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return lines;
}

class Checker {
 public:
  explicit Checker(const DialogTemplate& d) : dialog(d) {
    for (const TemplateControl& t : d.controls) {
      Control c;
      c.t = &t;
      c.cls = ClassNameOf(t.windowClass);
      c.text = TextOf(t.text);
      c.role = RoleOf(c.cls, t, c.text);
      c.full = {t.x, t.y, t.x + t.cx, t.y + t.cy};
      c.rect = c.full;
      // A list 100 units high in the template is seen as 13 high while closed; min keeps a
      // template that is lower still. Overlaps and LabelPlacement use this rectangle, Inside and
      // Heights the full one.
      if (c.role == Role::kCombo) c.rect.bottom = c.rect.top + std::min<int>(t.cy, kComboFieldHeight);
      controls.push_back(c);
    }
  }

  std::vector<std::string> Run() {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      Inside(controls[i]);
      Heights(i);
      TextFits(controls[i]);
      LabelPlacement(i);
    }
    Overlaps();
    // A member is not moved on return by itself. Run hands its messages away here, so each Checker
    // is good for one call.
    return std::move(violations);
  }

 private:
  std::string Name(const Control& c) const {
    return "control " + std::to_string(c.t->id) + " (" + RoleName(c.role) + ")";
  }
  void Report(const std::string& what) {
    violations.push_back("dialog " + std::to_string(dialog.resourceId) + ": " + what);
  }
  static std::string Box(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.width()) + " x " +
           std::to_string(r.height()) + ")";
  }

  void Inside(const Control& c) {
    const Rect& r = c.full;
    // Tests the template's rectangle, so a combo box must fit in the dialog with its list dropped
    // down. An edge that just meets the dialog's is accepted.
    if (r.width() <= 0 || r.height() <= 0) Report(Name(c) + " has no area " + Box(r));
    if (r.left < 0 || r.top < 0 || r.right > dialog.cx || r.bottom > dialog.cy)
      Report(Name(c) + " " + Box(r) + " lies outside the dialog of " + std::to_string(dialog.cx) + " x " +
             std::to_string(dialog.cy));
  }

  void Height(const Control& c, int low, int high) {
    const int h = c.full.height();
    if (h < low || h > high)
      Report(Name(c) + " is " + std::to_string(h) + " units high, usual is " + std::to_string(low) +
             (low == high ? "" : " to " + std::to_string(high)));
  }

  void Heights(std::size_t i) {
    const Control& c = controls[i];
    const DWORD s = c.t->style;
    switch (c.role) {
      case Role::kPushButton:
        // These limits go with TextFits, which takes 4 units off the height: 20 units give (20 -
        // 4) / 8 = 2 lines and 28 give 3.
        if (s & BS_MULTILINE)
          Height(c, 20, 28);
        else
          Height(c, 14, 15);
        break;
      case Role::kCheckBox:
      case Role::kRadio:
        if (!(s & BS_MULTILINE)) Height(c, 8, 12);
        break;
      case Role::kEdit:
        if (s & WS_BORDER || c.t->exStyle & WS_EX_CLIENTEDGE)
          Height(c, 12, 14);
        else
          Height(c, 8, 14);
        break;
      case Role::kCombo:
        Height(c, 30, 400);  // room for the list to drop down
        break;
      case Role::kListBox:
      case Role::kTextView:
        Height(c, 20, 400);
        break;
      case Role::kTimePicker:
        Height(c, 12, 15);
        break;
      case Role::kSlider:
        Height(c, 12, 30);
        break;
      case Role::kLabel:
        Height(c, kLineHeight, 400);
        break;
      case Role::kLine:
        if (std::min(c.full.width(), c.full.height()) != 1)
          Report(Name(c) + " is " + std::to_string(std::min(c.full.width(), c.full.height())) +
                 " units thick, a separator is 1");
        break;
      case Role::kSpin: {
        Height(c, 12, 14);
        // An up-down sits right against the edit it steps, at the same height.
        const Control* buddy = i > 0 ? &controls[i - 1] : nullptr;
        // UDS_AUTOBUDDY picks the control before the spin, hence i - 1; a spin that comes first
        // has none and is reported. With an edit that ends at 60, the spin may start from 59 to
        // 62.
        if (buddy == nullptr || buddy->role != Role::kEdit || c.full.top != buddy->full.top ||
            c.full.height() != buddy->full.height() || c.full.left < buddy->full.right - 1 ||
            c.full.left > buddy->full.right + 2)
          Report(Name(c) + " is not attached to the right of the edit before it");
        break;
      }
      default:
        break;
    }
  }

  void TextFits(const Control& c) {
    // Measured without the mnemonic marks, which take no width on screen.
    const std::wstring text = VisibleText(c.text);
    if (text.empty()) return;
    const DWORD s = c.t->style;
    const int width = c.full.width();
    // The widest word is tested first, since more lines cannot help it, and the else leaves one
    // message for each text.
    auto tooNarrow = [&](int margin, int lines) {
      int widest = 0;
      const int needed = WrappedLines(text, width - margin, &widest);
      if (widest > width - margin)
        Report(Name(c) + ": text \"" + Narrow(text) + "\" has a word " + std::to_string(widest) +
               " units wide, room for " + std::to_string(width - margin));
      else if (needed > lines)
        Report(Name(c) + ": text \"" + Narrow(text) + "\" needs " + std::to_string(needed) + " lines, room for " +
               std::to_string(lines));
    };
    auto singleLine = [&](int margin) {
      // A button reading "Cancel" needs 6 * 4 + 8 = 32 units. A line break in the text is reported
      // as well, whatever the width.
      const int needed = static_cast<int>(text.size()) * kCharWidth + margin;
      if (text.find(L'\n') != std::wstring::npos || needed > width)
        Report(Name(c) + ": text \"" + Narrow(text) + "\" needs " + std::to_string(needed) +
               " units of width on one line, has " + std::to_string(width));
    };
    switch (c.role) {
      case Role::kLabel: {
        const DWORD type = s & SS_TYPEMASK;
        // These styles do not wrap text, so a taller label gives no extra room.
        if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE || (s & SS_CENTERIMAGE))
          singleLine(0);
        else
          tooNarrow(0, std::max(1, c.full.height() / kLineHeight));
        break;
      }
      case Role::kPushButton:
        if (s & BS_MULTILINE)
          tooNarrow(8, std::max(1, (c.full.height() - 4) / kLineHeight));
        else
          singleLine(8);
        break;
      case Role::kCheckBox:
      case Role::kRadio:
        if (s & BS_MULTILINE)
          tooNarrow(12, std::max(1, c.full.height() / kLineHeight));
        else
          singleLine(12);
        break;
      case Role::kGroupBox:
        singleLine(12);
        break;
      default:
        break;
    }
  }

  void LabelPlacement(std::size_t i) {
    const Control& label = controls[i];
    if (label.role != Role::kLabel) return;
    const Control* named = nullptr;
    // The listed pairs go first, because a label that follows its control would otherwise be
    // matched with whatever comes after it.
    for (const LabelPair& p : kLabelsAfterTheirControl)
      if (p.dialog == dialog.resourceId && p.label == label.t->id)
        for (const Control& c : controls)
          if (c.t->id == p.control) named = &c;
    // A note of several sentences names nothing, whatever follows it.
    const bool note = label.text.size() > kLongestLabel;
    if (named == nullptr && !note && i + 1 < controls.size() && NeedsLabel(controls[i + 1].role))
      named = &controls[i + 1];
    if (named == nullptr) {
      // The mnemonic of a static text moves the focus on to a later control, so a label that names
      // nothing must not have one. Without a mnemonic there is nothing left to check.
      if (HasMnemonic(label.text))
        Report(Name(label) + " \"" + Narrow(label.text) +
               "\" has a mnemonic but the next control in tab order takes no focus of its own");
      return;
    }
    const Rect& l = label.rect;
    const Rect& n = named->rect;
    const int labelMiddle = (l.top + l.bottom) / 2;
    // With a label that ends at 50, the control may start from 49 to 70, and the label's middle
    // must lie within the control's height. A label from 22 to 30 has its middle at 26 and suits a
    // field from 20 to 33.
    const bool beside =
        l.right <= n.left + 1 && n.left - l.right <= 20 && labelMiddle >= n.top && labelMiddle <= n.bottom;
    // With a label whose bottom is 30, the control's top may lie from 29 to 36. The two must share
    // some width, and the label may not start right of the control's middle.
    const bool above = l.bottom <= n.top + 1 && n.top - l.bottom <= 6 && l.left < n.right && n.left < l.right &&
                       l.left <= n.left + n.width() / 2;
    if (!beside && !above)
      Report(Name(label) + " " + Box(l) + " is neither beside nor just above " + Name(*named) + " " + Box(n));
  }

  void Overlaps() {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const Control& a = controls[i];
        const Control& b = controls[j];
        // Uses the visible rectangles, since a dropped-down list covers the controls below it just
        // while it is open.
        if (!Intersect(a.rect, b.rect)) continue;
        if (SharePlace(dialog.resourceId, a.t->id, b.t->id)) continue;
        // Tried both ways round, because the template may list the container before or after what
        // it holds.
        if (Holds(a, b) || Holds(b, a)) continue;
        Report(Name(a) + " " + Box(a.rect) + " overlaps " + Name(b) + " " + Box(b.rect));
      }
    }
  }

  // A container holds a control that lies wholly inside it, below its caption.
  static bool Holds(const Control& outer, const Control& inner) {
    if (!IsContainer(outer.role)) return false;
    if (!Contains(outer.rect, inner.rect)) return false;
    // A captioned group box with its top at 10 holds controls from 18 down; without a caption,
    // from 10.
    if (outer.role == Role::kGroupBox && !outer.text.empty() && inner.rect.top < outer.rect.top + kLineHeight)
      return false;
    return true;
  }

  // Writes each code unit in UTF-8 form: one byte below 0x80, two below 0x800, otherwise three.
  // U+00E9 becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  static std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t ch : w) {
      if (ch < 0x80) {
        s.push_back(static_cast<char>(ch));
      } else if (ch < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        s.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      } else {
        s.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        s.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
      }
    }
    return s;
  }

  // A reference, not a copy, and the controls point into it as well, so the template must outlive
  // the Checker.
  const DialogTemplate& dialog;
  std::vector<Control> controls;
  std::vector<std::string> violations;
};

}  // namespace

// An empty result means that none of the checks found a breach. The temporary Checker lasts until
// Run has returned its messages.
std::vector<std::string> CheckDialogLayout(const DialogTemplate& dialog) { return Checker(dialog).Run(); }

}  // namespace dezariz::test
