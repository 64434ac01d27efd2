// Host texts and MultiSz runs placed against a page that cannot be read. The
// lists and the short-text requests scan whole 16-byte blocks, which
// AddressSanitizer does not watch; a scan that reached past the page its data
// ends in (or before the page it starts in) faults here, in either flavour.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "common/keyed_string_list.h"
#include "common/nul_scan.h"
#include "common/string_list.h"
#include "plugin/model_catalogue.h"
#include "plugin/model_queries.h"
#include "plugin/picture_selection.h"
#include "resources/image_ids.h"
#include "tests/common/list_checks.h"
#include "tests/support/multi_sz.h"

namespace dezariz::test {
namespace {

// Three pages: an unreadable one, one for the data, another unreadable one.
class GuardedPage {
 public:
  GuardedPage() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size = info.dwPageSize;
    base = static_cast<char*>(VirtualAlloc(nullptr, 3 * size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (base != nullptr && !(VirtualProtect(base, size, PAGE_NOACCESS, &old) &&
                             VirtualProtect(base + 2 * size, size, PAGE_NOACCESS, &old)))
      base = nullptr;
#else
    size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 3 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base = map == MAP_FAILED ? nullptr : static_cast<char*>(map);
    if (base != nullptr && (mprotect(base, size, PROT_NONE) != 0 || mprotect(base + 2 * size, size, PROT_NONE) != 0))
      base = nullptr;
#endif
  }
  ~GuardedPage() {
#ifdef _WIN32
    if (base != nullptr) VirtualFree(base, 0, MEM_RELEASE);
#else
    if (base != nullptr) munmap(base, 3 * size);
#endif
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool Ready() const { return base != nullptr && size >= 4096; }
  // The bytes with their last one on the readable page's last byte.
  const char* AtEnd(const std::string& bytes) const {
    char* at = base + 2 * size - bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }
  // The bytes from the readable page's first byte.
  const char* AtStart(const std::string& bytes) const {
    std::memcpy(base + size, bytes.data(), bytes.size());
    return base + size;
  }

 private:
  char* base = nullptr;
  std::size_t size = 0;
};

std::string Image(const std::vector<std::string>& strings) {
  std::string bytes;
  for (const std::string& s : strings) bytes.append(s.c_str(), s.size() + 1);
  return bytes + '\0';
}

// Layouts whose closing NUL falls on every offset within a few blocks, with
// strings that cross block and group boundaries, and the capacity's edges.
std::vector<std::vector<std::string>> Layouts() {
  std::vector<std::vector<std::string>> layouts;
  for (std::size_t n = 1; n <= 140; ++n) layouts.push_back({Text(n)});
  for (std::size_t n = 1; n <= 70; ++n) layouts.push_back({Text(n, 'a'), "b", Text(70 - n + 1, 'c')});
  layouts.push_back({"ab", Text(3067)});  // 3072 bytes: fits exactly
  layouts.push_back({"ab", Text(3068)});  // 3073 bytes: refused
  layouts.push_back({Text(4000)});        // refused by the lists long before its end
  return layouts;
}

TEST(PageEnd, ListsReadOnlyThePagesTheirSourceLiesIn) {
  GuardedPage page;
  ASSERT_TRUE(page.Ready());
  for (const std::vector<std::string>& strings : Layouts()) {
    const std::string bytes = Image(strings);
    const bool fits = bytes.size() <= StringList::kCapacity;
    const std::vector<std::string> held = fits ? strings : std::vector<std::string>{};
    const auto count = static_cast<std::int32_t>(held.size());
    const std::string what = std::to_string(strings.size()) + " strings, " + std::to_string(bytes.size()) + " bytes";
    SCOPED_TRACE(what);
    for (const bool atEnd : {true, false}) {
      const char* source = atEnd ? page.AtEnd(bytes) : page.AtStart(bytes);  // one placement at a time
      StringList list(source);
      EXPECT_TRUE(Holds(list, held, count)) << what;
      KeyedStringList keyed(source, '\0');
      EXPECT_TRUE(Holds(keyed, held, count)) << what;
      EXPECT_EQ(keyed.Load(source), fits) << what;

      std::vector<char> copy(bytes.size() + 1, 'z');
      std::int32_t copied = -1;
      const char* end = CopyMultiSz(copy.data(), source, copy.size(), &copied);
      ASSERT_EQ(end, copy.data() + bytes.size() - 1) << what;
      EXPECT_EQ(std::memcmp(copy.data(), bytes.data(), bytes.size()), 0) << what;
      EXPECT_EQ(copied, static_cast<std::int32_t>(strings.size())) << what;
    }
  }
}

TEST(PageEnd, TextsReadOnlyThePagesTheyLieIn) {
  GuardedPage page;
  ASSERT_TRUE(page.Ready());
  for (std::size_t n = 1; n <= 80; ++n) {
    const std::string text = Text(n, 'k');
    const char* placed = page.AtEnd(text + '\0');
    StringList list;
    ASSERT_TRUE(list.Add(placed)) << n;
    EXPECT_TRUE(list.Contains(placed)) << n;
    EXPECT_EQ(std::string(list.GetAt(0)), text) << n;

    const MultiSz pairs{"other", "1", text, "v"};
    KeyedStringList keyed(pairs.get(), '\0');
    const char* value = keyed.ValueOf(placed);
    ASSERT_NE(value, nullptr) << n;
    EXPECT_STREQ(value, "v") << n;
  }
}

// Texts starting at every offset of a page's first and last blocks: a text's
// first 16 bytes may run into the unreadable page, and its terminator lies on
// either side of a block boundary. Bytes other than NULs stand around it.
TEST(PageEnd, TextsAreMeasuredWhereverTheyStart) {
  GuardedPage page;
  ASSERT_TRUE(page.Ready());
  struct Name {
    const char* text;
    ModelId id;
  };
  const Name names[] = {{"Veltra 7720N", kVeltra7720N}, {"Veltra 7720DN", kVeltra7720DN}, {"Veltra 7720DNx", 0}};
  for (std::size_t around = 0; around < 48; ++around) {
    const std::string junk(around, 'j');
    for (std::size_t n = 0; n <= 40; ++n) {
      const std::string text = Text(n, 't') + '\0';
      EXPECT_EQ(nul_scan::TextLength(page.AtStart(junk + text) + around), n) << around << " after the page's start";
      EXPECT_EQ(nul_scan::TextLength(page.AtEnd(text + junk)), n) << around << " before the page's end";
    }
    for (const Name& name : names) {
      const std::string text = std::string(name.text) + '\0';
      ModelId first = 0xFFFF, last = 0xFFFF;
      QueryModelByName(page.AtStart(junk + text) + around, OutValue<ModelId>(&first));
      QueryModelByName(page.AtEnd(text + junk), OutValue<ModelId>(&last));
      EXPECT_EQ(first, name.id) << name.text << ", " << around << " after the page's start";
      EXPECT_EQ(last, name.id) << name.text << ", " << around << " before the page's end";
    }
  }
}

TEST(PageEnd, RequestsReadOnlyThePagesOfTheHostsTexts) {
  GuardedPage page;
  ASSERT_TRUE(page.Ready());
  struct Name {
    const char* text;
    ModelId id;
  };
  for (const Name& name : {Name{"Veltra 7720N", kVeltra7720N}, Name{"Veltra 7720DN", kVeltra7720DN},
                           Name{"Veltra 7720", 0}, Name{"V", 0}, Name{"", 0}}) {
    ModelId id = 0xFFFF;
    QueryModelByName(page.AtEnd(std::string(name.text) + '\0'), OutValue<ModelId>(&id));
    EXPECT_EQ(id, name.id) << name.text;
  }
  struct Settings {
    std::vector<std::string> strings;
    std::uint32_t picture;
  };
  const Settings settings[] = {
      {{"KTPaperTrayConfiguration", "None"}, IDB_PRINTER},
      {{"Other", "x", "KTPaperTrayConfiguration", "1TrayModule"}, IDB_PRINTER_TRAY_MODULE},
      {{"KTPaperTrayConfiguration"}, 0},
      {{"x", "KTPaperTrayConfiguration", "KTPaperTrayConfiguration", "None"}, 0},
  };
  for (const Settings& s : settings) {
    std::uint32_t out = 0xA5A5A5A5u;
    EXPECT_EQ(SelectPicture(page.AtEnd(Image(s.strings)), OutValue<std::uint32_t>(&out)), s.picture);
    EXPECT_EQ(out, s.picture);
  }
  // Request 1007 reads the host's settings where they lie: its keyword, a near
  // miss of it and the closing NUL at every offset of the page's last blocks,
  // and settings from the page's first byte that the lists' capacity ends.
  for (std::size_t pad = 1; pad <= 90; ++pad) {
    for (const auto& strings : {std::vector<std::string>{Text(pad), "KTPaperTrayConfiguration"},
                                std::vector<std::string>{"x", Text(pad), "KTPaperTrayConfiguration", "None"},
                                std::vector<std::string>{"x", Text(pad), "KTPaperTrayConfiguratioX"},
                                std::vector<std::string>{"x", Text(pad), "KTPaper"}}) {
      const std::uint32_t expected = strings.back() == "None" ? IDB_PRINTER : 0;
      std::uint32_t out = 0;
      EXPECT_EQ(SelectPicture(page.AtEnd(Image(strings)), OutValue<std::uint32_t>(&out)), expected) << pad;
      EXPECT_EQ(SelectPicture(page.AtStart(Image(strings)), OutValue<std::uint32_t>(&out)), expected) << pad;
    }
  }
  std::uint32_t out = 0;
  EXPECT_EQ(SelectPicture(page.AtStart(Image({"KTPaperTrayConfiguration", "None", Text(4000)})),
                          OutValue<std::uint32_t>(&out)),
            0u);
}

}  // namespace
}  // namespace dezariz::test
