// Asking the system to back large blocks with 2 MB pages.
//
// A block touched all over (a big picture's rows, a table looked up at
// random) then costs a few page faults and TLB entries instead of one per
// 4 KB. The advice is only a hint: where the system has no such pages, or
// does not give them on request, nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quill {

inline constexpr size_t kLargePageBytes = size_t(2) << 20;

// Advises the whole 2 MB pages inside the block; call it before the block is
// first written.
void adviseLargePages(void* block, size_t bytes);

} // namespace quill
