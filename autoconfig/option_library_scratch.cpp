#include "autoconfig/option_library_scratch.h"

#include <cstring>
#include <new>

namespace dezariz {

// Further slots, a page each: made when every slot so far is held at once.
struct OptionLibraryScratch::SlotPage {
  static constexpr std::size_t kSlots = (platform::kPageSize - sizeof(Slot)) / sizeof(Slot);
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

// Two words at a time, in whatever vector registers the target has.
typedef std::uint64_t WordPair __attribute__((vector_size(16)));

// `bytes` a multiple of 64.
bool AllZero(const std::uint8_t* from, std::size_t bytes) {
  WordPair a{}, b{}, c{}, d{};
  for (std::size_t at = 0; at < bytes; at += 64) {
    WordPair w, x, y, z;
    std::memcpy(&w, from + at, sizeof w);
    std::memcpy(&x, from + at + 16, sizeof x);
    std::memcpy(&y, from + at + 32, sizeof y);
    std::memcpy(&z, from + at + 48, sizeof z);
    a |= w;
    b |= x;
    c |= y;
    d |= z;
  }
  const WordPair all = a | b | c | d;
  return (all[0] | all[1]) == 0;
}

// Whether the frame that made a claim still holds its cookie. The address lies
// between the caller's frame and its stack's base, so it can be read; what it
// holds may belong to a later frame, which is the point, and which the
// address sanitizer would take for a stray read.
[[gnu::no_sanitize_address]] bool CookieStillThere(const std::uint64_t* at, std::uint64_t cookie) {
  return *static_cast<const volatile std::uint64_t*>(at) == cookie;
}

}  // namespace

void WipeAnswer(std::uint8_t* room) {
  constexpr std::size_t kLine = 64, kBlock = 512;
  std::size_t end = 0;
  for (std::size_t block = platform::kPageSize; block > 0 && end == 0; block -= kBlock) {
    if (AllZero(room + block - kBlock, kBlock)) continue;
    for (std::size_t line = block; line > block - kBlock && end == 0; line -= kLine)
      if (!AllZero(room + line - kLine, kLine)) end = line;
  }
  if (end == platform::kPageSize)
    while (end < OptionLibraryScratch::kAnswerRoom && !AllZero(room + end, kLine)) end += kLine;
  std::memset(room, 0, end);
}

OptionLibraryScratch::Claim::Claim(OptionLibraryScratch* scratch, Slot* slot, std::uint8_t* room)
    : scratch(scratch), slot(slot), room(room), cookie(0) {
  if (slot == nullptr) return;
  // Unique to the claim, so that a later claim's cookie in the same place never passes for it.
  const std::uint64_t serial = slot->claims.fetch_add(1, std::memory_order_relaxed) + 1;
  cookie = (serial * 0x9E3779B97F4A7C15u) ^ reinterpret_cast<std::uintptr_t>(slot) ^ 0x5DEECE66Du;
  slot->cookie.store(cookie, std::memory_order_relaxed);
  slot->cookieAt.store(&cookie, std::memory_order_relaxed);
}

OptionLibraryScratch::Claim::~Claim() {
  if (slot != nullptr) scratch->GiveBack(*slot);
}

template <typename Visit>
bool OptionLibraryScratch::EachSlot(Visit visit) {
  for (Slot& slot : kept)
    if (visit(slot)) return true;
  for (SlotPage* page = pages.load(std::memory_order_acquire); page != nullptr;
       page = page->next.load(std::memory_order_relaxed))
    for (Slot& slot : page->slots)
      if (visit(slot)) return true;
  return false;
}

// Not inlined: its frame's address is the claim's depth on the stack.
[[gnu::noinline]] OptionLibraryScratch::Claim OptionLibraryScratch::ClaimRoom() {
  const Asker asker{platform::CurrentStackBase(), reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))};
  inFlight.fetch_add(1, std::memory_order_acq_rel);
  for (;;) {
    Slot* held = nullptr;
    Took took = Took::kNothing;
    auto hold = [&](bool withoutRoom) {
      EachSlot([&](Slot& slot) {
        took = TryHold(slot, asker, withoutRoom);
        if (took == Took::kNothing) return false;
        held = &slot;
        return true;
      });
    };
    hold(/*withoutRoom=*/false);
    if (held != nullptr) {
      if (held->room.load(std::memory_order_acquire) == nullptr) {
        // Given back by a burst's end between the look and the hold.
        held->holder.store(0, std::memory_order_release);
        continue;
      }
      // The host unwound a query of this stack: any other it unwound with it goes too.
      if (took == Took::kRoom) TakeBackUnwound(asker, held);
      return Furnish(*held);
    }
    // Every room is held. Some may be this stack's, unwound, behind a free one
    // the claims before this one found first.
    if (TakeBackUnwound(asker, nullptr)) continue;
    // One more room, while fewer exist than claims are under way.
    std::size_t rooms = made.load(std::memory_order_relaxed);
    bool mayMake = false;
    while (!mayMake && rooms < inFlight.load(std::memory_order_acquire))
      mayMake = made.compare_exchange_weak(rooms, rooms + 1, std::memory_order_acq_rel, std::memory_order_relaxed);
    if (!mayMake) continue;  // as many rooms as claims: one of them is on its way back
    hold(/*withoutRoom=*/true);
    if (held == nullptr) return ClaimOnNewPage(asker);
    if (held->room.load(std::memory_order_acquire) != nullptr)
      made.fetch_sub(1, std::memory_order_relaxed);  // a room came free meanwhile: none to make
    return Furnish(*held);
  }
}

