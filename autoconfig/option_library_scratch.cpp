#include "autoconfig/option_library_scratch.h"

namespace dezariz {
namespace {

constinit OptionLibraryScratch processScratch;

}  // namespace

bool OptionLibraryScratch::Reserve() {
  if (room_ != nullptr) return true;
  // Reserved without access, then only the room committed: the pages before
  // and behind it stay reserved and uncommitted, so any touch faults.
  void* reservation =
      platform::VirtualAlloc(/*address=*/nullptr, kReservation, platform::kMemReserve, platform::kPageNoAccess);
  if (reservation == nullptr) return false;
  void* room = platform::VirtualAlloc(static_cast<std::uint8_t*>(reservation) + platform::kPageSize, kAnswerRoom,
                                      platform::kMemCommit, platform::kPageReadWrite);
  if (room == nullptr) {
    platform::VirtualFree(reservation, /*size=*/0, platform::kMemRelease);
    return false;
  }
  reservation_ = reservation;
  room_ = static_cast<std::uint8_t*>(room);
  return true;
}

void OptionLibraryScratch::Release() {
  if (reservation_ == nullptr) return;
  platform::VirtualFree(reservation_, /*size=*/0, platform::kMemRelease);
  reservation_ = nullptr;
  room_ = nullptr;
}

OptionLibraryScratch& ProcessOptionLibraryScratch() { return processScratch; }

void ReleaseOptionLibraryScratch() { processScratch.Release(); }

}  // namespace dezariz
