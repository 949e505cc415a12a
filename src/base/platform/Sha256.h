#pragma once

#include <string>
#include <string_view>

namespace kestrix {

// The SHA-256 digest of `data` in lower-case hexadecimal. The privileged
// helper checks its input with it and links no library that could.
std::string sha256Hex(std::string_view data);

} // namespace kestrix
