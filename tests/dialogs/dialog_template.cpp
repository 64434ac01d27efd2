/*
 * Turns the raw bytes of dialog templates, classic and extended, and of classic menu templates
 * into structures that tests can compare. Both parsers move a Reader over the bytes. After its
 * first failed read it returns zeros, so a parser can read a group of fields and check ok() once
 * for the group. ParseDialogTemplate fills a local result and hands it over on success, while
 * ParseMenuTemplate fills the caller's list as it goes. Failures return false, with a reason if
 * the caller passed a string for it.
 */
#include "tests/dialogs/dialog_template.h"

#include <cwctype>

namespace dezariz::test {
namespace {

constexpr std::uint32_t kSetFont = 0x40;    // DS_SETFONT; DS_SHELLFONT includes it
constexpr std::uint16_t kMenuPopup = 0x10;  // MF_POPUP
constexpr std::uint16_t kMenuEnd = 0x80;    // MF_END: last item of its level

// A cursor over the template bytes; every read fails once past the end.
class Reader {
 public:
  // Keeps the pointer without copying, so the bytes must outlive the Reader.
  Reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

  bool ok() const { return sound; }
  std::size_t offset() const { return cursor; }

  std::uint16_t Word() { return static_cast<std::uint16_t>(Bytes(2)); }
  std::uint32_t Dword() { return static_cast<std::uint32_t>(Bytes(4)); }
  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Bytes(1)); }

  // Reads 16-bit units up to the terminating zero. A failed Word() ends the loop, so text without
  // a terminator yields the part read so far and leaves ok() false.
  std::wstring String() {
    std::wstring s;
    for (std::uint16_t c = Word(); sound && c != 0; c = Word()) s.push_back(static_cast<wchar_t>(c));
    return s;
  }

  // The first word decides the form: 0 means empty, 0xFFFF means that an ordinal follows, and
  // anything else is already the first character of a string. So FFFF 0080 gives ordinal 0x80, and
  // 004F 004B 0000 gives "OK".
  NameOrOrdinal NameOrOrd() {
    NameOrOrdinal v;
    const std::uint16_t first = Word();
    if (first == 0xFFFF) {
      v.isOrdinal = true;
      v.ordinal = Word();
    } else if (first != 0) {
      v.name.push_back(static_cast<wchar_t>(first));
      v.name += String();
    }
    return v;
  }

  // Compares with the bytes left instead of adding to the cursor, so a huge n can't overflow the
  // sum.
  void Skip(std::size_t n) {
    if (n > size - cursor)
      sound = false;
    else
      cursor += n;
  }
  // Items start on 32-bit boundaries, counted from the template's start.
  void AlignDword() { Skip((4 - cursor % 4) % 4); }

 private:
  // Puts the value together low byte first, so 34 12 becomes 0x1234, and the data needs no
  // alignment. A read that doesn't fit leaves the cursor where it was.
  std::uint64_t Bytes(std::size_t n) {
    if (!sound || n > size - cursor) {
      sound = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{data[cursor + i]} << (8 * i);
    cursor += n;
    return v;
  }

  const std::uint8_t* data;
  std::size_t size;
  // Never exceeds size, which keeps size - cursor from wrapping around.
  std::size_t cursor = 0;
  // Once false it stays false, so a late ok() still reports an early failure.
  bool sound = true;
};

// Returns false so that callers can report and leave in one statement; error may be null.
bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Reads one level of items, up to and including the one flagged as last. Nested levels share the
// Reader, so after a pop-up's children the cursor stands at its next sibling. The depth limit
// bounds the recursion on malformed data.
bool ParseMenuItems(Reader& r, int depth, std::vector<MenuItem>* out, std::string* error) {
  if (depth > 8) return Fail(error, "menu nested too deeply");
  for (;;) {
    MenuItem item;
    item.flags = r.Word();
    // A pop-up has no id word; its text follows the flags directly.
    if (!(item.flags & kMenuPopup)) item.id = r.Word();
    item.text = r.String();
    // Also ends the loop on short data: failed reads give flags of 0, which never contain the end
    // flag.
    if (!r.ok()) return Fail(error, "menu item runs past the end of the resource");
    if ((item.flags & kMenuPopup) && !ParseMenuItems(r, depth + 1, &item.items, error)) return false;
    out->push_back(item);
    // Tested after the children are read, because a pop-up can itself be last. With flags 0x90 its
    // own items come first, then this level ends.
    if (item.flags & kMenuEnd) return true;
  }
}

}  // namespace

