// Where the option query library writes its answers. The library is not told
// how large its destination is, and its texts come from the printer over the
// network, so no answer is received on the module's stack: it lands in pages of
// the module's own, outside every heap, with a no-access page before the room
// and kTrailingGuard bytes of reserved, never committed pages behind it.
//
// A room belongs to one query from the export's call until its answer is
// copied out, and no lock is held meanwhile: the library may call the module
// back, other threads may ask at the same time, fibers may switch under a
// query, and a host may recover from a fault inside the library, which unwinds
// through the module without running its destructors. A room is claimed by a
// stack, not a thread: a fiber has a stack of its own. A claim whose query the
// host unwound is taken back by a later claim on the same stack that proves it
// gone: one made from no deeper, or from deeper when the claiming frame no
// longer holds the claim's cookie or is no longer among the frames above it (a
// call-back's outer query still is). Such a claim then takes back every other
// unwound claim of its stack too (a call-back's query unwound with its outer
// one), and so does a claim that finds no room free; the thread's detach takes
// back what was claimed on the stack it ends on. A room is made only while
// fewer rooms exist than claims are under way, so the rooms never outnumber the
// queries in flight (claims of unwound queries not yet taken back count as in
// flight); past kMostRoomsKept free rooms, a room is given back when its query
// ends. The process detach gives back every room, stranded ones included.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/virtual_memory_calls.h"

namespace dezariz {

// An export of the option library, as the binding calls it.
using AnswerExport = std::int32_t (*)(void* hostContext, const char* valueName, std::uint32_t index, void* destination);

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
  // Free rooms kept between queries at most: a burst of more queries at once
  // makes rooms that go again when its queries end.
  static constexpr std::size_t kMostRoomsKept = 64;

 private:
  // A cache line each: threads asking at once do not share one.
  struct alignas(64) Slot {
    // 0 while free, else the base of the stack the holding claim was made on.
    std::atomic<std::uintptr_t> holder{0};
    // The claim's frame, where its caller keeps the claim's cookie, and while
    // the library answers into the room, Ask's stack pointer (else 0): read
    // and written on the holder's stack alone.
    std::atomic<std::uintptr_t> depth{0};
    std::atomic<std::uintptr_t> asking{0};
    std::atomic<const std::uint64_t*> cookieAt{nullptr};
    std::atomic<std::uint64_t> cookie{0};
    std::atomic<std::uint64_t> claims{0};
    // Made by a claimant, kept until the detach or a burst's end.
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
    // Asks `entry` for its answer into the room, from a frame of its own: met
    // above a later claim of the same stack, that frame shows the claim's
    // query still runs (a call-back's outer query). The claim has a room.
    static std::int32_t Ask(const Claim& claim, AnswerExport entry, void* hostContext, const char* valueName,
                            std::uint32_t index);

   private:
    friend class OptionLibraryScratch;
    Claim(OptionLibraryScratch* scratch, Slot* slot, std::uint8_t* room);
    OptionLibraryScratch* scratch;
    Slot* slot;
    std::uint8_t* room;
    // Stays in this frame while the query runs; a later claim on the same
    // stack finds it gone once the host has unwound and reused the frame.
    std::uint64_t cookie;
  };

  // A free room, or one this stack left behind; past them, a room of its own
  // when fewer rooms exist than claims are under way. Without a room (a
  // reservation or commit refused), Room() is null and the next claim tries
  // again.
  Claim ClaimRoom();

  // Makes a room and leaves it free, as the load's first query does.
  bool Reserve();
  // At a thread's detach: takes back every room claimed on the stack it ends on.
  void ReleaseStack(std::uintptr_t stackBase);
  // At detach, when no query runs: gives back every room and slot page, claimed or not.
  void Release();

  // The first slot's room, or null while it is not made: the room every
  // answer of a host that asks one query at a time lands in.
  std::uint8_t* Room() const;

 private:
  enum class Took { kNothing, kRoom, kSlot };
  struct Asker {
    std::uintptr_t stack, depth;
  };
  static bool Unwound(const Slot& slot, std::uintptr_t depth);
  Took TryHold(Slot& slot, const Asker& asker, bool withoutRoom);
  bool TakeBackUnwound(const Asker& asker, const Slot* except);
  void GiveBackFreeRooms();
  Claim Furnish(Slot& slot);
  Claim ClaimOnNewPage(const Asker& asker);
  void GiveBack(Slot& slot);
  void TakeBack(Slot& slot);
  template <typename Visit>
  bool EachSlot(Visit visit);

  Slot kept[kKeptRooms];
  // Pages of further slots, newest first; only ever pushed until the detach.
  std::atomic<SlotPage*> pages{nullptr};
  // Claims under way (unwound ones not yet taken back included), and rooms.
  alignas(64) std::atomic<std::size_t> inFlight{0};
  alignas(64) std::atomic<std::size_t> made{0};
};

OptionLibraryScratch& ProcessOptionLibraryScratch();

// What an answer wrote is the printer's (a community name, say): a room does
// not hold it past its query. The room is zero but for what answers wrote;
// its first page is wiped up to its last byte that is not zero, and past the
// first page as far as the library wrote on without a zero 64-byte line.
void WipeAnswer(std::uint8_t* room);

// The thread detach's one call.
void ReleaseOptionLibraryRoomsOfThisStack();

// The process detach's one call.
void ReleaseOptionLibraryScratch();

}  // namespace dezariz
