/*
 * Helpers over the Registry interface: they keep the open, query and close calls in order, and
 * turn value bytes into text.
 */
#include "base/platform/Registry.h"

namespace kestrix {

QString TrimAtNull(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString ReadRegValue(Registry &registry, RegKey key, const QString &name)
{
    const std::optional<RegValue> value = registry.queryValue(key, name);
    // A value of any other type reads as empty, the same as an empty string.
    if (!value || value->type != REG_SZ)
        return {};
    // Trimming after decoding drops a closing NUL and anything after an embedded one.
    return TrimAtNull(QString::fromUtf8(value->data));
}

QString GetRegString(Registry &registry, RegRoot root, const QString &path, const QString &name)
{
    const RegKey key = registry.openKey(root, path);
    const QString result = ReadRegValue(registry, key, name);
    // Only a real key is closed; with key 0 the query above has already returned nothing, by the
    // interface's rule.
    if (key != 0)
        registry.closeKey(key);
    return result;
}

bool GetKeyValue(Registry &registry, RegRoot keyRoot, const QString &keyName, const QString &subKeyRef,
                 QString &keyVal)
{
    const RegKey key = registry.openKey(keyRoot, keyName);
    const std::optional<RegValue> value = key != 0 ? registry.queryValue(key, subKeyRef) : std::nullopt;
    if (key != 0)
        registry.closeKey(key);
    if (!value) {
        keyVal.clear();
        return false;
    }
    const QByteArray &data = value->data;
    switch (value->type) {
    case REG_SZ:
        // Only one closing NUL is removed, so "ab\0\0" reads as "ab\0".
        keyVal = QString::fromUtf8(data.endsWith('\0') ? data.chopped(1) : data);
        break;
    case REG_DWORD:
        // All the bytes, a zero high byte too, two digits each, so the text
        // reads back as the number it stands for.
        keyVal = QStringLiteral("&h");
        // The bytes are read last to first, so 78 56 34 12 becomes "&h12345678"; data of any
        // length is written out in full.
        for (auto byte = data.crbegin(); byte != data.crend(); ++byte)
            keyVal += QStringLiteral("%1").arg(quint8(*byte), 2, 16, QChar(u'0')).toUpper();
        break;
    default:
        break;
    }
    return true;
}

} // namespace kestrix
