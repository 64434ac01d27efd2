// Reads compiled dialog and menu templates (the bytes that LoadResource hands
// out) into plain structures, checking every length against the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dezariz::test {

// A template field that holds either nothing, a 16-bit ordinal or a string.
struct NameOrOrdinal {
  bool isOrdinal = false;
  std::uint16_t ordinal = 0;
  std::wstring name;
  bool empty() const { return !isOrdinal && name.empty(); }
};

struct TemplateControl {
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t id = 0;
  NameOrOrdinal windowClass;
  NameOrOrdinal text;
  std::uint16_t creationDataSize = 0;
};

struct DialogTemplate {
  std::uint16_t resourceId = 0;  // filled in by whoever loaded the bytes
  bool extended = false;
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::wstring caption;
  bool hasFont = false;
  std::uint16_t pointSize = 0;
  std::uint16_t weight = 0;  // extended templates only
  std::uint8_t italic = 0;   // extended templates only
  std::uint8_t charset = 0;  // extended templates only
  std::wstring typeface;
  std::vector<TemplateControl> controls;
};

// False with a reason when the bytes are not a whole, well-formed template.
bool ParseDialogTemplate(const std::uint8_t* data, std::size_t size, DialogTemplate* out, std::string* error);

// The class as the dialog manager resolves it: the predefined ordinals by
// their upper-case names, a string class upper-cased (class names are not
// case-sensitive, and the resource compiler upper-cases them).
std::wstring ClassNameOf(const NameOrOrdinal& windowClass);
// A text as written in a script: an ordinal text n reads "#n".
std::wstring TextOf(const NameOrOrdinal& text);

struct MenuItem {
  std::uint16_t flags = 0;  // MF_POPUP, MF_END, ... as stored
  std::uint16_t id = 0;     // 0 for pop-ups, which store none
  std::wstring text;
  std::vector<MenuItem> items;  // a pop-up's items
};

// Classic menu templates only (version 0); false with a reason otherwise.
bool ParseMenuTemplate(const std::uint8_t* data, std::size_t size, std::vector<MenuItem>* out, std::string* error);

}  // namespace dezariz::test
