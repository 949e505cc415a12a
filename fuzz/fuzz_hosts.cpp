// Any bytes as a hosts file: loaded into the table and written back, the text
// must be one the privileged helper takes and that loads to the same table.

#include "FuzzCheck.h"
#include "hostsdb/HostsFile.h"
#include "hostsdb/HostsLimits.h"

#include <cstdint>

using namespace kestrix;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// "address name" with one blank between, or a bare name (a line of the file
// that had no address); either way a line the next load reads again.
void checkLine(QByteArrayView line)
{
    FUZZ_CHECK(!line.isEmpty());
    FUZZ_CHECK(std::size_t(line.size()) <= kMaxHostsLineBytes);
    FUZZ_CHECK(!line.contains('\0') && !line.contains('\r'));
    FUZZ_CHECK(line[0] != '#' && !isBlank(line[0]));
    qsizetype sep = 0;
    while (sep < line.size() && !isBlank(line[sep]))
        ++sep;
    if (sep < line.size()) {
        FUZZ_CHECK(line[sep] == ' ');
        FUZZ_CHECK(sep + 1 == line.size() || !isBlank(line[sep + 1]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    HostTable table;
    table.reset(HostsFile::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    const QByteArray text = table.toHostsText();

    FUZZ_CHECK(text.isEmpty() || text.endsWith('\n'));
    qsizetype lines = 0;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = text.indexOf('\n', from);
        checkLine(QByteArrayView(text).sliced(from, end - from));
        from = end + 1;
        ++lines;
    }
    FUZZ_CHECK(lines == table.count());

    HostTable again;
    again.reset(HostsFile::parse(text));
    FUZZ_CHECK(again.count() == table.count());
    for (qsizetype i = 0; i < table.count(); ++i) {
        FUZZ_CHECK(again.nameBytes(i) == table.nameBytes(i));
        FUZZ_CHECK(again.addressBytes(i) == table.addressBytes(i));
    }
    return 0;
}