// On failure *out is left as it was. Its resourceId is read at the start and carried over into the
// result, so the caller can set it beforehand.
bool ParseDialogTemplate(const std::uint8_t* data, std::size_t size, DialogTemplate* out, std::string* error) {
  Reader r(data, size);
  DialogTemplate t;
  t.resourceId = out->resourceId;
  const std::uint16_t version = r.Word();
  const std::uint16_t signature = r.Word();
  std::uint16_t count = 0;
  // These two values mark an extended template. Otherwise they are a style: the words 0x0044 and
  // 0x80C8 make 0x80C80044.
  if (version == 1 && signature == 0xFFFF) {
    t.extended = true;
    t.helpId = r.Dword();
    t.exStyle = r.Dword();
    t.style = r.Dword();
  } else {
    // Classic: the two words just read are the style's low and high halves.
    t.style = version | (std::uint32_t{signature} << 16);
    t.exStyle = r.Dword();
  }
  count = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  t.menu = r.NameOrOrd();
  t.windowClass = r.NameOrOrd();
  t.caption = r.String();
  // The font fields exist only when this bit is set; reading them without it would eat into the
  // first control.
  if (t.style & kSetFont) {
    t.hasFont = true;
    t.pointSize = r.Word();
    if (t.extended) {
      t.weight = r.Word();
      t.italic = r.Byte();
      t.charset = r.Byte();
    }
    t.typeface = r.String();
  }
  if (!r.ok()) return Fail(error, "dialog header runs past the end of the resource");

  for (std::uint16_t i = 0; i < count; ++i) {
    // From offset 30 this skips 2 bytes to 32; at 32 it skips none.
    r.AlignDword();
    TemplateControl c;
    if (t.extended) {
      c.helpId = r.Dword();
      c.exStyle = r.Dword();
      c.style = r.Dword();
    } else {
      c.style = r.Dword();
      c.exStyle = r.Dword();
    }
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    // An id of -1 reads as 0xFFFFFFFF in an extended template but as 0xFFFF in a classic one.
    c.id = t.extended ? r.Dword() : r.Word();
    c.windowClass = r.NameOrOrd();
    c.text = r.NameOrOrd();
    // A classic size of 1 wraps to a huge count in the subtraction below, and Skip refuses it.
    c.creationDataSize = r.Word();
    // Classic templates count the size word itself in a non-zero size.
    if (c.creationDataSize != 0) r.Skip(t.extended ? c.creationDataSize : c.creationDataSize - 2u);
    if (!r.ok())
      return Fail(error, "control " + std::to_string(i + 1) + " of " + std::to_string(count) +
                             " runs past the end of the resource");
    t.controls.push_back(c);
  }
  *out = t;
  return true;
}

// Upper case makes a class given by name equal to the same class given by ordinal: "Button" and
// 0x80 both give BUTTON. An ordinal without a known class becomes "#" and its number.
std::wstring ClassNameOf(const NameOrOrdinal& windowClass) {
  if (windowClass.isOrdinal) {
    switch (windowClass.ordinal) {
      case 0x80:
        return L"BUTTON";
      case 0x81:
        return L"EDIT";
      case 0x82:
        return L"STATIC";
      case 0x83:
        return L"LISTBOX";
      case 0x84:
        return L"SCROLLBAR";
      case 0x85:
        return L"COMBOBOX";
      default:
        return L"#" + std::to_wstring(windowClass.ordinal);
    }
  }
  std::wstring upper = windowClass.name;
  for (wchar_t& ch : upper) ch = static_cast<wchar_t>(std::towupper(ch));
  return upper;
}

std::wstring TextOf(const NameOrOrdinal& text) {
  return text.isOrdinal ? L"#" + std::to_wstring(text.ordinal) : text.name;
}

bool ParseMenuTemplate(const std::uint8_t* data, std::size_t size, std::vector<MenuItem>* out, std::string* error) {
  Reader r(data, size);
  const std::uint16_t version = r.Word();
  const std::uint16_t headerSize = r.Word();
  if (!r.ok()) return Fail(error, "menu header runs past the end of the resource");
  if (version != 0) return Fail(error, "not a classic menu template (version " + std::to_string(version) + ")");
  // The header size counts the bytes between these two words and the first item.
  r.Skip(headerSize);
  // Cleared once the header is accepted. If an item fails later, the list keeps the top-level
  // items read before it.
  out->clear();
  return ParseMenuItems(r, 0, out, error);
}

}  // namespace dezariz::test
