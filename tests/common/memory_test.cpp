// Guarded memory blocks: a valid block goes back to the heap its header
// names; a damaged one stays allocated and is reported once. Runs on the
// stand-ins and on Wine's heaps and files.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/memory.h"
#include "common/module_state.h"
#include "tests/support/runtime_env.h"

namespace dezariz::test {
namespace {

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Plain address arithmetic that reads nothing and logs nothing. MemBlockFromUserArea gives null
// and writes an entry for a damaged block, so tests that damage a header or count entries reach it
// through this instead.
MemBlockHeader* HeaderOf(void* userArea) {
  return reinterpret_cast<MemBlockHeader*>(Address(userArea) - sizeof(MemBlockHeader));
}

// The one entry an invalid block at `header` writes.
std::string InvalidEntry(std::uintptr_t header) {
  char text[80];
  // The entry shows the low 32 bits only, so a header at 0x7f001234abcd is logged as 1234abcd.
  // File and line are the same whichever function finds the block invalid.
  std::snprintf(text, sizeof text, "DAVU[INFO]: memory.cpp(562): Invalid MemBlock, addr = %08x.",
                static_cast<unsigned>(header & 0xFFFFFFFFu));
  return text;
}

using MemoryTest = RuntimeTest;

TEST_F(MemoryTest, AllocatedBlockCarriesItsHeader) {
  Attach(1);
  void* userArea = MemBlockAlloc(24);
  ASSERT_NE(userArea, nullptr);
  // Filling all 24 bytes before the header is checked shows that the user area does not overlap
  // it.
  std::memset(userArea, 0x5A, 24);  // the user area is all the caller's

  MemBlockHeader* header = MemBlockFromUserArea(userArea);
  ASSERT_EQ(header, HeaderOf(userArea));
  // Bytes in memory order, which a little-endian read turns into 0x4B547044.
  const unsigned char magicBytes[] = {0x44, 0x70, 0x54, 0x4B};
  EXPECT_EQ(std::memcmp(header, magicBytes, 4), 0);
  EXPECT_EQ(header->heap, moduleState.heap);
  EXPECT_EQ(header->userArea, userArea);
  EXPECT_TRUE(MemBlockIsValid(header));
  EXPECT_TRUE(BlockIsAllocated(moduleState.heap, header));

  MemBlockFree(userArea);
  EXPECT_FALSE(BlockIsAllocated(moduleState.heap, header));
  EXPECT_FALSE(ReadLog()) << "a valid block logs nothing";
}

TEST_F(MemoryTest, BlockGoesBackToTheHeapInItsOwnHeader) {
  Attach(1);
  platform::HeapHandle other = platform::HeapCreate(0, 0x10000, 0);
  ASSERT_NE(other, nullptr);
  void* mine = MemBlockAlloc(8);
  void* theirs = MemBlockAlloc(other, 8);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(HeaderOf(theirs)->heap, other);

  // No heap is passed, so the owner can only come from the block's header. A free that used the
  // module's heap would leave this block allocated in the other one.
  MemBlockFree(theirs);
  // The block is gone by now, but HeaderOf only computes an address and does not touch the freed
  // memory.
  EXPECT_FALSE(BlockIsAllocated(other, HeaderOf(theirs)));
  EXPECT_TRUE(BlockIsAllocated(moduleState.heap, HeaderOf(mine)));
  // Takes the header where MemBlockFree takes the user area; a valid block is freed either way.
  MemBlockRelease(HeaderOf(mine));
  EXPECT_FALSE(BlockIsAllocated(moduleState.heap, HeaderOf(mine)));
  platform::HeapDestroy(other);
  EXPECT_FALSE(ReadLog());
}

TEST_F(MemoryTest, AllocationEdges) {
  Attach(1);
  void* first = MemBlockAlloc(0);
  void* second = MemBlockAlloc(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Even an empty block needs room for its own header, so two of them cannot share an address.
  EXPECT_NE(first, second);
  MemBlockFree(first);
  MemBlockFree(second);

  EXPECT_EQ(MemBlockAlloc(nullptr, 8), nullptr) << "no heap";
  // The header holds a magic and two pointers, more than the 8 bytes left below the maximum. With
  // a header of 24 bytes the sum would wrap round to 15, and the heap would grant a block too
  // small for its own header.
  EXPECT_EQ(MemBlockAlloc(std::numeric_limits<std::size_t>::max() - 8), nullptr) << "size and header overflow";
  EXPECT_FALSE(ReadLog());
}

TEST_F(MemoryTest, NullIsIgnoredByFreeAndFromUserArea) {
  Attach(1);
  MemBlockFree(nullptr);
  EXPECT_EQ(MemBlockFromUserArea(nullptr), nullptr);
  EXPECT_FALSE(ReadLog());
}

TEST_F(MemoryTest, NullHeaderIsInvalidAndLogged) {
  Attach(1);
  EXPECT_FALSE(MemBlockIsValid(nullptr));
  MemBlockRelease(nullptr);
  // One entry for each of the two calls, with the address printed as 00000000. A null user area is
  // ignored silently, while a null header counts as an invalid block.
  EXPECT_EQ(LoggedEntries(), (Entries{InvalidEntry(0), InvalidEntry(0)}));
}

TEST_F(MemoryTest, DamagedBlockIsLoggedOnceAndKept) {
  struct Case {
    const char* name;
    void (*damage)(MemBlockHeader* header);
  };
  // Each case breaks one field and leaves the other intact, so the magic and the back pointer are
  // each shown to be checked. The reversed magic catches a comparison made in the wrong byte
  // order.
  const Case cases[] = {
      {"another magic", [](MemBlockHeader* h) { h->magic = MemBlockMagic + 1; }},
      {"magic bytes reversed", [](MemBlockHeader* h) { h->magic = 0x4470544B; }},
      {"back pointer elsewhere", [](MemBlockHeader* h) { h->userArea = static_cast<char*>(h->userArea) + 8; }},
      {"back pointer to the header", [](MemBlockHeader* h) { h->userArea = h; }},
  };
  Attach(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* userArea = MemBlockAlloc(16);
    ASSERT_NE(userArea, nullptr);
    MemBlockHeader* header = HeaderOf(userArea);
    c.damage(header);
    // Taken after the damage and before the free, to show below that a refused block is not
    // written to either.
    const MemBlockHeader damaged = *header;

    RemoveLog();
    MemBlockFree(userArea);
    EXPECT_EQ(LoggedEntries(), Entries{InvalidEntry(Address(header))});
    EXPECT_TRUE(BlockIsAllocated(moduleState.heap, header)) << "freed";
    EXPECT_EQ(std::memcmp(&damaged, header, sizeof damaged), 0) << "header changed";

    // Each way in reports it once, and none frees.
    RemoveLog();
    EXPECT_EQ(MemBlockFromUserArea(userArea), nullptr);
    EXPECT_FALSE(MemBlockIsValid(header));
    MemBlockRelease(header);
    // Three calls, three equal entries: each call checks the block anew and reports it once, and
    // nothing remembers that it was reported before.
    EXPECT_EQ(LoggedEntries(), Entries(3, InvalidEntry(Address(header))));
    EXPECT_TRUE(BlockIsAllocated(moduleState.heap, header)) << "freed";
  }
}

TEST_F(MemoryTest, CopiedBlockIsInvalidAtItsNewPlace) {
  Attach(1);
  void* userArea = MemBlockAlloc(16);
  ASSERT_NE(userArea, nullptr);
  // The user bytes follow the header directly, as in an allocated block, so MemBlockFree finds
  // copy.header from copy.user.
  struct {
    MemBlockHeader header;
    unsigned char user[16];
  } copy;
  std::memcpy(&copy, HeaderOf(userArea), sizeof copy);
  // With the magic intact, only the back pointer can give the copy away: it still names the user
  // area of the original.
  ASSERT_EQ(copy.header.magic, MemBlockMagic);
  MemBlockFree(copy.user);
  EXPECT_EQ(LoggedEntries(), Entries{InvalidEntry(Address(&copy.header))});
  // The copied header names a real heap and points at a live block, so a free that trusted either
  // could have released the original.
  EXPECT_TRUE(BlockIsAllocated(moduleState.heap, HeaderOf(userArea)));
}

TEST_F(MemoryTest, InvalidBlockPassesSilentlyAboveLevelOne) {
  // The entry has level 1, which none of these settings lets through: a missing value and 0 leave
  // the log off, 2 and 5 set the threshold above it.
  for (std::optional<std::uint32_t> debugLevel : {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{0},
                                                  std::optional<std::uint32_t>{2}, std::optional<std::uint32_t>{5}}) {
    Attach(debugLevel);
    void* userArea = MemBlockAlloc(16);
    ASSERT_NE(userArea, nullptr);
    HeaderOf(userArea)->magic = 0;
    MemBlockFree(userArea);
    EXPECT_FALSE(ReadLog()) << "DebugLevel " << (debugLevel ? std::to_string(*debugLevel) : "missing");
    // Refusing the block does not depend on the log: it stays allocated even when nothing is
    // reported.
    EXPECT_TRUE(BlockIsAllocated(moduleState.heap, HeaderOf(userArea)));
  }
}

}  // namespace
}  // namespace dezariz::test
