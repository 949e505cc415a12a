/*
 * Marks only the whole 2 MiB pages inside a buffer for huge pages.
 */
#include "base/platform/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace kestrix {

void adviseHugePages(void *data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Start 0x1F0000 and size 0x400000 give begin 0x200000 and end 0x400000: one huge page.
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace kestrix
