#pragma once

#include <cstddef>

namespace kestrix {

// Asks the kernel to back the whole 2 MiB pages inside a large buffer that
// has not been touched yet with huge pages. A block list of a million lines
// is read into, parsed into and sorted in buffers of tens of megabytes, and
// faulting those in 4 KiB at a time costs more than the work done in them.
// Only advice: where the kernel declines, nothing changes.
void adviseHugePages(void *data, std::size_t size);

} // namespace kestrix
