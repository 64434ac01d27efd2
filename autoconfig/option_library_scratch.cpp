#include "autoconfig/option_library_scratch.h"

#include <atomic>

namespace dezariz {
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
  if (room != nullptr) scratch->GiveBack(kept, room);
}

OptionLibraryScratch::Claim OptionLibraryScratch::ClaimRoom() {
  for (std::size_t i = 0; i < kKeptRooms; ++i) {
    std::atomic_ref<std::uint32_t> claimed(kept[i].claimed);
    if (claimed.load(std::memory_order_relaxed) != 0 || claimed.exchange(1, std::memory_order_acquire) != 0) continue;
    std::atomic_ref<std::uint8_t*> room(kept[i].room);
    std::uint8_t* made = room.load(std::memory_order_relaxed);
    if (made == nullptr) {
      made = MakeRoom();
      if (made == nullptr) {
        claimed.store(0, std::memory_order_release);
        return Claim(this, i, nullptr);
      }
      room.store(made, std::memory_order_release);
    }
    return Claim(this, i, made);
  }
  return Claim(this, kKeptRooms, MakeRoom());
}

void OptionLibraryScratch::GiveBack(std::size_t index, std::uint8_t* room) {
  if (index == kKeptRooms) {
    FreeRoom(room);
    return;
  }
  std::atomic_ref<std::uint32_t>(kept[index].claimed).store(0, std::memory_order_release);
}

bool OptionLibraryScratch::Reserve() {
  const Claim first = ClaimRoom();
  return first.Room() != nullptr;
}

void OptionLibraryScratch::Release() {
  for (KeptRoom& k : kept) {
    std::uint8_t* room = std::atomic_ref<std::uint8_t*>(k.room).exchange(nullptr, std::memory_order_acq_rel);
    if (room != nullptr) FreeRoom(room);
    std::atomic_ref<std::uint32_t>(k.claimed).store(0, std::memory_order_relaxed);
  }
}

std::uint8_t* OptionLibraryScratch::Room() const {
  return std::atomic_ref<std::uint8_t*>(kept[0].room).load(std::memory_order_acquire);
}

OptionLibraryScratch& ProcessOptionLibraryScratch() { return processScratch; }

void ReleaseOptionLibraryScratch() { processScratch.Release(); }

}  // namespace dezariz
