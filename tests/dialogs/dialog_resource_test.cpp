// The compiled dialog and menu templates in the built module, held against
// the expected tables control by control.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "tests/dialogs/control_kinds.h"
#include "tests/dialogs/module_resources.h"

namespace dezariz::test {
namespace {

// Styles are compared as text so that a failure prints bit patterns instead of decimal numbers.
// Padding to eight digits keeps the two values aligned for reading.
std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
  return text;
}

// Returns null for an id that is not listed, so callers have to check before they use the entry.
const InventoryEntry* FindInInventory(std::uint16_t id) {
  for (const InventoryEntry& e : Inventory())
    if (e.id == id) return &e;
  return nullptr;
}

// A set drops duplicates, so its size falls below the size of the list when an id is listed twice.
// The inventory test uses that difference.
std::set<std::uint16_t> Ids(const std::vector<ExpectedDialog>& dialogs) {
  std::set<std::uint16_t> ids;
  for (const ExpectedDialog& d : dialogs) ids.insert(d.id);
  return ids;
}

// Takes the entries whose page flag equals the argument, so the calls with true and with false
// split the inventory into two parts.
std::set<std::uint16_t> InventoryIds(bool pages) {
  std::set<std::uint16_t> ids;
  for (const InventoryEntry& e : Inventory())
    if (e.page == pages) ids.insert(e.id);
  return ids;
}

// Holds the tables against each other without loading the module, so a slip in a table shows up
// here and not just as a template mismatch.
TEST(DialogResources, ExpectedTablesAgreeWithTheInventory) {
  EXPECT_EQ(Inventory().size(), 35u);
  EXPECT_EQ(Ids(PageDialogs()), InventoryIds(true));
  const std::vector<ExpectedDialog> all = AllExpectedDialogs();
  EXPECT_EQ(Ids(all).size(), all.size()) << "a dialog is listed twice";
  for (const ExpectedDialog& d : all) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    const InventoryEntry* entry = FindInInventory(d.id);
    // Stops the test before the control count is read through a null pointer.
    ASSERT_NE(entry, nullptr) << "not in the inventory";
    EXPECT_EQ(d.controls.size(), entry->controlCount);
    // The template test leaves out the style comparison when a style name is unknown, so this is
    // the check that reports such a name.
    EXPECT_TRUE(DialogStyle(d.style).has_value()) << "unknown dialog style '" << d.style << "'";
    for (const ExpectedControl& c : d.controls)
      EXPECT_TRUE(ExpectedStyles(d.id, c).has_value()) << "control " << c.id << ": unknown kind '" << c.kind << "'";
  }
}

// Compares sets of ids only; an id listed twice is found by the inventory test above.
TEST(DialogResources, SecondaryTableCoversTheOtherDialogs) {
  if (SecondaryDialogs().empty()) GTEST_SKIP() << "the secondary dialogs' table is still empty";
  EXPECT_EQ(Ids(SecondaryDialogs()), InventoryIds(false));
}

