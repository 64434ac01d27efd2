// Guarded memory blocks (not built yet).
#include "src/common/memory.h"

namespace dezariz {
void MemBlockFree(void*) {}
}  // namespace dezariz
