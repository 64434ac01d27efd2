// Guarded memory blocks: every block the module hands out from a heap carries
// a MemBlockHeader in front of its user area, checked again on release.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dezariz {

inline constexpr std::uint32_t MemBlockMagic = 0x4B547044;  // 'K' 'T' 'p' 'D'

struct MemBlockHeader {
  std::uint32_t magic;
  std::uint32_t alignment;  // never read
  void* heap;               // the heap the block came from
  void* allocatorData;      // the allocator's own; the release never touches it
  void* userArea;           // this header's address + 32: a moved copy fails the check
};
static_assert(sizeof(MemBlockHeader) == 32);
static_assert(offsetof(MemBlockHeader, heap) == 8);
static_assert(offsetof(MemBlockHeader, allocatorData) == 16);
static_assert(offsetof(MemBlockHeader, userArea) == 24);

// Takes a block with room for `size` bytes from `heap` and hands out its user
// area; null when the heap is null or cannot give the block. A size of 0 still
// gives a distinct block.
void* MemBlockAlloc(void* heap, std::size_t size);
// The same from the module's private heap.
void* MemBlockAlloc(std::size_t size);

bool MemBlockIsValid(const MemBlockHeader* header);
void MemBlockRelease(MemBlockHeader* header);
MemBlockHeader* MemBlockFromUserArea(void* userArea);
void MemBlockFree(void* userArea);

}  // namespace dezariz
