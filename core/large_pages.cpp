/*
 * Gives the system a huge-page hint for the whole 2 MB pages inside a block; without MADV_HUGEPAGE
 * it does nothing.
 */
#include "core/large_pages.h"

#include <sys/mman.h>

namespace quill {

void adviseLargePages(void* block, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (!block)
        return;
    // The start is rounded up and the end down: 5 MB from 0x1F0000 advises 0x200000 to 0x600000.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kLargePageBytes - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // only a hint
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace quill
