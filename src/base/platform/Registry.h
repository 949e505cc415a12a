#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrix {

// The few system values the program reads live, on its home platform, in a
// registry of keys and typed values. This is that registry's shape, reduced
// to what the program does with it: open a key, read a value, close the key.
enum class RegRoot { LocalMachine, CurrentUser };

// Value types, numbered as the registry numbers them.
enum RegType : quint32 { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

struct RegValue
{
    quint32 type = REG_NONE;
    QByteArray data;
};

// The key of the user's special folders; its value "Startup" is the folder
// whose programs start at log-in.
inline constexpr char16_t kShellFoldersKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The key whose value "PATH" names the system-information program.
inline constexpr char16_t kSystemInfoKey[] = u"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";

// An open key; 0 is no key.
using RegKey = quint64;

class Registry
{
public:
    virtual ~Registry() = default;
    // 0 when the key cannot be opened.
    virtual RegKey openKey(RegRoot root, const QString &path) = 0;
    // Nothing when the key is 0 or has no such value.
    virtual std::optional<RegValue> queryValue(RegKey key, const QString &name) = 0;
    virtual void closeKey(RegKey key) = 0;
};

// `text` up to, not including, its first NUL; all of it when it holds none.
QString TrimAtNull(const QString &text);

// The plain-string value `name` of an open key; empty when the key is 0, the
// value is missing, or it is not a plain string.
QString ReadRegValue(Registry &registry, RegKey key, const QString &name);

// The same, opening and closing the key at `path` under `root` around the read.
QString GetRegString(Registry &registry, RegRoot root, const QString &path, const QString &name);

// Reads the value `subKeyRef` of the key `keyName` under `keyRoot` as text:
// a string as it is (less one closing NUL), a 32-bit number as "&h" and its
// bytes in hexadecimal, last byte first; a value of any other type leaves
// `keyVal` as it was. False, with `keyVal` emptied, when the key or the
// value is missing.
bool GetKeyValue(Registry &registry, RegRoot keyRoot, const QString &keyName, const QString &subKeyRef,
                 QString &keyVal);

} // namespace kestrix
