/*
 * Keeps keys under a lowercased name prefixed by their root, with lowercased value names. openKey
 * hands out increasing handles and returns 0 for a missing key. queryValue resolves a handle
 * through m_open, and closeKey forgets it.
 */
#include "support/MemoryRegistry.h"

namespace kestrix::test {

QString MemoryRegistry::keyName(RegRoot root, const QString &path)
{
    // For example, (CurrentUser, "Software\Foo") becomes "HKCU\software\foo"; any root but
    // LocalMachine maps to HKCU.
    return (root == RegRoot::LocalMachine ? QStringLiteral("HKLM\\") : QStringLiteral("HKCU\\")) +
           path.toLower();
}

void MemoryRegistry::addKey(RegRoot root, const QString &path)
{
    // operator[] creates an empty value map only if the key is absent; existing values stay.
    m_keys[keyName(root, path)];
}

void MemoryRegistry::setValue(RegRoot root, const QString &path, const QString &name, quint32 type,
                              const QByteArray &data)
{
    m_keys[keyName(root, path)].insert(name.toLower(), {type, data});
}

void MemoryRegistry::setString(RegRoot root, const QString &path, const QString &name, const QString &text)
{
    setValue(root, path, name, REG_SZ, text.toUtf8());
}

void MemoryRegistry::store(RegRoot root, const QString &path, const QString &name, const StoredValue &value)
{
    if (value.keyExists)
        addKey(root, path);
    // Null data sets up only the key, or nothing at all when keyExists is false.
    if (!value.data.isNull())
        setValue(root, path, name, value.type, value.data);
}

RegKey MemoryRegistry::openKey(RegRoot root, const QString &path)
{
    const QString name = keyName(root, path);
    if (!m_keys.contains(name))
        return 0;
    // Handles start at 1 and are never reused, so 0 always means the key was not found.
    const RegKey key = m_nextKey++;
    m_open.insert(key, name);
    return key;
}

std::optional<RegValue> MemoryRegistry::queryValue(RegKey key, const QString &name)
{
    const auto open = m_open.constFind(key);
    if (open == m_open.cend())
        return std::nullopt;
    const Values &values = m_keys[open.value()];
    const auto it = values.constFind(name.toLower());
    if (it == values.cend())
        return std::nullopt;
    return it.value();
}

void MemoryRegistry::closeKey(RegKey key)
{
    m_open.remove(key);
}

} // namespace kestrix::test
