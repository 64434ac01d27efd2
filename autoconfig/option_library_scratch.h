// Where the option query library writes its answers. The library is not told
// how large its destination is, and its texts come from the printer over the
// network, so no answer is received on the module's stack: it lands in pages of
// the module's own, outside every heap, with a no-access page before the room
// and kTrailingGuard bytes of reserved, never committed pages behind it.
//
// A room belongs to one query from the export's call until its answer is
// copied out, and no lock is held meanwhile: the library may call the module
// back, other threads may ask at the same time, and a host may recover from a
// fault inside the library, which unwinds through the module without running
// its destructors. Such a fault leaves its room claimed for good (and the
// library's load referenced); it costs nothing else, and the next queries
// take other rooms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/virtual_memory_calls.h"

namespace dezariz {

class OptionLibraryScratch {
 public:
  // 64 KiB: every text a printer could plausibly send, and then some.
  static constexpr std::size_t kAnswerRoom = 0x10000;
  // Reserved address space costs no memory. An answer of up to kAnswerRoom +
  // kTrailingGuard bytes faults inside this reservation, in whatever order the
  // library writes it (the runtime's memset writes a large block's tail first).
  static constexpr std::size_t kTrailingGuard = 0x400000;
  static constexpr std::size_t kReservation = platform::kPageSize + kAnswerRoom + kTrailingGuard;
  // Rooms kept from their first use to the detach, one per query running at
  // the same moment (threads, and call-backs inside a query). A query that
  // finds them all claimed makes a room of its own and releases it afterwards.
  static constexpr std::size_t kKeptRooms = 8;

  // One answer's room, claimed for its owner's lifetime.
  class Claim {
   public:
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim();
    // The first byte of the room, or null when none could be made.
    std::uint8_t* Room() const { return room; }

   private:
    friend class OptionLibraryScratch;
    Claim(OptionLibraryScratch* scratch, std::size_t kept, std::uint8_t* room)
        : scratch(scratch), kept(kept), room(room) {}
    OptionLibraryScratch* scratch;
    std::size_t kept;  // index of the kept room, or kKeptRooms for a room of this answer alone
    std::uint8_t* room;
  };

  // The first free kept room, made on its first use; else a room of its own.
  // Without a room (the reservation or the commit refused), Room() is null,
  // nothing stays reserved, and the next claim tries again.
  Claim ClaimRoom();

  // Makes the first free kept room and leaves it free, as the load's first query does.
  bool Reserve();
  // At detach, when no query runs: gives back every kept room, claimed or not.
  void Release();

  // The first byte of the first kept room, or null while it is not made: the
  // room every answer of a host that asks one query at a time lands in.
  std::uint8_t* Room() const;

 private:
  struct KeptRoom {
    // 0 while free, 1 while a query holds it; only touched through std::atomic_ref.
    std::uint32_t claimed = 0;
    // Written by the claimant alone, read by others after an acquire of `claimed`,
    // or through Room(); only touched through std::atomic_ref.
    std::uint8_t* room = nullptr;
  };
  void GiveBack(std::size_t kept, std::uint8_t* room);

  mutable KeptRoom kept[kKeptRooms];
};

OptionLibraryScratch& ProcessOptionLibraryScratch();

// The detach's one call.
void ReleaseOptionLibraryScratch();

}  // namespace dezariz