// A claim of the asking stack: one made from here or from higher up is gone,
// unwound by a fault; one made from deeper than a query that still runs (a
// call-back's outer query, say) still finds its cookie in its caller's frame,
// and that frame among the ones above the asker.
bool OptionLibraryScratch::Unwound(const Slot& slot, std::uintptr_t depth) {
  if (depth >= slot.depth.load(std::memory_order_relaxed)) return true;
  if (!CookieStillThere(slot.cookieAt.load(std::memory_order_relaxed), slot.cookie.load(std::memory_order_relaxed)))
    return true;
  // The cookie's word may simply not have been written since. Outside the
  // library's export nothing tells: kept. Inside it, the walk decides.
  const std::uintptr_t asking = slot.asking.load(std::memory_order_relaxed);
  return asking != 0 && !platform::CallStillRuns(reinterpret_cast<const void*>(&Claim::Ask), asking);
}

bool OptionLibraryScratch::TakeBackUnwound(const Asker& asker, const Slot* except) {
  bool took = false;
  EachSlot([&](Slot& slot) {
    if (&slot != except && slot.holder.load(std::memory_order_acquire) == asker.stack && Unwound(slot, asker.depth)) {
      TakeBack(slot);
      took = true;
    }
    return false;
  });
  return took;
}

OptionLibraryScratch::Took OptionLibraryScratch::TryHold(Slot& slot, const Asker& asker, bool withoutRoom) {
  const std::uintptr_t holder = slot.holder.load(std::memory_order_acquire);
  if (holder == asker.stack) {
    if (!Unwound(slot, asker.depth)) return Took::kNothing;
    slot.depth.store(asker.depth, std::memory_order_relaxed);
    slot.asking.store(0, std::memory_order_relaxed);
    inFlight.fetch_sub(1, std::memory_order_acq_rel);  // the unwound claim's
    // What the unwound query left there, the library's partial answer included.
    if (std::uint8_t* room = slot.room.load(std::memory_order_relaxed)) std::memset(room, 0, kAnswerRoom);
    return Took::kRoom;
  }
  if (holder != 0) return Took::kNothing;
  if (!withoutRoom && slot.room.load(std::memory_order_relaxed) == nullptr) return Took::kNothing;
  platform::BeforeRoomClaim();
  std::uintptr_t expected = 0;
  // Of the claims that saw the slot free, one takes it.
  if (!slot.holder.compare_exchange_strong(expected, asker.stack, std::memory_order_acquire, std::memory_order_relaxed))
    return Took::kNothing;
  slot.depth.store(asker.depth, std::memory_order_relaxed);
  slot.asking.store(0, std::memory_order_relaxed);
  return Took::kSlot;
}

// The slot is held; a room made for it when it has none (`made` already counts it).
OptionLibraryScratch::Claim OptionLibraryScratch::Furnish(Slot& slot) {
  // Only the holder writes the room, and the holder before it released it.
  std::uint8_t* room = slot.room.load(std::memory_order_acquire);
  if (room == nullptr) {
    room = MakeRoom();
    if (room == nullptr) {
      made.fetch_sub(1, std::memory_order_relaxed);
      slot.holder.store(0, std::memory_order_release);  // free for the next claim
      inFlight.fetch_sub(1, std::memory_order_acq_rel);
      return Claim(nullptr, nullptr, nullptr);
    }
    slot.room.store(room, std::memory_order_release);  // Room() reads it from any thread
  }
  return Claim(this, &slot, room);
}

