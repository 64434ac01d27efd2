#include "autoconfig/option_library_scratch.h"

#include <new>

namespace dezariz {

// Further slots, a page each: made when every slot so far is held at once.
struct OptionLibraryScratch::SlotPage {
  static constexpr std::size_t kSlots = (platform::kPageSize - sizeof(std::atomic<SlotPage*>)) / sizeof(Slot);
  std::atomic<SlotPage*> next{nullptr};
  Slot slots[kSlots];
};

namespace {

constinit OptionLibraryScratch processScratch;

// Reserved without access, then only the room committed: the page before it
// and the guard behind it stay reserved and uncommitted, so any touch faults.
std::uint8_t* MakeRoom() {
  void* reservation = platform::VirtualAlloc(/*address=*/nullptr, OptionLibraryScratch::kReservation,
                                             platform::kMemReserve, platform::kPageNoAccess);
  if (reservation == nullptr) return nullptr;
  void* room =
      platform::VirtualAlloc(static_cast<std::uint8_t*>(reservation) + platform::kPageSize,
                             OptionLibraryScratch::kAnswerRoom, platform::kMemCommit, platform::kPageReadWrite);
  if (room == nullptr) {
    platform::VirtualFree(reservation, /*size=*/0, platform::kMemRelease);
    return nullptr;
  }
  return static_cast<std::uint8_t*>(room);
}

void FreeRoom(std::uint8_t* room) {
  platform::VirtualFree(room - platform::kPageSize, /*size=*/0, platform::kMemRelease);
}

}  // namespace

OptionLibraryScratch::Claim::~Claim() {
  if (slot != nullptr) slot->holder.store(0, std::memory_order_release);
}

// Not inlined: its frame's address is the claim's depth on the stack.
[[gnu::noinline]] OptionLibraryScratch::Claim OptionLibraryScratch::ClaimRoom() {
  const auto depth = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uint32_t self = platform::GetCurrentThreadId();
  for (Slot& slot : kept)
    if (Hold(slot, self, depth)) return Furnish(slot);
  for (SlotPage* page = pages.load(std::memory_order_acquire); page != nullptr;
       page = page->next.load(std::memory_order_relaxed))
    for (Slot& slot : page->slots)
      if (Hold(slot, self, depth)) return Furnish(slot);
  return ClaimOnNewPage(self, depth);
}

bool OptionLibraryScratch::Hold(Slot& slot, std::uint32_t self, std::uintptr_t depth) {
  const std::uint32_t holder = slot.holder.load(std::memory_order_relaxed);
  if (holder == self) {
    // A query of this thread that still runs claimed from higher up the stack
    // than any claim made inside it (a call-back); one claimed at this depth
    // or deeper is gone, unwound by a fault: its room is this claim's.
    if (depth < slot.depth.load(std::memory_order_relaxed)) return false;
    slot.depth.store(depth, std::memory_order_relaxed);
    return true;
  }
  if (holder != 0) return false;
  platform::BeforeRoomClaim();
  std::uint32_t expected = 0;
  // Of the threads that saw the slot free, one claims it.
  if (!slot.holder.compare_exchange_strong(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  slot.depth.store(depth, std::memory_order_relaxed);
  return true;
}

OptionLibraryScratch::Claim OptionLibraryScratch::Furnish(Slot& slot) {
  // Only the holder writes the room, and the holder before it released it.
  std::uint8_t* made = slot.room.load(std::memory_order_relaxed);
  if (made == nullptr) {
    made = MakeRoom();
    if (made == nullptr) {
      slot.holder.store(0, std::memory_order_release);  // free for the next claim
      return Claim(nullptr, nullptr);
    }
    slot.room.store(made, std::memory_order_release);  // Room() reads it from any thread
  }
  return Claim(&slot, made);
}

OptionLibraryScratch::Claim OptionLibraryScratch::ClaimOnNewPage(std::uint32_t self, std::uintptr_t depth) {
  void* memory =
      platform::VirtualAlloc(/*address=*/nullptr, platform::kPageSize, platform::kMemReserve, platform::kPageNoAccess);
  if (memory == nullptr) return Claim(nullptr, nullptr);
  if (platform::VirtualAlloc(memory, platform::kPageSize, platform::kMemCommit, platform::kPageReadWrite) == nullptr) {
    platform::VirtualFree(memory, /*size=*/0, platform::kMemRelease);
    return Claim(nullptr, nullptr);
  }
  auto* page = new (memory) SlotPage;
  Slot& first = page->slots[0];
  first.holder.store(self, std::memory_order_relaxed);  // held before anyone can see it
  first.depth.store(depth, std::memory_order_relaxed);
  SlotPage* head = pages.load(std::memory_order_relaxed);
  do {
    page->next.store(head, std::memory_order_relaxed);
  } while (!pages.compare_exchange_weak(head, page, std::memory_order_release, std::memory_order_relaxed));
  return Furnish(first);
}

bool OptionLibraryScratch::Reserve() {
  const Claim first = ClaimRoom();
  return first.Room() != nullptr;
}

void OptionLibraryScratch::Release() {
  auto give = [](Slot& slot) {
    std::uint8_t* room = slot.room.exchange(nullptr, std::memory_order_acq_rel);
    if (room != nullptr) FreeRoom(room);
    slot.holder.store(0, std::memory_order_relaxed);
    slot.depth.store(0, std::memory_order_relaxed);
  };
  for (Slot& slot : kept) give(slot);
  for (SlotPage* page = pages.exchange(nullptr, std::memory_order_acq_rel); page != nullptr;) {
    for (Slot& slot : page->slots) give(slot);
    SlotPage* next = page->next.load(std::memory_order_relaxed);
    page->~SlotPage();
    platform::VirtualFree(page, /*size=*/0, platform::kMemRelease);
    page = next;
  }
}

std::uint8_t* OptionLibraryScratch::Room() const { return kept[0].room.load(std::memory_order_acquire); }

OptionLibraryScratch& ProcessOptionLibraryScratch() { return processScratch; }

void ReleaseOptionLibraryScratch() { processScratch.Release(); }

}  // namespace dezariz
