// Any bytes as a hosts file, loaded into the table and saved back:
// - with nothing changed, the save writes the file's own lines, each ended by LF;
// - with entries deleted, readdressed and added, what is written loads to
//   the same table, and the table, now pointing into it, says so too;
// - merged into any other file (the input's second half, as if another
//   program had written it), no line of that file that is not an entry is
//   lost or moved out of order, and the added server is there;
// - verified against a name server that answers every name, what is written
//   loads to the same table, and only the addresses changed;
// - every line is read as the plain rules read it, byte by byte.

#include "FuzzCheck.h"
#include "base/hostsdb/HostsEdit.h"
#include "base/hostsdb/HostsFile.h"
#include "base/hostsdb/HostsLimits.h"
#include "base/maintain/ReportData.h"
#include "base/maintain/VerifyPass.h"
#include "base/resolve/Resolver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdint>

using namespace kestrix;

namespace {

bool sameRows(const HostTable &a, const HostTable &b)
{
    if (a.count() != b.count())
        return false;
    for (qsizetype i = 0; i < a.count(); ++i) {
        if (a.nameBytes(i) != b.nameBytes(i) || a.addressBytes(i) != b.addressBytes(i) ||
            a.hostBytes(i) != b.hostBytes(i))
            return false;
    }
    return true;
}

// A name server that knows every name, at an address of the family asked,
// and answers on the next turn of the event loop.
class AnswersAll : public Resolver
{
public:
    using Resolver::GetIPByHost;
    void GetIPByHost(const QString &, AddressFamily family, QObject *context, Callback done) override
    {
        const QString address =
            family == AddressFamily::V6 ? QStringLiteral("2001:db8::7") : QStringLiteral("192.0.2.7");
        QMetaObject::invokeMethod(
            context ? context : this,
            [done, address] {
                done({address, {address}});
            },
            Qt::QueuedConnection);
    }
    void GetHostByIP(const QString &, QObject *context, Callback done) override
    {
        QMetaObject::invokeMethod(
            context ? context : this, [done] { done({}); }, Qt::QueuedConnection);
    }
    void cancelAll() override {}
    int inFlight() const override { return 0; }
    bool setServers(const QString &, QString *) override { return true; }
    std::optional<NameServer> firstServer() const override { return std::nullopt; }
};

void verifyAll(HostTable &table)
{
    AnswersAll resolver;
    ReportData report;
    VerifyPass pass(table, report, resolver);
    bool running = true;
    QObject::connect(&pass, &LookupPass::finished, [&running] { running = false; });
    pass.start(pass.selectAll().asked, 16);
    QEventLoop loop;
    while (running)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// Deletes and readdresses entries as the input's own bytes say, and adds one.
void change(HostTable &table, QByteArrayView choices)
{
    std::vector<qsizetype> gone;
    for (qsizetype i = 0; i < table.count() && !choices.isEmpty(); ++i) {
        const int choice = uchar(choices[i % choices.size()]) % 3;
        if (choice == 0)
            gone.push_back(i);
        // Verify gives a new address only to a name that resolves, never
        // to one near the line limit.
        else if (choice == 1 && table.nameBytes(i).size() < 1024)
            table.replaceAddress(i, QStringLiteral("192.0.2.1"));
    }
    table.removeEntries(gone);
    table.add(QStringLiteral("added.example.org"), QStringLiteral("192.0.2.2"));
}

// The reader's rules, one byte at a time, as the C library reads a line.
bool plainEntry(QByteArrayView line, HostsFile::Fields *f)
{
    if (size_t(line.size()) > kMaxHostsLineBytes || line.contains('\0'))
        return false;
    const qsizetype hash = line.indexOf('#');
    const QByteArrayView read = hash < 0 ? line : line.first(hash);
    qsizetype at = 0;
    const auto skip = [&](bool blanks) {
        while (at < read.size() && HostsFile::isBlank(read[at]) == blanks)
            ++at;
    };
    skip(true);
    f->addressStart = at;
    skip(false);
    f->addressLength = at - f->addressStart;
    skip(true);
    f->nameStart = at;
    skip(false);
    f->hostLength = at - f->nameStart;
    qsizetype shown = line.size();
    while (shown > f->nameStart && HostsFile::isBlank(line[shown - 1]))
        --shown;
    f->nameLength = shown - f->nameStart;
    return f->hostLength > 0 && HostsFile::isAddress(line.sliced(f->addressStart, f->addressLength));
}

bool sameFields(const HostsFile::Fields &a, const HostsFile::Fields &b)
{
    return a.addressStart == b.addressStart && a.addressLength == b.addressLength &&
           a.nameStart == b.nameStart && a.nameLength == b.nameLength && a.hostLength == b.hostLength;
}

bool isEntry(QByteArrayView line)
{
    HostsFile::Fields fields;
    return HostsFile::readEntry(line, &fields);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    for (QByteArrayView line : HostsEdit::splitLines(input)) {
        HostsFile::Fields read, plain;
        const bool entry = HostsFile::readEntry(line, &read);
        FUZZ_CHECK(entry == plainEntry(line, &plain));
        FUZZ_CHECK(!entry || sameFields(read, plain));
    }

    HostTable table;
    table.reset(HostsFile::parse(input));
    QByteArray withLf;
    for (QByteArrayView line : HostsEdit::splitLines(input))
        withLf.append(line).append('\n');
    FUZZ_CHECK(HostsEdit::edit(table, input).text == withLf);

    change(table, input);
    const HostsEdit::Edit saved = HostsEdit::edit(table, input);
    FUZZ_CHECK(!saved.merged);
    HostTable fromFile;
    fromFile.reset(HostsFile::parse(saved.text));
    FUZZ_CHECK(sameRows(table, fromFile));
    HostsEdit::adopt(table, saved);
    FUZZ_CHECK(sameRows(table, fromFile));
    FUZZ_CHECK(HostsEdit::edit(table, saved.text).text == saved.text);

    const QByteArray base = input.first(input.size() / 2);
    const QByteArray theirs = input.sliced(input.size() / 2);
    HostTable ours;
    ours.reset(HostsFile::parse(base));
    change(ours, theirs);
    const HostsEdit::Edit merged = HostsEdit::edit(ours, theirs);
    const std::vector<QByteArrayView> out = HostsEdit::splitLines(merged.text);
    size_t next = 0;
    for (QByteArrayView line : HostsEdit::splitLines(theirs)) {
        if (isEntry(line))
            continue;
        while (next < out.size() && out[next] != line)
            ++next;
        FUZZ_CHECK(next < out.size());
        ++next;
    }
    FUZZ_CHECK(merged.text.contains("\n192.0.2.2 added.example.org\n") ||
               merged.text.startsWith("192.0.2.2 added.example.org\n"));

    static int argc = 1;
    static char name[] = "fuzz_hosts";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    HostTable verified;
    verified.reset(HostsFile::parse(input));
    verifyAll(verified);
    const HostsEdit::Edit rewritten = HostsEdit::edit(verified, input);
    HostTable reloaded;
    reloaded.reset(HostsFile::parse(rewritten.text));
    FUZZ_CHECK(sameRows(verified, reloaded));
    FUZZ_CHECK(HostsEdit::splitLines(rewritten.text).size() == HostsEdit::splitLines(input).size());
    return 0;
}
