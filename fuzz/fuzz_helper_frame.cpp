// Any bytes as what the root helper reads on its standard input, where any
// user who may start it puts what they like:
// - a frame is taken only when it is whole: its content is exactly the bytes
//   after the header, as many as announced, with the digest announced;
// - the frame the program makes for the input's bytes is taken back whole,
//   and no cut or longer copy of it is.

#include "FuzzCheck.h"
#include "base/hostsdb/HelperFrame.h"
#include "base/platform/Sha256.h"

#include <cstdint>
#include <string>

using namespace kestrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    HelperFrame::Frame frame;
    std::string reason;
    if (HelperFrame::parse(input, &frame, &reason)) {
        const size_t headerEnd = input.find("\n\n");
        FUZZ_CHECK(headerEnd != std::string_view::npos);
        FUZZ_CHECK(input.substr(headerEnd + 2) == frame.content);
        FUZZ_CHECK(input.find("\nsha256 " + sha256Hex(frame.content) + "\n") < headerEnd);
    } else {
        FUZZ_CHECK(!reason.empty());
    }

    FileIdentity base;
    base.exists = size % 2 == 1;
    base.inode = size;
    base.size = off_t(size / 2);
    const std::string made = HelperFrame::make(input, base, input.substr(0, size / 2));
    FUZZ_CHECK(HelperFrame::parse(made, &frame, &reason));
    FUZZ_CHECK(frame.content == input);
    FUZZ_CHECK(frame.base == base);
    FUZZ_CHECK(frame.baseSha256.empty() == !base.exists);
    const size_t cut = size == 0 ? 0 : data[0] % made.size();
    FUZZ_CHECK(!HelperFrame::parse(std::string_view(made).substr(0, cut), &frame, &reason));
    FUZZ_CHECK(!HelperFrame::parse(made + char(size), &frame, &reason));
    return 0;
}
