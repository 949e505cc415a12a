/*
 * Builds and checks the byte frame passed to the hosts helper: make writes a text header of
 * newline-ended lines (kMagic, "length", "sha256", "base" and, for empty content, "empty"), then a
 * blank line, then the content. parse splits the input at the first blank line, accepts each known
 * header line at most once and in any order after kMagic, and then checks the content's length,
 * SHA-256 and emptiness against the header. The file-local helpers split a line into words and
 * read numbers and hashes whole.
 */
#include "base/hostsdb/HelperFrame.h"

#include "base/platform/Sha256.h"

#include <charconv>
#include <vector>

namespace kestrix::HelperFrame {

namespace {

constexpr std::string_view kMagic = "kestrix-hosts-frame 1";

// Splits on each single space, so two spaces in a row give an empty word, which number and
// isSha256 both reject; a trailing space adds no word.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = std::min(line.find(' ', at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

template <typename T> bool number(std::string_view word, T *value)
{
    if (word.empty())
        return false;
    // The whole word must be consumed, so "12x" fails; signed fields still take a leading minus.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
    return error == std::errc() && end == word.data() + word.size();
}

bool isSha256(std::string_view word)
{
    // Only lowercase hex passes, so uppercase digits fail the header.
    return word.size() == 64 && word.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool parseBase(const std::vector<std::string_view> &w, Frame *frame)
{
    // "base none" clears the base, leaving baseSha256 empty.
    if (w.size() == 2 && w[1] == "none") {
        frame->base = {};
        return true;
    }
    FileIdentity &b = frame->base;
    b.exists = true;
    // Nine words: "base", seven numbers in the order make writes them, then the hash, which is
    // stored only once everything before it has parsed.
    return w.size() == 9 && number(w[1], &b.device) && number(w[2], &b.inode) && number(w[3], &b.size) &&
           number(w[4], &b.modified.tv_sec) && number(w[5], &b.modified.tv_nsec) &&
           number(w[6], &b.changed.tv_sec) && number(w[7], &b.changed.tv_nsec) && isSha256(w[8]) &&
           (frame->baseSha256 = std::string(w[8]), true);
}

} // namespace

std::string make(std::string_view content, const FileIdentity &base, std::string_view baseContent)
{
    std::string header = std::string(kMagic) + "\nlength " + std::to_string(content.size()) + "\nsha256 " +
                         sha256Hex(content) + "\nbase ";
    if (base.exists) {
        // Each number is followed by a space, so the hash becomes the ninth word.
        for (const long long n : {(long long)base.device, (long long)base.inode, (long long)base.size,
                                  (long long)base.modified.tv_sec, (long long)base.modified.tv_nsec,
                                  (long long)base.changed.tv_sec, (long long)base.changed.tv_nsec})
            header += std::to_string(n) + ' ';
        header += sha256Hex(baseContent);
    } else {
        header += "none";
    }
    // An empty hosts file is written only when asked for in so many words.
    if (content.empty())
        header += "\nempty";
    // No header line is ever empty, so the first "\n\n" marks the header's end even when the
    // content itself holds blank lines.
    header += "\n\n";
    return header.append(content);
}

bool parse(std::string_view input, Frame *frame, std::string *reason)
{
    *frame = {};
    const size_t headerEnd = input.find("\n\n");
    // A header longer than kMaxHeaderBytes is refused even when it is otherwise whole.
    if (headerEnd == std::string_view::npos || headerEnd > kMaxHeaderBytes) {
        *reason = "the new hosts file came without its header";
        return false;
    }
    std::size_t length = 0;
    bool hasLength = false, hasBase = false, empty = false;
    std::string sha;
    size_t at = 0;
    bool first = true;
    while (at < headerEnd) {
        // headerEnd is itself a newline, so this search always stops at or before it; the last
        // header line ends there and the loop stops.
        const size_t end = input.find('\n', at);
        const std::string_view line = input.substr(at, end - at);
        at = end + 1;
        if (first) {
            first = false;
            if (line != kMagic) {
                *reason = "the new hosts file came with a header of another kind";
                return false;
            }
            continue;
        }
        const std::vector<std::string_view> w = words(line);
        bool good = false;
        // Each kind may appear once; sha.empty() marks a hash not yet seen, since a valid one has
        // 64 characters.
        if (w.size() == 2 && w[0] == "length")
            good = !hasLength && (hasLength = number(w[1], &length));
        else if (w.size() == 2 && w[0] == "sha256")
            good = sha.empty() && isSha256(w[1]) && (sha = std::string(w[1]), true);
        else if (!w.empty() && w[0] == "base")
            good = !hasBase && (hasBase = parseBase(w, frame));
        else if (w.size() == 1 && w[0] == "empty")
            good = !empty && (empty = true);
        if (!good) {
            *reason = "the new hosts file came with a header line it should not have";
            return false;
        }
    }
    if (!hasLength || sha.empty() || !hasBase) {
        *reason = "the new hosts file came with a header that is not whole";
        return false;
    }
    const std::string_view content = input.substr(headerEnd + 2);
    if (content.size() != length) {
        *reason = "the new hosts file came with " + std::to_string(content.size()) + " bytes, not the " +
                  std::to_string(length) + " announced";
        return false;
    }
    if (sha256Hex(content) != sha) {
        *reason = "the new hosts file did not arrive as it was sent";
        return false;
    }
    // The "empty" line must be present exactly when the content has no bytes.
    if (content.empty() != empty) {
        *reason = content.empty() ? "the new hosts file is empty, and no one asked for an empty one"
                                  : "the new hosts file is not empty, yet was announced as empty";
        return false;
    }
    frame->content = std::string(content);
    return true;
}

} // namespace kestrix::HelperFrame
