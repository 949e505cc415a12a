/*
 * Reads a string value by opening a key, querying the value, accepting only REG_SZ data, decoding
 * it as UTF-8 and cutting at the first NUL.
 */
#include "platform/Registry.h"

namespace kestrix {

QString TrimAtNull(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    // For example, "abc\0\0" gives "abc"; text with no NUL comes back whole.
    return nul < 0 ? text : text.left(nul);
}

QString ReadRegValue(Registry &registry, RegKey key, const QString &name)
{
    const std::optional<RegValue> value = registry.queryValue(key, name);
    // A missing value or any type other than REG_SZ gives a null string.
    if (!value || value->type != REG_SZ)
        return {};
    return TrimAtNull(QString::fromUtf8(value->data));
}

QString GetRegString(Registry &registry, RegRoot root, const QString &path, const QString &name)
{
    const RegKey key = registry.openKey(root, path);
    const QString result = ReadRegValue(registry, key, name);
    // A key of 0 is not closed; it is still passed to the query.
    if (key != 0)
        registry.closeKey(key);
    return result;
}

} // namespace kestrix
