#pragma once

#include "base/platform/AtomicFile.h"

#include <string>
#include <string_view>

// What the program hands the privileged helper on its standard input: a
// header that gives the new file's length and SHA-256 and the file the new
// one was made from, then exactly that many bytes. A caller that dies half-way
// leaves a frame that does not add up, and the helper writes nothing. No Qt:
// the helper reads it too.
namespace kestrix::HelperFrame {

struct Frame
{
    std::string content;
    // The file the content was made from, as the caller read it, and the
    // SHA-256 of its bytes; a missing base: the file was not there.
    FileIdentity base;
    std::string baseSha256;
};

// The frame for `content`, made from the file `base` holding `baseContent`.
std::string make(std::string_view content, const FileIdentity &base, std::string_view baseContent);

// Reads a whole frame. Returns false, with the reason, for anything short,
// long or different from what its header says, and for an empty file that
// the header does not name as such.
bool parse(std::string_view input, Frame *frame, std::string *reason);

// The most bytes a header takes.
inline constexpr std::size_t kMaxHeaderBytes = 1024;

} // namespace kestrix::HelperFrame
