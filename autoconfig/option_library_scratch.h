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
// its destructors. Such a fault leaves its room claimed (and the library's
// load referenced) until the thread that faulted claims a room again from no
// deeper on its stack, which proves the faulted query gone: that claim takes
// the room back. Every room ever made stays on the scratch's slots, so a room
// is made only when more queries run at once than ever before, and the detach
// gives back every one of them, stranded ones included.
#pragma once

#include <atomic>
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
  // A longer one written tail first may reach other memory before it faults,
  // another query's room included: the limit holds for concurrent answers too.
  static constexpr std::size_t kTrailingGuard = 0x400000;
  static constexpr std::size_t kReservation = platform::kPageSize + kAnswerRoom + kTrailingGuard;
  // Slots in the scratch itself: enough for a host that asks from a few
  // threads. Past them, slots come in pages of their own, made once each.
  static constexpr std::size_t kKeptRooms = 8;

 private:
  struct Slot {
    // 0 while free, else the identifier of the thread that holds it.
    std::atomic<std::uint32_t> holder{0};
    // Where on its stack the holder claimed it: read by the holder alone.
    std::atomic<std::uintptr_t> depth{0};
    // Made by the first claimant, then kept until the detach.
    std::atomic<std::uint8_t*> room{nullptr};
  };
  struct SlotPage;

 public:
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
    Claim(Slot* slot, std::uint8_t* room) : slot(slot), room(room) {}
    Slot* slot;
    std::uint8_t* room;
  };

  // A free slot's room, made on its first use, or a room this thread left
  // stranded; past every slot made so far, a page of new slots. Without a
  // room (a reservation or commit refused), Room() is null, the slot is free
  // again, and the next claim tries again.
  Claim ClaimRoom();

  // Makes the first free slot's room and leaves it free, as the load's first query does.
  bool Reserve();
  // At detach, when no query runs: gives back every room and slot page, claimed or not.
  void Release();

  // The first slot's room, or null while it is not made: the room every
  // answer of a host that asks one query at a time lands in.
  std::uint8_t* Room() const;

 private:
  static bool Hold(Slot& slot, std::uint32_t self, std::uintptr_t depth);
  static Claim Furnish(Slot& slot);
  Claim ClaimOnNewPage(std::uint32_t self, std::uintptr_t depth);

  Slot kept[kKeptRooms];
  // Pages of further slots, newest first; only ever pushed until the detach.
  std::atomic<SlotPage*> pages{nullptr};
};

OptionLibraryScratch& ProcessOptionLibraryScratch();

// The detach's one call.
void ReleaseOptionLibraryScratch();

}  // namespace dezariz