OptionLibraryScratch::Claim OptionLibraryScratch::ClaimOnNewPage(const Asker& asker) {
  auto refused = [&] {
    made.fetch_sub(1, std::memory_order_relaxed);
    inFlight.fetch_sub(1, std::memory_order_acq_rel);
    return Claim(nullptr, nullptr, nullptr);
  };
  void* memory =
      platform::VirtualAlloc(/*address=*/nullptr, platform::kPageSize, platform::kMemReserve, platform::kPageNoAccess);
  if (memory == nullptr) return refused();
  if (platform::VirtualAlloc(memory, platform::kPageSize, platform::kMemCommit, platform::kPageReadWrite) == nullptr) {
    platform::VirtualFree(memory, /*size=*/0, platform::kMemRelease);
    return refused();
  }
  static_assert(sizeof(SlotPage) <= platform::kPageSize);
  auto* page = new (memory) SlotPage;
  Slot& first = page->slots[0];
  first.holder.store(asker.stack, std::memory_order_relaxed);  // held before anyone can see it
  first.depth.store(asker.depth, std::memory_order_relaxed);
  first.asking.store(0, std::memory_order_relaxed);
  SlotPage* head = pages.load(std::memory_order_relaxed);
  do {
    page->next.store(head, std::memory_order_relaxed);
  } while (!pages.compare_exchange_weak(head, page, std::memory_order_release, std::memory_order_relaxed));
  return Furnish(first);
}

void OptionLibraryScratch::GiveBack(Slot& slot) {
  slot.holder.store(0, std::memory_order_release);
  const std::size_t stillInFlight = inFlight.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (made.load(std::memory_order_relaxed) > kMostRoomsKept + stillInFlight) GiveBackFreeRooms();
}

// A burst's rooms go once its queries end, down to kMostRoomsKept free ones.
void OptionLibraryScratch::GiveBackFreeRooms() {
  constexpr std::uintptr_t kGivingBack = 1;  // a holder that is no stack's base
  EachSlot([&](Slot& slot) {
    if (made.load(std::memory_order_relaxed) <= kMostRoomsKept + inFlight.load(std::memory_order_relaxed)) return true;
    std::uintptr_t expected = 0;
    if (slot.room.load(std::memory_order_relaxed) == nullptr ||
        !slot.holder.compare_exchange_strong(expected, kGivingBack, std::memory_order_acquire,
                                             std::memory_order_relaxed))
      return false;
    if (std::uint8_t* room = slot.room.exchange(nullptr, std::memory_order_acq_rel)) {
      made.fetch_sub(1, std::memory_order_relaxed);
      FreeRoom(room);
    }
    slot.holder.store(0, std::memory_order_release);
    return false;
  });
}

void OptionLibraryScratch::TakeBack(Slot& slot) {
  if (std::uint8_t* room = slot.room.load(std::memory_order_relaxed)) std::memset(room, 0, kAnswerRoom);
  GiveBack(slot);
}

bool OptionLibraryScratch::Reserve() {
  const Claim first = ClaimRoom();
  return first.Room() != nullptr;
}

void OptionLibraryScratch::ReleaseStack(std::uintptr_t stackBase) {
  EachSlot([&](Slot& slot) {
    if (slot.holder.load(std::memory_order_acquire) == stackBase) TakeBack(slot);
    return false;
  });
}

void OptionLibraryScratch::Release() {
  auto give = [](Slot& slot) {
    std::uint8_t* room = slot.room.exchange(nullptr, std::memory_order_acq_rel);
    if (room != nullptr) FreeRoom(room);
    slot.holder.store(0, std::memory_order_relaxed);
    slot.depth.store(0, std::memory_order_relaxed);
    slot.asking.store(0, std::memory_order_relaxed);
  };
  for (Slot& slot : kept) give(slot);
  for (SlotPage* page = pages.exchange(nullptr, std::memory_order_acq_rel); page != nullptr;) {
    for (Slot& slot : page->slots) give(slot);
    SlotPage* next = page->next.load(std::memory_order_relaxed);
    page->~SlotPage();
    platform::VirtualFree(page, /*size=*/0, platform::kMemRelease);
    page = next;
  }
  inFlight.store(0, std::memory_order_relaxed);
  made.store(0, std::memory_order_relaxed);
}

std::uint8_t* OptionLibraryScratch::Room() const { return kept[0].room.load(std::memory_order_acquire); }

// Not inlined, and with work after the call, so that it keeps a frame of its own.
[[gnu::noinline]] std::int32_t OptionLibraryScratch::Claim::Ask(const Claim& claim, AnswerExport entry,
                                                                void* hostContext, const char* valueName,
                                                                std::uint32_t index) {
  claim.slot->asking.store(platform::StackPointer(), std::memory_order_relaxed);
  const std::int32_t result = entry(hostContext, valueName, index, claim.room);
  claim.slot->asking.store(0, std::memory_order_relaxed);
  return result;
}

OptionLibraryScratch& ProcessOptionLibraryScratch() { return processScratch; }

void ReleaseOptionLibraryRoomsOfThisStack() { processScratch.ReleaseStack(platform::CurrentStackBase()); }

void ReleaseOptionLibraryScratch() { processScratch.Release(); }

}  // namespace dezariz
