#pragma once

#include "base/platform/Registry.h"

#include <QHash>
#include <QMap>

namespace kestrix::test {

// One value as a table of test cases sets it up: its key may be missing, and
// a null `data` means the key holds no such value.
struct StoredValue
{
    bool keyExists = true;
    quint32 type = REG_SZ;
    QByteArray data;
};

// A registry held in memory, with raw bytes and types, so that a test can set
// up values the real system would rarely hold. Key paths and value names are
// matched without regard to case, as the registry matches them.
class MemoryRegistry : public Registry
{
public:
    // Creates the key with no values.
    void addKey(RegRoot root, const QString &path);
    void setValue(RegRoot root, const QString &path, const QString &name, quint32 type,
                  const QByteArray &data);
    void setString(RegRoot root, const QString &path, const QString &name, const QString &text);
    void store(RegRoot root, const QString &path, const QString &name, const StoredValue &value);

    RegKey openKey(RegRoot root, const QString &path) override;
    std::optional<RegValue> queryValue(RegKey key, const QString &name) override;
    void closeKey(RegKey key) override;

    // Keys opened and not yet closed.
    int openKeys() const { return int(m_open.size()); }

private:
    using Values = QMap<QString, RegValue>;
    static QString keyName(RegRoot root, const QString &path);

    QHash<QString, Values> m_keys;
    QHash<RegKey, QString> m_open;
    RegKey m_nextKey = 1;
};

} // namespace kestrix::test