TEST(DialogResources, TemplatesMatchTheExpectedTables) {
  HMODULE module = DialogModule();
  ASSERT_NE(module, nullptr);
  for (const ExpectedDialog& want : AllExpectedDialogs()) {
    SCOPED_TRACE("dialog " + std::to_string(want.id));
    std::string error;
    const auto got = LoadDialogTemplate(module, want.id, &error);
    // Goes on to the next dialog, so one run reports every template that fails to load.
    if (!got) {
      ADD_FAILURE() << error;
      continue;
    }
    EXPECT_EQ(got->extended, want.extended) << "template kind";
    EXPECT_EQ(Utf8(got->caption), Utf8(want.caption));
    EXPECT_EQ(got->x, want.x);
    EXPECT_EQ(got->y, want.y);
    EXPECT_EQ(got->cx, want.cx);
    EXPECT_EQ(got->cy, want.cy);
    if (const auto style = DialogStyle(want.style)) {
      EXPECT_EQ(Hex(got->style), Hex(*style)) << want.style;
    }
    EXPECT_EQ(Hex(got->exStyle), Hex(want.extendedHelp ? WS_EX_CONTEXTHELP : 0));
    EXPECT_EQ(got->helpId, 0u);
    EXPECT_TRUE(got->menu.empty()) << "names a menu";
    EXPECT_TRUE(got->windowClass.empty()) << "names a window class";
    EXPECT_TRUE(got->hasFont);
    EXPECT_EQ(Utf8(got->typeface), "MS Shell Dlg");
    EXPECT_EQ(got->pointSize, want.pointSize);
    // A classic template stores just a point size and a typeface for its font. Weight, italic and
    // charset are read for extended templates alone, so there is nothing to compare otherwise.
    if (want.extended) {
      EXPECT_EQ(got->weight, want.weight);
      EXPECT_EQ(got->italic, 0);
      EXPECT_EQ(got->charset, want.charset);
    }

    // An ASSERT, because the loop below indexes both lists together. A wrong count ends the whole
    // test, and the dialogs after this one are not compared.
    ASSERT_EQ(got->controls.size(), want.controls.size()) << "control count";
    // Controls are matched by position and not by id, so a changed order fails as well. The order
    // in the template is also the tab order.
    for (std::size_t i = 0; i < want.controls.size(); ++i) {
      const ExpectedControl& w = want.controls[i];
      const TemplateControl& g = got->controls[i];
      SCOPED_TRACE("control " + std::to_string(i + 1) + " (" + std::to_string(w.id) + ", " + w.kind + ")");
      EXPECT_EQ(g.id, w.id);
      const auto styles = ExpectedStyles(want.id, w);
      if (!styles) continue;  // reported by the inventory test
      // ClassNameOf gives upper case for names and ordinals alike, so the expected class names
      // have to be in upper case.
      EXPECT_EQ(Utf8(ClassNameOf(g.windowClass)), Utf8(styles->className));
      EXPECT_EQ(Hex(g.style), Hex(styles->style));
      EXPECT_EQ(Hex(g.exStyle), Hex(styles->exStyle));
      EXPECT_EQ(g.helpId, 0u);
      EXPECT_EQ(g.creationDataSize, 0u);
      // A null expected text stands for a long note whose wording isn't held in the table; just
      // its length is checked.
      if (w.text != nullptr) {
        EXPECT_EQ(Utf8(TextOf(g.text)), Utf8(w.text));
      } else {
        EXPECT_GE(TextOf(g.text).size(), 60u) << "a note of several sentences";
      }
    }
  }
}

TEST(DialogResources, DialogsAndMenusExistInItalianOnly) {
  HMODULE module = DialogModule();
  ASSERT_NE(module, nullptr);
  std::vector<std::uint16_t> ids = ResourceIds(module, RT_DIALOG);
  std::sort(ids.begin(), ids.end());
  const std::set<std::uint16_t> expected = Ids(AllExpectedDialogs());
  EXPECT_EQ(std::set<std::uint16_t>(ids.begin(), ids.end()), expected);
  // The set comparison above can't see duplicates, so the count of the raw list is compared too.
  EXPECT_EQ(ids.size(), expected.size()) << "a dialog identifier appears twice";
  EXPECT_TRUE(ResourceNames(module, RT_DIALOG).empty()) << "a dialog is named, not numbered";

  std::vector<std::wstring> menus = ResourceNames(module, RT_MENU);
  // Sorted so that the comparison with the literal list doesn't depend on the order of
  // enumeration.
  std::sort(menus.begin(), menus.end());
  EXPECT_EQ(menus, (std::vector<std::wstring>{L"POPUPMENU_ADVANCED", L"POPUPMENU_HELP"}));
  EXPECT_TRUE(ResourceIds(module, RT_MENU).empty()) << "a menu is numbered, not named";

  struct Lookup {
    LPCWSTR type;
    LPCWSTR name;
    std::string label;
  };
  std::vector<Lookup> lookups;
  for (std::uint16_t id : ids) lookups.push_back({RT_DIALOG, MAKEINTRESOURCEW(id), "dialog " + std::to_string(id)});
  // Lookup keeps a bare pointer into the strings of menus. The loop variable has to be a
  // reference, and menus must not change while lookups is in use, or the pointers would dangle.
  for (const std::wstring& name : menus) lookups.push_back({RT_MENU, name.c_str(), "menu " + Utf8(name)});
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.label);
    // Equality with a list of one element also fails when a second language is present.
    EXPECT_EQ(ResourceLanguages(module, l.type, l.name), std::vector<LANGID>{kItalian});
    // A lookup that names no language finds the Italian resource, the only one.
    HRSRC italian = FindResourceExW(module, l.type, l.name, kItalian);
    EXPECT_NE(italian, nullptr);
    // FindResourceW takes the name before the type, while FindResourceExW takes the type first.
    EXPECT_EQ(FindResourceW(module, l.name, l.type), italian);
  }
}

