#pragma once

#include <cstddef>

namespace kestrix {

// The longest hosts file line Kestrix keeps or writes, its line break not
// counted. A resolver makes nothing of such a line, and a bound keeps one bad
// line from growing without end.
inline constexpr std::size_t kMaxHostsLineBytes = 64 * 1024;

// The largest hosts file the privileged helper takes on its standard input:
// room for several million entries.
inline constexpr std::size_t kMaxHostsFileBytes = std::size_t(256) << 20;

} // namespace kestrix
