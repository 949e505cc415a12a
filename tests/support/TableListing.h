#pragma once

#include "base/hostsdb/HostTable.h"

#include <QByteArray>

namespace kestrix::test {

// The table as "address name" lines in list order (an entry without an
// address as its bare name): what the table holds, at a glance.
inline QByteArray tableListing(const HostTable &table)
{
    QByteArray out;
    for (qsizetype i = 0; i < table.count(); ++i) {
        if (!table.addressBytes(i).isEmpty())
            out.append(table.addressBytes(i)).append(' ');
        out.append(table.nameBytes(i)).append('\n');
    }
    return out;
}

} // namespace kestrix::test