// Checks each menu twice: its raw bytes through ParseMenuTemplate, then the menu that Windows
// builds from the same resource.
TEST(DialogResources, MenusHoldTheirItems) {
  HMODULE module = DialogModule();
  ASSERT_NE(module, nullptr);
  // The single top-level entry opens a pop-up and is also the last of its level, so it carries
  // both flags: 0x10 | 0x80 = 0x90.
  constexpr std::uint16_t kPopupEnd = MF_POPUP | MF_END;
  struct Item {
    std::uint16_t flags;
    std::uint16_t id;
    const wchar_t* text;
  };
  struct Case {
    const wchar_t* name;
    std::vector<Item> items;  // under the one top-level pop-up
  };
  // MF_END belongs on the last item of each list. The entry with no flags, id 0 and empty text is
  // a separator.
  const Case cases[] = {
      {L"POPUPMENU_HELP", {{MF_END, 10008, L"Guida &rapida"}}},
      {L"POPUPMENU_ADVANCED", {{0, 10008, L"Guida &rapida"}, {0, 0, L""}, {MF_END, 10009, L"&Informazioni su..."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    const auto bytes = ResourceBytes(module, RT_MENU, c.name, kItalian);
    ASSERT_TRUE(bytes.has_value());
    std::vector<MenuItem> top;
    std::string error;
    ASSERT_TRUE(ParseMenuTemplate(bytes->data(), bytes->size(), &top, &error)) << error;
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].flags, kPopupEnd);
    EXPECT_EQ(Utf8(top[0].text), "");
    ASSERT_EQ(top[0].items.size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      EXPECT_EQ(top[0].items[i].flags, c.items[i].flags);
      EXPECT_EQ(top[0].items[i].id, c.items[i].id);
      EXPECT_EQ(Utf8(top[0].items[i].text), Utf8(c.items[i].text));
      EXPECT_TRUE(top[0].items[i].items.empty());
    }

    // The host's view of the same menu.
    HMENU menu = LoadMenuW(module, c.name);
    ASSERT_NE(menu, nullptr);
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemCount(popup), static_cast<int>(c.items.size()));
    // The separator has no id to look up, but the item count above includes it.
    for (std::size_t i = 0; i < c.items.size(); ++i)
      if (c.items[i].id != 0) {
        EXPECT_EQ(GetMenuItemID(popup, static_cast<int>(i)), c.items[i].id);
      }
    // Frees the pop-up as well, since a submenu belongs to its menu.
    DestroyMenu(menu);
  }
}

// Ten bytes hold the style, extended style and control count of a classic header but not its x; an
// extended header already breaks off in its extended style.
TEST(DialogResources, TruncatedTemplatesAreRefused) {
  HMODULE module = DialogModule();
  ASSERT_NE(module, nullptr);
  const auto bytes = ResourceBytes(module, RT_DIALOG, MAKEINTRESOURCEW(10944), kItalian);
  ASSERT_TRUE(bytes.has_value());
  DialogTemplate t;
  std::string error;
  // The full template has to parse first, otherwise the refusals below would prove nothing about
  // the cuts.
  ASSERT_TRUE(ParseDialogTemplate(bytes->data(), bytes->size(), &t, &error)) << error;
  // Cut inside the header, inside a control and inside the last text.
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes->size() / 2, bytes->size() - 2}) {
    SCOPED_TRACE("first " + std::to_string(cut) + " bytes");
    // Copied into a buffer of exactly the cut length, so the parser gets no more bytes than the
    // size it is told.
    std::vector<std::uint8_t> part(bytes->begin(), bytes->begin() + cut);
    EXPECT_FALSE(ParseDialogTemplate(part.data(), part.size(), &t, &error));
  }
}

}  // namespace
}  // namespace dezariz::test
