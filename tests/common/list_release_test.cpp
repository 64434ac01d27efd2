// A list destroyed through delete hands its storage to MemBlockFree. This
// program links the lists without the module's memory blocks and watches the
// release in their place.
#include <cstddef>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "common/keyed_string_list.h"
#include "common/memory.h"
#include "common/string_list.h"

namespace dezariz {
namespace {
std::vector<void*> released;
}  // namespace

void MemBlockFree(void* userArea) { released.push_back(userArea); }

namespace {

// Where a guarded block's user area would be: the list is placed there and
// deleted through a StringList pointer, as a list on the heap would be.
alignas(std::max_align_t) unsigned char storage[sizeof(KeyedStringList)];

TEST(ListRelease, DeleteHandsTheObjectToMemBlockFreeOnce) {
  const char multiSz[] = "colour\0red\0";
  struct Case {
    const char* name;
    StringList* (*make)(void*, const char*);
  };
  const Case cases[] = {
      {"StringList", [](void* at, const char* m) -> StringList* { return ::new (at) StringList(m); }},
      {"KeyedStringList", [](void* at, const char* m) -> StringList* { return ::new (at) KeyedStringList(m, '\0'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    released.clear();
    StringList* list = c.make(storage, multiSz);
    ASSERT_EQ(list->Count(), 2);
    delete list;
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], static_cast<void*>(storage));
  }
}

TEST(ListRelease, ListsInScopeReleaseNothing) {
  released.clear();
  {
    StringList list("a\0");
    KeyedStringList keyed("k\0v\0", '\0');
  }
  EXPECT_TRUE(released.empty());
}

}  // namespace
}  // namespace dezariz
