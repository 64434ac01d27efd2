// Where the option query library writes its answers. The library is not told
// how large its destination is, and its texts come from the printer over the
// network, so no answer is received on the module's stack: it lands in pages of
// the module's own, outside every heap, with a no-access page on either side.
// An answer of up to kAnswerRoom bytes fits and is then cut to its field; a
// longer one faults inside the library, at the page behind the room.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/slim_lock_calls.h"
#include "platform/virtual_memory_calls.h"

namespace dezariz {

class OptionLibraryScratch {
 public:
  // 64 KiB: every text a printer could plausibly send, and then some.
  static constexpr std::size_t kAnswerRoom = 0x10000;
  static constexpr std::size_t kReservation = platform::kPageSize + kAnswerRoom + platform::kPageSize;

  // Made by the first query of a load that needs it, with Lock() held; later
  // calls find it made. False leaves it unreserved: that query fails as the
  // binding's own failure, and the next one tries again.
  bool Reserve();
  // At detach; also when nothing is reserved.
  void Release();

  // The first byte of the room, or null when nothing is reserved.
  std::uint8_t* Room() const { return room_; }
  // One answer at a time: held from the export's call until its bytes are copied out.
  platform::SlimLock* Lock() { return &lock_; }

 private:
  void* reservation_ = nullptr;
  std::uint8_t* room_ = nullptr;
  platform::SlimLock lock_;
};

OptionLibraryScratch& ProcessOptionLibraryScratch();

// The detach's one call.
void ReleaseOptionLibraryScratch();

}  // namespace dezariz
