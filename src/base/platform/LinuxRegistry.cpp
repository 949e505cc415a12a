/*
 * Answers registry lookups from a fixed table of root and path pairs, each mapped to a Known kind.
 * openKey hands out a fresh handle from an increasing counter and records its kind in m_open;
 * queryValue works out the value from the system on each call; closeKey forgets the handle. Values
 * come back either as UTF-8 text typed REG_SZ or as a four-byte little-endian REG_BINARY.
 */
#include "base/platform/LinuxRegistry.h"

#include "base/platform/Directories.h"
#include "base/platform/IniFile.h"
#include "base/platform/NameServer.h"

#include <QDir>
#include <QStandardPaths>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrix {

namespace {

struct KnownKey
{
    RegRoot root;
    const char16_t *path;
};

RegValue stringValue(const QString &text)
{
    // The text is stored without a closing NUL; ReadRegValue decodes it back as UTF-8.
    return {REG_SZ, text.toUtf8()};
}

QString autostartFolder()
{
    return UserConfigDir() + QStringLiteral("/autostart");
}

QString systemInfoProgram()
{
    // The order sets the preference: the first program found on PATH wins.
    for (const char *name : {"hardinfo", "kinfocenter", "gnome-system-monitor"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

bool hasRouteTo(const NameServer &server)
{
    // The storage is zeroed so that bytes the chosen family does not use stay zero; the length
    // passed to connect follows that family.
    sockaddr_storage address = {};
    socklen_t length = 0;
    const QByteArray text = server.address.toLatin1();
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    // IPv4 is tried first, then IPv6. Anything else, such as a host name, gives false without any
    // name lookup.
    if (inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(server.port);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(server.port);
        length = sizeof *v6;
    } else {
        return false;
    }
    // Connecting a UDP socket only makes the kernel choose a route, so connect fails, for example
    // with ENETUNREACH, when there is none.
    const int fd = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool routed = ::connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
    // The socket is closed whether or not the connect succeeded.
    close(fd);
    return routed;
}

LinuxRegistry::LinuxRegistry(QString programDir, NameServerSource firstNameServer)
    : m_programDir(std::move(programDir)), m_firstNameServer(std::move(firstNameServer))
{
}

LinuxRegistry::~LinuxRegistry() = default;

RegKey LinuxRegistry::openKey(RegRoot root, const QString &path)
{
    // Roots must match exactly; paths are compared without regard to case.
    static const std::pair<KnownKey, Known> keys[] = {
        {{RegRoot::LocalMachine, u"System\\CurrentControlSet\\Services\\RemoteAccess"}, Known::LineState},
        {{RegRoot::CurrentUser, u"RemoteAccess"}, Known::DialUp},
        {{RegRoot::CurrentUser, kShellFoldersKey}, Known::ShellFolders},
        {{RegRoot::LocalMachine, kSystemInfoKey}, Known::SystemInfo},
    };
    for (const auto &[key, known] : keys) {
        if (key.root == root && path.compare(QString::fromUtf16(key.path), Qt::CaseInsensitive) == 0) {
            // Every open gets a new handle, even for a key that is already open, so each handle
            // must be closed on its own; handles are never reused.
            const RegKey handle = m_nextKey++;
            m_open.insert(handle, known);
            return handle;
        }
    }
    // 0 stands for a key outside the table.
    return 0;
}

std::optional<RegValue> LinuxRegistry::queryValue(RegKey key, const QString &name)
{
    const auto it = m_open.constFind(key);
    // A handle that is unknown, or already closed, has no values.
    if (it == m_open.cend())
        return std::nullopt;
    const auto is = [&](const char *valueName) {
        return name.compare(QLatin1String(valueName), Qt::CaseInsensitive) == 0;
    };
    switch (it.value()) {
    case Known::LineState:
        if (is("Remote Connection")) {
            // An empty source function counts as no name server, so the line is reported down.
            const std::optional<NameServer> server = m_firstNameServer ? m_firstNameServer() : std::nullopt;
            const quint32 up = server && hasRouteTo(*server) ? 1 : 0;
            RegValue value{REG_BINARY, QByteArray(4, '\0')};
            // The flag is stored as four little-endian bytes, so up gives 01 00 00 00.
            qToLittleEndian(up, value.data.data());
            return value;
        }
        break;
    case Known::DialUp:
        if (is("Default")) {
            // The settings file is read afresh here; when the key is absent, no value is returned.
            const QString connection =
                lastValue(readSettings(m_programDir).entries, QStringLiteral("DialConnection"));
            if (!connection.isNull())
                return stringValue(connection);
        }
        break;
    case Known::ShellFolders:
        if (is("Startup"))
            return stringValue(autostartFolder());
        break;
    case Known::SystemInfo:
        if (is("PATH")) {
            const QString program = systemInfoProgram();
            if (!program.isEmpty())
                return stringValue(program);
        }
        break;
    }
    // A value name that matches nothing for its key ends here as well.
    return std::nullopt;
}

void LinuxRegistry::closeKey(RegKey key)
{
    // Removing a handle that is not open does nothing.
    m_open.remove(key);
}

} // namespace kestrix
