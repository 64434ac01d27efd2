// Guarded memory blocks: the header in front of every user area is checked
// before the block goes back to the heap it names.
#include "common/memory.h"

#include <cstdint>
#include <limits>

#include "common/diagnostic_log.h"
#include "common/module_state.h"
#include "platform/runtime_calls.h"

namespace dezariz {
namespace {

constexpr std::size_t kHeaderSize = sizeof(MemBlockHeader);

// The invalid-block entry names a fixed line; it does not move with edits to this file.
constexpr std::int32_t kInvalidBlockLogLine = 562;

void* UserAreaOf(const MemBlockHeader* header) {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(header) + kHeaderSize);
}

}  // namespace

void* MemBlockAlloc(void* heap, std::size_t size) {
  if (heap == nullptr || size > std::numeric_limits<std::size_t>::max() - kHeaderSize) return nullptr;
  void* block = platform::HeapAlloc(heap, /*flags=*/0, kHeaderSize + size);
  if (block == nullptr) return nullptr;
  auto* header = static_cast<MemBlockHeader*>(block);
  *header = MemBlockHeader{MemBlockMagic, 0, heap, /*allocatorData=*/nullptr, UserAreaOf(header)};
  return header->userArea;
}

void* MemBlockAlloc(std::size_t size) { return MemBlockAlloc(moduleState.heap, size); }

bool MemBlockIsValid(const MemBlockHeader* header) {
  if (header != nullptr && header->magic == MemBlockMagic && header->userArea == UserAreaOf(header)) return true;
  // The compiler's path of this file carries the build machine's folders, with
  // forward slashes that the log does not cut; the entry shows the file's own name.
  LogPrint(kLogInfo, __FILE_NAME__, kInvalidBlockLogLine, "", "Invalid MemBlock, addr = %08x.\n",
           static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(header) & 0xFFFFFFFFu));
  return false;
}

void MemBlockRelease(MemBlockHeader* header) {
  if (MemBlockIsValid(header)) platform::HeapFree(header->heap, /*flags=*/0, header);  // result unused
}

MemBlockHeader* MemBlockFromUserArea(void* userArea) {
  if (userArea == nullptr) return nullptr;
  auto* header = reinterpret_cast<MemBlockHeader*>(reinterpret_cast<std::uintptr_t>(userArea) - kHeaderSize);
  return MemBlockIsValid(header) ? header : nullptr;
}

void MemBlockFree(void* userArea) {
  if (userArea == nullptr) return;
  MemBlockHeader* header = MemBlockFromUserArea(userArea);
  if (header == nullptr) return;  // logged once already; the block stays allocated
  MemBlockRelease(header);
}

}  // namespace dezariz
