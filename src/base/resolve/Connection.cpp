/*
 * Decides whether the network line is up from a registry value, and can start the user's default
 * connection with nmcli. ConfirmConnected joins the two: it reads the line state, asks the user
 * through the Prompter when there is none, and dials on Yes. Every path that is not already
 * connected returns false, so the calling command ends either way.
 */
#include "base/resolve/Connection.h"

#include "base/platform/Prompter.h"
#include "base/platform/Registry.h"
#include "base/platform/Shell.h"

#include <QCoreApplication>
#include <QtEndian>
#include <cstring>

namespace kestrix {

ConnectionCheck::ConnectionCheck(Registry &registry, Shell &shell, Prompter &prompter)
    : m_registry(registry), m_shell(shell), m_prompter(prompter)
{
}

bool ConnectionCheck::IsConnected()
{
    const RegKey key = m_registry.openKey(
        RegRoot::LocalMachine, QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess"));
    // A key of 0 means it could not be opened: this counts as not connected, and there is nothing
    // to close.
    if (key == 0)
        return false;
    bool connected = false;
    // Read as into a 4-byte buffer: a longer value does not fit, so the read fails.
    const std::optional<RegValue> value = m_registry.queryValue(key, QStringLiteral("Remote Connection"));
    // Values of 0 to 4 bytes are read, zero-padded on the right. For example, the 2 bytes 01 00
    // read as 1, which means connected. A missing value leaves connected false.
    if (value && value->data.size() <= 4) {
        char buffer[4] = {};
        memcpy(buffer, value->data.constData(), size_t(value->data.size()));
        connected = qFromLittleEndian<quint32>(buffer) != 0;
    }
    // The key is closed whether or not the value could be read.
    m_registry.closeKey(key);
    return connected;
}

void ConnectionCheck::DialDefaultConnection(QObject *owner)
{
    const QString name = GetRegString(m_registry, RegRoot::CurrentUser, QStringLiteral("RemoteAccess"),
                                      QStringLiteral("Default"));
    // nmcli has no window of its own to say that it was given no name.
    if (name.isEmpty()) {
        m_prompter.error(owner, QStringLiteral("No connection to start: set DialConnection in the "
                                               "Options section of Kestrix.ini."));
        return;
    }
    const QStringList arguments = {QStringLiteral("connection"), QStringLiteral("up"), QStringLiteral("id"),
                                   name};
    if (!m_shell.startProgram(QStringLiteral("nmcli"), arguments)) {
        m_prompter.error(owner, QStringLiteral("The connection \"%1\" could not be started: "
                                               "nmcli could not be run.")
                                    .arg(name));
        return;
    }
    // Gives the event loop one turn before returning. It does not wait for the connection to come
    // up.
    QCoreApplication::processEvents();
}

bool ConnectionCheck::ConfirmConnected(QObject *owner)
{
    if (IsConnected())
        return true;
    const MsgAnswer answer =
        m_prompter.ask(owner, QStringLiteral("You have no active Web connection. Would you connect now?"),
                       QStringLiteral("Check Internet connection"), MsgIcon::Question, MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes)
        DialDefaultConnection(owner);
    // This is false even after dialing, because the line is not known to be up yet.
    return false;
}

} // namespace kestrix
