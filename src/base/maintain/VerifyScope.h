#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrix {

class HostTable;

// What a verify asks DNS about, and what it leaves alone because DNS does
// not own it: an entry put there on purpose, a name no name server answers
// for, an address no server has, or a line another program keeps.
namespace VerifyScope {

enum class Kept {
    Override,       // 0.0.0.0, ::, loopback: a block or this machine (isOverrideAddress)
    NotDnsName,     // no dot, or under a name kept for local use
    SpecialAddress, // multicast, broadcast, link-local and the like
    OthersBlock,    // inside a block another program keeps
    Regenerated,    // the whole file is written anew by another program
};
inline constexpr int kKeptKinds = 5;

// A name DNS owns: it has a dot, and neither is nor ends in one of the
// names kept for use on a machine or a home network (localhost, local,
// home.arpa, invalid, onion). A trailing dot does not count.
bool isDnsName(QByteArrayView host);

// An address from the IANA special-purpose registries that no server on
// the Internet can have (see the table in the source); the overrides
// (unspecified, loopback) are among them.
bool isSpecialAddress(QByteArrayView address);

// The lines of a hosts file that other programs keep: the blocks they mark,
// or the whole file when its header says that a program writes it anew.
class ForeignLines
{
public:
    explicit ForeignLines(QByteArrayView fileText);

    bool wholeFile() const { return m_wholeFile; }
    // `line`: 0-based, as HostTable::Entry::line.
    bool contains(std::uint32_t line) const;

private:
    bool m_wholeFile = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_blocks; // [first, last], ascending
};

// Why verify leaves the entry of `row` alone, if it does.
std::optional<Kept> whyKept(const HostTable &table, const ForeignLines &foreign, qsizetype row);

using KeptCounts = std::array<qsizetype, kKeptKinds>; // by Kept

// One line for each reason that kept an entry, with how many it kept.
QStringList reasonLines(const KeptCounts &kept);

struct Selection
{
    std::vector<qsizetype> asked; // the rows to look up, in the order given
    KeptCounts kept{};
};

// Splits `rows` of `table` into those to ask about and those left alone;
// `onKept`, when given, hears of each row left alone and why.
Selection select(const HostTable &table, const std::vector<qsizetype> &rows,
                 const std::function<void(qsizetype row, Kept kept)> &onKept = {});

// The reason in words, to follow "entries" or "an entry".
QString reasonText(Kept kept);

} // namespace VerifyScope

} // namespace kestrix
